#include "men.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int RANK_SIZE = 8;
constexpr int LAST_RANK = 7;

int rank_of(int square) { return square / RANK_SIZE; }
int file_of(int square) { return square % RANK_SIZE; }

bool on_board(int square) { return square >= 0 && square < SQUARES; }

// Codes that pass stay below EGBB_PIECE_CODES, which keeps material_key within the flags array.
bool is_pair_code(int code) {
    return code >= EGBB_WHITE_QUEEN && code <= EGBB_BLACK_PAWN &&
           code != EGBB_WHITE_PAWN + 1; // 7 would be a black king
}

// The white code of a piece letter (any case), or EGBB_NO_PIECE.
int code_of_letter(char letter) {
    // Setting bit 0x20 folds ASCII capitals to lower case: 'Q' (0x51) becomes 'q' (0x71).
    switch (letter | 0x20) {
    case 'q':
        return EGBB_WHITE_QUEEN;
    case 'r':
        return EGBB_WHITE_ROOK;
    case 'b':
        return EGBB_WHITE_BISHOP;
    case 'n':
        return EGBB_WHITE_KNIGHT;
    case 'p':
        return EGBB_WHITE_PAWN;
    default:
        return EGBB_NO_PIECE;
    }
}

} // namespace

bool men_attacks(int code, int from, int target, uint64_t occupied) {
    int type = code > EGBB_BLACK_OFFSET ? code - EGBB_BLACK_OFFSET : code;
    int rank_step = rank_of(target) - rank_of(from);
    int file_step = file_of(target) - file_of(from);
    int ranks = std::abs(rank_step), files = std::abs(file_step);
    switch (type) {
    case EGBB_NO_PIECE:
        return std::max(ranks, files) == 1;
    case EGBB_WHITE_KNIGHT:
        // Only steps of 1 by 2 or 2 by 1 have the product 2.
        return ranks * files == 2;
    case EGBB_WHITE_PAWN:
        // The colour comes from code, because type has lost it: white pawns attack up the ranks,
        // black ones down.
        return files == 1 && rank_step == (code_colour(code) == 0 ? 1 : -1);
    default:
        break;
    }
    bool straight = ranks == 0 || files == 0;
    bool diagonal = ranks == files;
    bool moves_so = type == EGBB_WHITE_QUEEN  ? straight || diagonal
                    : type == EGBB_WHITE_ROOK ? straight
                                              : diagonal;
    // The walk below ends only by meeting target, so target must lie on a line from here.
    if (!moves_so || from == target) return false;
    int step = (rank_step > 0) - (rank_step < 0);
    // One step along the line as a change of square number: from 0 (a1) to 63 (h8) it is 8 + 1 =
    // 9, and the squares tested are 9, 18 and so on up to 54. Neither end is tested, so target may
    // be occupied.
    step = step * RANK_SIZE + ((file_step > 0) - (file_step < 0));
    for (int sq = from + step; sq != target; sq += step)
        if (occupied & (uint64_t{1} << sq)) return false;
    return true;
}

bool men_read(probe_men& men, int player, int w_king, int b_king, int piece1, int square1,
              int piece2, int square2, int piece3, int square3) {
    if (player != 0 && player != 1) return false;
    men.player = player;
    men.count = 0;
    men.occupied = 0;
    const int codes[MEN_MAX] = {EGBB_NO_PIECE, EGBB_NO_PIECE, piece1, piece2, piece3};
    const int squares[MEN_MAX] = {w_king, b_king, square1, square2, square3};
    for (int i = 0; i < MEN_MAX; i++) {
        int code = codes[i], sq = squares[i];
        bool king = i < 2;
        // An empty pair is skipped before its square is looked at, so that square may hold any
        // number.
        if (!king && code == EGBB_NO_PIECE) continue;
        if (!king && !is_pair_code(code)) return false;
        // The range test comes first, since a shift by a negative count or by 64 and more is
        // undefined.
        if (!on_board(sq) || (men.occupied & (uint64_t{1} << sq))) return false;
        bool pawn = code == EGBB_WHITE_PAWN || code == EGBB_BLACK_PAWN;
        if (pawn && (rank_of(sq) == 0 || rank_of(sq) == LAST_RANK)) return false;
        men.occupied |= uint64_t{1} << sq;
        men.square[men.count] = sq;
        men.code[men.count] = code;
        men.count++;
    }
    return true;
}

