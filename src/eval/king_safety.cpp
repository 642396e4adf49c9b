#include "eval/king_safety.h"

#include "board/attack.h"
#include "board/bitboard.h"
#include "core/options.h"
#include "eval/weights.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

// The weight of a piece that reaches the king's neighbourhood.
constexpr int KNIGHT_ATTACK = 1, BISHOP_ATTACK = 1, ROOK_ATTACK = 2, QUEEN_ATTACK = 4;

// A file's cover is 36 - d * d, d the distance of the nearest shelter pawn from
// the eighth rank: an empty file 36, a pawn on the second rank 0.
constexpr int COVER_FULL = 36;
// Three unmoved shelter pawns still leave a king something to pay.
constexpr int COVER_FLOOR = 11;
constexpr int STORM_STEP = 10; // per rank an enemy pawn has come past its third
constexpr int ATTACK_UNIT = 20;
constexpr int ZONE_DISTANCE = 2;

struct king_view {
    const board_rec& board;
    int me, opp;

    int cover(int file, int row) const {
        int p = set8_lowest[board.pawn_file_bits[me][file] & set8_from[row]];
        int d = ROW_EIGHTH - p;
        return COVER_FULL - d * d;
    }
    int storm(int file) const {
        int q = set8_highest[board.pawn_file_bits[opp][file]];
        return q >= ROW_FOURTH && q <= ROW_SIXTH ? STORM_STEP * (q - ROW_THIRD) : 0;
    }
    int storm_sum(int file) const {
        int sum = storm(file);
        if (file > FILE_A) sum += storm(file - 1);
        if (file < FILE_H) sum += storm(file + 1);
        return sum;
    }
    int cover_penalty(int sq) const {
        int file = square_file(sq), row = relative_row(square_row(sq), me);
        int s1 = 2 * cover(file, row);
        if (file > FILE_A) s1 += cover(file - 1, row);
        if (file < FILE_H) s1 += cover(file + 1, row);
        if (s1 == 0) s1 = COVER_FLOOR;
        return s1 + storm_sum(file);
    }
    bool pawn_on(int sq) const { return board.square[sq] == pawn_code[me]; }
};

// The castled formations that need no shelter penalty (White's squares; Black's
// are the same squares turned top to bottom).
bool castled_formation(const king_view& v, int king) {
    int flip = v.me == BLACK ? FLIP_ROWS : 0;
    auto pawn = [&](int white_sq) { return v.pawn_on(white_sq ^ flip); };
    int k = king ^ flip;
    if (k == G1 || k == H1)
        return (pawn(G2) && (pawn(H2) || pawn(H3))) || (pawn(F2) && pawn(G3) && pawn(H2));
    if (k == A1 || k == B1)
        return (pawn(B2) && (pawn(A2) || pawn(A3))) || (pawn(C2) && pawn(B3) && pawn(A2));
    return false;
}

int shelter_compute(const king_view& v, int king) {
    int part = 0;
    if (!(shelter_variant && castled_formation(v, king))) {
        int flip = v.me == BLACK ? FLIP_ROWS : 0;
        int short_right = v.me == WHITE ? CASTLE_WHITE_SHORT : CASTLE_BLACK_SHORT;
        int long_right = v.me == WHITE ? CASTLE_WHITE_LONG : CASTLE_BLACK_LONG;
        int p1 = v.cover_penalty(king), p2 = p1;
        if (v.board.castle_flags & short_right) p2 = std::min(p2, v.cover_penalty(G1 ^ flip));
        if (v.board.castle_flags & long_right) p2 = std::min(p2, v.cover_penalty(B1 ^ flip));
        part = (p1 + p2) / 2;
    }
    return part + v.storm_sum(square_file(king));
}

// A king's shelter depends only on the pawns, the king's square, its side's
// castling rights and shelter_variant: each thread keeps the shelters it
// computed under the pawn key and those inputs, all of them compared whole.
// The thread's own cache (made with its other evaluation tables), so no lock;
// it never needs clearing.
constexpr int SHELTER_CACHE_BITS = 11;
constexpr uint32_t SHELTER_CACHE_SIZE = uint32_t{1} << SHELTER_CACHE_BITS;
constexpr uint32_t SHELTER_TAG_MIX = 0x9E3779B1u; // spreads the inputs over the index bits
struct shelter_entry {
    uint64_t pawn_key;
    uint32_t tag; // never 0: the king's square is a playing square
    int32_t penalty;
};
struct alignas(64) shelter_cache {
    shelter_entry entry[SHELTER_CACHE_SIZE];
};
static_assert(sizeof(shelter_cache) == 32 * 1024, "a thread's share, see eval.h");
shelter_cache* shelter_caches[MAX_THREADS];

int shelter_penalty(const king_view& v, int king, int thread) {
    int rights = v.board.castle_flags >> castle_bit(v.me, CASTLE_SHORT) & 3;
    uint32_t tag = static_cast<uint32_t>(king | rights << 8 | v.me << 10 | shelter_variant << 11);
    uint64_t key = v.board.pawn_key;
    uint32_t mixed = (static_cast<uint32_t>(key >> 32) ^ tag) * SHELTER_TAG_MIX;
    shelter_entry& e = shelter_caches[thread]->entry[mixed >> (32 - SHELTER_CACHE_BITS)];
    if (e.pawn_key != key || e.tag != tag) {
        e.pawn_key = key;
        e.tag = tag;
        e.penalty = shelter_compute(v, king);
    }
    return e.penalty;
}

