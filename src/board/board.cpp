/*
 * Holds the lookup tables for squares, piece codes, row and file sets, distances and castling, the
 * functions that fill them, and tests of whether castling or an en-passant capture fits the men on
 * the board. The tables that are not const hold only zeros until static_tables_build has run its
 * builders; the step lists and other constants are ready from the start. Later builders read what
 * earlier ones wrote, so their order matters.
 */
#include "board/board.h"

#include "board/attack.h"
#include "board/bitboard.h"
#include "board/keys.h"

#include <cstdlib>

// clang-format off
const int square_of_index[PLAYING_SQUARES] = {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on

int index_of_square[BOARD_CELLS];
bool promotion_row[BOARD_CELLS];
int kind_index[BOARD_CELLS];
int type_index[BOARD_CELLS];
int piece_value[BOARD_CELLS];
const int* step_list[BOARD_CELLS];
int castle_keep[BOARD_CELLS];
const castle_right_rec castle_rights[CASTLE_RIGHTS] = {
    {CASTLE_WHITE_SHORT, 'K', E1, W_KING, H1, W_ROOK},
    {CASTLE_WHITE_LONG, 'Q', E1, W_KING, A1, W_ROOK},
    {CASTLE_BLACK_SHORT, 'k', E8, B_KING, H8, B_ROOK},
    {CASTLE_BLACK_LONG, 'q', E8, B_KING, A8, B_ROOK}};
int king_distance_table[DIFF_TABLE_SIZE];

const int knight_steps[9] = {-33, -31, -18, -14, 14, 18, 31, 33, 0};
const int bishop_steps[5] = {-17, -15, 15, 17, 0};
const int rook_steps[5] = {-16, -1, 1, 16, 0};
// A step's position here is its ray direction number: -17 is RAY_DOWN_LEFT (0) and 1 is RAY_RIGHT
// (4). bitboard_tables_build depends on this, so the order must agree with the RAY constants.
const int queen_steps[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};
const int king_steps[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};
const int pawn_code[2] = {W_PAWN, B_PAWN};
const int pawn_push[2] = {STEP_UP, -STEP_UP};

int set8_bit[16];
int set8_below[16];
int set8_upto[16];
int set8_above[16];
int set8_from[16];
int set8_next1[16];
int set8_next2[16];
int set8_next3[16];
int set8_lowest[256];
int set8_highest[256];
int set8_popcount[256];
int set8_mirror[256];

namespace {

// The twelve codes in 12-kind order.
constexpr int kind_codes[KIND_COUNT] = {W_PAWN, B_PAWN, W_KNIGHT, B_KNIGHT, W_BISHOP, B_BISHOP,
                                        W_ROOK, B_ROOK, W_QUEEN,  B_QUEEN,  W_KING,   B_KING};
constexpr int type_values[6] = {PAWN_VALUE, KNIGHT_VALUE, BISHOP_VALUE,
                                ROOK_VALUE, QUEEN_VALUE,  KING_VALUE};

int set8_range(int low, int high) { // bits of indexes low..high that lie in 4..11
    int bits = 0;
    // Indexes outside 4..11 are dropped, so a caller may run over the edge: 11..13 gives only bit
    // 7. With low above high, as in 4..3, the set is empty.
    for (int i = low; i <= high; i++)
        if (i >= 4 && i <= 11) bits |= 1 << (i - 4);
    return bits;
}

} // namespace

void board_tables_squares() {
    for (int sq = 0; sq < BOARD_CELLS; sq++) {
        // The border keeps -1, since the second loop overwrites only the 64 playing squares.
        index_of_square[sq] = -1;
        promotion_row[sq] = false;
    }
    for (int i = 0; i < PLAYING_SQUARES; i++) {
        int sq = square_of_index[i];
        index_of_square[sq] = i;
        promotion_row[sq] = square_row(sq) == ROW_FIRST || square_row(sq) == ROW_EIGHTH;
    }
}

void board_tables_pieces() {
    for (int code = 0; code < BOARD_CELLS; code++) {
        kind_index[code] = -1;
        type_index[code] = -1;
        step_list[code] = nullptr;
    }
    for (int k = 0; k < KIND_COUNT; k++) {
        kind_index[kind_codes[k]] = k;
        // kind_codes puts White and Black of a type side by side, so halving gives the type:
        // B_ROOK has kind 7 and type 3.
        type_index[kind_codes[k]] = k / 2;
    }
    for (int colour = WHITE; colour <= BLACK; colour++) {
        int flag = colour_flag(colour);
        // A type flag joined with a colour flag is the piece code itself: 16 | 1 is W_KNIGHT and
        // 96 | 2 is B_QUEEN. Pawn codes are not set here and stay null.
        step_list[KNIGHT_FLAG | flag] = knight_steps;
        step_list[DIAGONAL_FLAG | flag] = bishop_steps;
        step_list[ORTHOGONAL_FLAG | flag] = rook_steps;
        step_list[SLIDER_FLAGS | flag] = queen_steps;
        step_list[KING_FLAG | flag] = king_steps;
    }
}

void board_tables_bits() {
    for (int i = 0; i < 16; i++) {
        bool inside = i >= 4 && i <= 11;
        set8_bit[i] = inside ? 1 << (i - 4) : 0;
        set8_below[i] = inside ? set8_range(4, i - 1) : 0;
        set8_upto[i] = inside ? set8_range(4, i) : 0;
        set8_above[i] = inside ? set8_range(i + 1, 11) : 0;
        set8_from[i] = inside ? set8_range(i, 11) : 0;
        set8_next1[i] = inside ? set8_range(i + 1, i + 1) : 0;
        set8_next2[i] = inside ? set8_range(i + 1, i + 2) : 0;
        set8_next3[i] = inside ? set8_range(i + 1, i + 3) : 0;
    }
    for (int m = 0; m < 256; m++) {
        // The empty set keeps these starting values, the only case in which the lowest index is
        // above the highest.
        set8_lowest[m] = 11;
        set8_highest[m] = 4;
        set8_popcount[m] = 0;
        set8_mirror[m] = 0;
        for (int i = 4; i <= 11; i++) {
            if (!(m & (1 << (i - 4)))) continue;
            // Indexes rise through the loop, so the first member found is the lowest and the last
            // one the highest.
            if (set8_popcount[m] == 0) set8_lowest[m] = i;
            set8_highest[m] = i;
            set8_popcount[m]++;
            // Index i maps to 15 - i, the same reversal relative_row makes for Black: index 5 (bit
            // 1) becomes index 10 (bit 6).
            set8_mirror[m] |= 1 << (15 - i - 4);
        }
    }
}

void board_tables_values() {
    // Codes that are neither a man, an empty cell nor the border keep -1.
    for (int code = 0; code < BOARD_CELLS; code++) piece_value[code] = -1;
    piece_value[EMPTY] = 0;
    piece_value[OFF_BOARD] = 0;
    for (int k = 0; k < KIND_COUNT; k++) piece_value[kind_codes[k]] = type_values[k / 2];
}

void board_tables_distance() {
    for (int d = -DIFF_OFFSET; d <= DIFF_OFFSET; d++) king_distance_table[d + DIFF_OFFSET] = -1;
    for (int dr = -7; dr <= 7; dr++)
        for (int df = -7; df <= 7; df++) {
            int a = std::abs(dr), b = std::abs(df);
            // File differences stay within -7..7 and rows are 16 apart, so each pair has its own
            // entry. Two rows and three files give 35, with distance 3; a difference such as 8,
            // which no two playing squares have, keeps -1.
            king_distance_table[16 * dr + df + DIFF_OFFSET] = a > b ? a : b;
        }
}

void board_tables_castle() {
    for (int sq = 0; sq < BOARD_CELLS; sq++) castle_keep[sq] = CASTLE_ALL;
    // A move from or to a square a right needs a man on ends that right.
    for (const castle_right_rec& r : castle_rights) {
        // Masks accumulate because a king square serves two rights: E1 ends with 15 & ~1 & ~2 =
        // 12, while H1 loses only the short right and holds 14.
        castle_keep[r.king_square] &= ~r.flag;
        castle_keep[r.rook_square] &= ~r.flag;
    }
}

// Looks at the fixed squares of castle_rights, whereas castle_right_possible takes the king from
// the piece list and the rook from board.castle_rook.
bool castle_men_home(const board_rec& board, const castle_right_rec& right) {
    return board.square[right.king_square] == right.king &&
           board.square[right.rook_square] == right.rook;
}

bool castle_right_possible(const board_rec& board, int b) {
    // The bit number splits into colour and side: b = 3 is Black's long right, with flag 8 and
    // first row 4 ^ 15 = 11.
    int colour = b / 2, flag = 1 << b;
    int king = board.piece_list[colour][0], rook = board.castle_rook[b];
    int row = relative_row(ROW_FIRST, colour);
    bool short_side = b % 2 == CASTLE_SHORT;
    // Each square is tested before its cell is read, and NO_SQUARE fails that test, so a missing
    // king or rook gives false. The masks are the record's own castle_keep, not the static table;
    // both must have the flag cleared.
    return is_playing_square(king) && board.square[king] == (colour == WHITE ? W_KING : B_KING) &&
           square_row(king) == row && is_playing_square(rook) && square_row(rook) == row &&
           board.square[rook] == (colour == WHITE ? W_ROOK : B_ROOK) &&
           (short_side ? rook > king : rook < king) && !(board.castle_keep[king] & flag) &&
           !(board.castle_keep[rook] & flag);
}

bool en_passant_possible(const board_rec& board, int sq) {
    // Flipping the lowest row bit finds the pawn for either side: row 9 becomes 8 when White is to
    // move, and row 6 becomes 7 for Black. On an edge file one neighbour is a border cell, whose
    // code matches no pawn. Only the placement of the men is tested, not whether the capture would
    // expose a king.
    int passed = sq ^ STEP_UP, me = board.turn; // the pawn that has just made its double step
    return is_playing_square(sq) && board.square[sq] == EMPTY &&
           square_row(sq) == relative_row(ROW_SIXTH, me) &&
           board.square[passed] == pawn_code[me ^ 1] &&
           (board.square[passed - 1] == pawn_code[me] || board.square[passed + 1] == pawn_code[me]);
}

void static_tables_build() {
    // Has to precede bitboard_tables_build, which converts through index_of_square; with that
    // table still zero, every target would land on bit 0.
    board_tables_squares();
    board_tables_pieces();
    board_tables_bits();
    board_tables_values();
    board_tables_distance();
    attack_tables_build();
    bitboard_tables_build();
    board_tables_castle();
    keys_build_castle();
}