bool men_mover_gives_check(const probe_men& men) {
    int mover = men.player;
    int target = men.square[1 - mover]; // the other side's king
    if (men_attacks(EGBB_NO_PIECE, men.square[mover], target, men.occupied)) return true;
    for (int i = 2; i < men.count; i++)
        if (code_colour(men.code[i]) == mover &&
            men_attacks(men.code[i], men.square[i], target, men.occupied))
            return true;
    return false;
}

// Greedy: each man takes the lowest square that fits and is never moved again, so false does not
// prove that no such position exists. A lone black queen lands on 10 (c2), as 1 to 7 share a rank
// with the king on a1, 8 its file and 9 its diagonal.
bool men_quiet_position(const int* codes, int count, probe_men& men) {
    men.player = 0;
    men.count = 2;
    men.square[0] = 0;           // a1
    men.square[1] = SQUARES - 1; // h8
    men.code[0] = men.code[1] = EGBB_NO_PIECE;
    men.occupied = uint64_t{1} << men.square[0] | uint64_t{1} << men.square[1];
    for (int i = 0; i < count; i++) {
        int code = codes[i];
        bool pawn = code == EGBB_WHITE_PAWN || code == EGBB_BLACK_PAWN;
        int placed = -1;
        for (int sq = 0; sq < SQUARES && placed < 0; sq++) {
            uint64_t bit = uint64_t{1} << sq;
            if ((men.occupied & bit) || (pawn && (rank_of(sq) == 0 || rank_of(sq) == LAST_RANK)))
                continue;
            uint64_t occupied = men.occupied | bit;
            bool quiet = true;
            // Testing the new man against the others is enough: an added man can block a line
            // between earlier men but never open one.
            for (int j = 0; j < men.count && quiet; j++) {
                int other = men.code[j];
                int other_colour = j < 2 ? j : code_colour(other);
                if (other_colour == code_colour(code)) continue;
                quiet = !men_attacks(code, sq, men.square[j], occupied) &&
                        !men_attacks(other, men.square[j], sq, occupied);
            }
            if (quiet) placed = sq;
        }
        if (placed < 0) return false;
        men.square[men.count] = placed;
        men.code[men.count] = code;
        men.occupied |= uint64_t{1} << placed;
        men.count++;
    }
    return true;
}

// Sorting makes the order irrelevant and moves empty places to the front. A white queen (2) and
// white rook (3) give 0, 2, 3 and the key (0 * 13 + 2) * 13 + 3 = 29; no men give 0. count must
// not exceed EGBB_PAIRS, the size of sorted.
int material_key(const int* codes, int count) {
    int sorted[EGBB_PAIRS] = {EGBB_NO_PIECE, EGBB_NO_PIECE, EGBB_NO_PIECE};
    std::copy(codes, codes + count, sorted);
    std::sort(sorted, sorted + EGBB_PAIRS);
    return (sorted[0] * EGBB_PIECE_CODES + sorted[1]) * EGBB_PIECE_CODES + sorted[2];
}

void material_set::clear() {
    for (std::atomic<uint8_t>& flag : flags) flag.store(0, std::memory_order_relaxed);
}

int material_codes(std::string_view first_side, std::string_view second_side, int* codes) {
    // Checked before anything is written, so codes needs room for no more than EGBB_PAIRS entries.
    if (first_side.size() + second_side.size() > EGBB_PAIRS) return -1;
    const std::string_view sides[2] = {first_side, second_side};
    int count = 0;
    for (int side = 0; side < 2; side++) {
        for (char letter : sides[side]) {
            int code = code_of_letter(letter);
            if (code == EGBB_NO_PIECE) return -1;
            codes[count++] = side == 0 ? code : code + EGBB_BLACK_OFFSET;
        }
    }
    return count;
}

bool material_set::add_table(std::string_view first_side, std::string_view second_side,
                             uint8_t flag) {
    int codes[EGBB_PAIRS], swapped[EGBB_PAIRS];
    int count = material_codes(first_side, second_side, codes);
    if (count < 0) return false;
    for (int i = 0; i < count; i++)
        swapped[i] = code_colour(codes[i]) == 0 ? codes[i] + EGBB_BLACK_OFFSET
                                                : codes[i] - EGBB_BLACK_OFFSET;
    // "Q" against "R" gives codes 2 and 9, key 35, and swapped 8 and 3, key 47. Equal sides give
    // the same key twice, which is harmless as add only sets bits.
    add(material_key(codes, count), flag);
    add(material_key(swapped, count), flag);
    return true;
}

// The key of the bare kings counts too, so the loads ask this before they add it.
bool material_set::any() const {
    for (const std::atomic<uint8_t>& flag : flags)
        if (flag.load(std::memory_order_relaxed) != 0) return true;
    return false;
}