// For every piece kind, origin and king square: along the first two lines (in
// the kind's step order) on which the piece, on an empty board, reaches a square
// next to the king, the first square within two of the king; for a knight, one
// jump that lands next to the king. Kept per square pair rather than per square
// difference, so that a line that would leave the board near an edge is never
// chosen in place of one that stays on it. A piece reaches the zone when every
// square before such an entry is empty (a knight jumps: nothing lies between).
// The table keeps, per line, the squares before its entry (every square where
// there is no such line: the kings always block that), by king square first,
// so that the entries of one king lie together.
constexpr int ZONE_LINES = 2;
constexpr bits_t NO_ZONE_LINE = ~bits_t{0};
struct zone_paths {
    bits_t before[PLAYING_SQUARES][REACH_KINDS][PLAYING_SQUARES][ZONE_LINES];
};

int chebyshev(int a, int b) {
    int rows = square_row(a) - square_row(b), files = square_file(a) - square_file(b);
    return std::max(rows < 0 ? -rows : rows, files < 0 ? -files : files);
}

// Built before main from constant data only (the steps and square numbers).
zone_paths build_zone_paths() {
    static const int* const kind_steps[REACH_KINDS] = {knight_steps, bishop_steps, rook_steps,
                                                       queen_steps};
    zone_paths paths;
    for (int kind = 0; kind < REACH_KINDS; kind++)
        for (int o = 0; o < PLAYING_SQUARES; o++)
            for (int k = 0; k < PLAYING_SQUARES; k++) {
                int origin = square_of_index[o], king = square_of_index[k];
                bits_t* before = paths.before[k][kind][o];
                before[0] = before[1] = NO_ZONE_LINE;
                int found = 0;
                for (const int* r = kind_steps[kind]; *r != 0 && found < ZONE_LINES; r++) {
                    bool slides = kind != 0;
                    bits_t path = 0; // the squares before the first one within the zone distance
                    bool in_zone = false;
                    for (int to = origin + *r; is_playing_square(to); to += *r) {
                        if (chebyshev(to, king) <= ZONE_DISTANCE) in_zone = true;
                        if (chebyshev(to, king) == 1) {
                            before[found++] = path;
                            break;
                        }
                        if (!slides) break;
                        if (!in_zone) path |= cell_bit(to);
                    }
                    if (!slides && found > 0) break; // one jump is enough
                }
            }
    return paths;
}

const zone_paths king_zone_paths = build_zone_paths();

// Pieces of one kind of the opponent that reach the zone.
int zone_attackers(bits_t pieces, int kind, int king_index, bits_t occupied) {
    const bits_t(*paths)[ZONE_LINES] = king_zone_paths.before[king_index][kind];
    int count = 0;
    for (; pieces; pieces &= pieces - 1) {
        const bits_t* before = paths[bits_lowest(pieces)];
        count += ((before[0] & occupied) == 0) | ((before[1] & occupied) == 0);
    }
    return count;
}

int attack_penalty(const king_view& v, int king) {
    const bits_t* kinds = v.board.kind_bits;
    bits_t occupied = board_occupied(v.board);
    int index = to_index(king), opp = v.opp;
    int knights = zone_attackers(kinds[KIND_KNIGHT + opp], 0, index, occupied);
    int bishops = zone_attackers(kinds[KIND_BISHOP + opp], 1, index, occupied);
    int rooks = zone_attackers(kinds[KIND_ROOK + opp], 2, index, occupied);
    int queens = zone_attackers(kinds[KIND_QUEEN + opp], 3, index, occupied);
    int count = knights + bishops + rooks + queens;
    int weight = KNIGHT_ATTACK * knights + BISHOP_ATTACK * bishops + ROOK_ATTACK * rooks +
                 QUEEN_ATTACK * queens;
    return weight * ATTACK_UNIT * attack_count_scale[count] / ATTACK_SCALE_ONE;
}

int king_danger(const board_rec& board, const material_rec& material, int me, int thread) {
    if (!(material.side_flags[me] & SIDE_KING_ATTACKED)) return 0;
    king_view v{board, me, me ^ 1};
    int king = king_square(board, me);
    return -(shelter_penalty(v, king, thread) + attack_penalty(v, king));
}

} // namespace

bool shelter_caches_make(int threads) {
    for (int t = 0; t < threads && t < MAX_THREADS; t++) {
        if (shelter_caches[t] != nullptr) continue;
        shelter_caches[t] = new (std::nothrow) shelter_cache{};
        if (shelter_caches[t] == nullptr) return false;
    }
    return true;
}

const int attack_count_scale[ATTACK_COUNT_SIZE] = {0,   0,   128, 192, 224, 240, 248, 252,
                                                   254, 255, 256, 256, 256, 256, 256, 256};

void score_king_safety(const board_rec& board, const material_rec& material, int& opening,
                       int thread) {
    int t =
        king_danger(board, material, WHITE, thread) - king_danger(board, material, BLACK, thread);
    opening += apply_weight(t, king_safety_weight);
}
