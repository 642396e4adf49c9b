/*
 * Scores the knights, bishops, rooks and queens of both sides and adds White's weighted lead to
 * the caller's accumulators. score_pieces picks one build of score_sides, which runs score_side
 * once per colour; that gathers the facts shared by a side's pieces in a side_view, then walks the
 * square sets while each piece adds to one side_activity. The invasion bonus has to come after the
 * walk, because it multiplies the finished count and weight. The material and pawn records must
 * belong to the same board, since the seventh-rank and queen-attack conditions are read from their
 * flags.
 */
#include "eval/pieces.h"

#include "board/bitboard.h"
#include "eval/weights.h"

namespace {

using outpost_array = std::array<std::array<int, PLAYING_SQUARES>, 2>;

// White's outposts by file on its fourth and fifth ranks, and on its sixth.
constexpr int FILES = 8;
constexpr int OUTPOST_CENTRE[FILES] = {0, 2, 5, 10, 10, 5, 2, 0};
constexpr int OUTPOST_DEEP[FILES] = {0, 0, 4, 5, 5, 4, 0, 0};
constexpr int RANK_4 = 3, RANK_5 = 4, RANK_6 = 5; // counted from 0
constexpr int MIRROR_INDEX = 56; // XOR of a 64-index that turns the board top to bottom

// Black's half is White's turned top to bottom: White's D4 is index 27 and holds 10, and 27 ^ 56 =
// 35 gives Black the same 10 on D5. Squares outside the three ranks keep the 0 of the initialiser.
constexpr outpost_array build_outposts() {
    outpost_array table{};
    for (int file = 0; file < FILES; file++) {
        table[WHITE][RANK_4 * FILES + file] = OUTPOST_CENTRE[file];
        table[WHITE][RANK_5 * FILES + file] = OUTPOST_CENTRE[file];
        table[WHITE][RANK_6 * FILES + file] = OUTPOST_DEEP[file];
    }
    for (int i = 0; i < PLAYING_SQUARES; i++) table[BLACK][i ^ MIRROR_INDEX] = table[WHITE][i];
    return table;
}

// Mobility is counted against a base, so that an average piece scores 0.
constexpr int KNIGHT_BASE = 4, KNIGHT_STEP_VALUE = 4;
constexpr int BISHOP_BASE = 6, BISHOP_STEP_VALUE = 5;
constexpr int ROOK_BASE = 7, ROOK_STEP_OPENING = 2, ROOK_STEP_ENDGAME = 4;

constexpr int ROOK_OWN_PAWN_FILE = -10;
constexpr int ROOK_OPEN_FILE = 10;
constexpr int ROOK_KING_FILE = 20, ROOK_KING_NEIGHBOUR_FILE = 10;
constexpr int ROOK_SEVENTH_OPENING = 20, ROOK_SEVENTH_ENDGAME = 40;
constexpr int QUEEN_CLOSENESS = 10;
constexpr int QUEEN_SEVENTH_OPENING = 10, QUEEN_SEVENTH_ENDGAME = 20;

// Invasion weights by piece.
constexpr int MINOR_INVASION = 1, ROOK_INVASION = 2, QUEEN_INVASION = 4;

constexpr int ENEMY_HALF_ROW = ROW_FIFTH; // relative rows 8 .. 11

// Running totals of one side. The invasion fields stay apart from op until score_side combines
// them, so op is incomplete before that.
struct side_activity {
    int op = 0, eg = 0;
    int count = 0;  // pieces in the enemy half
    int weight = 0; // their invasion weights
    void invade(int piece_weight) {
        count++;
        weight += piece_weight;
    }
};

// Facts that hold for a whole side, worked out once rather than per piece. It keeps a reference to
// the board, so it must not outlive it.
struct side_view {
    const board_rec& board;
    int me, opp;
    bits_t occupied; // both colours' men
    bits_t not_own;  // what mobility counts: empty squares and enemy men
    int enemy_king;
    bool seventh_rank_target; // a pawn of opp on its second rank, or its king on me's eighth
    bool queen_attack;        // me has a queen and another piece
    int relative(int sq) const { return relative_row(square_row(sq), me); }
};

// Mobility counts with the processor's population count instruction where it
// has one: the portable build compiles the terms below twice, once for such
// processors, and picks one version at start-up (a build for this machine's
// processor has the instruction anyway).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__POPCNT__)
#define OSTRA_POPCOUNT_CHOICE 1
// Before its dynamic initialisation this reads as false, so an evaluation run by an earlier static
// initialiser would take the portable path. __builtin_cpu_init comes first because this may run
// before the runtime has filled in its processor data.
const bool processor_popcount = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
}();
#endif

// Forced inlining matters here and in the callers: the builtin turns into the instruction only
// when the body lands inside a function compiled for that target.
template <bool Instruction> [[gnu::always_inline]] inline int mobility_count(bits_t set) {
    if constexpr (Instruction)
        return __builtin_popcountll(set);
    else
        return bits_count(set);
}

// Each piece by its 64-index.
template <bool Instruction>
[[gnu::always_inline]] inline void score_knight(const side_view& v, int index, side_activity& a) {
    int sq = to_square(index);
    // A knight reaching 8 squares gets (8 - 4) * 4 = 16 in both phases, one reaching 2 gets -8.
    // Squares guarded by enemy pawns count like the rest.
    int mob = mobility_count<Instruction>(knight_bits[index] & v.not_own) - KNIGHT_BASE;
    a.op += KNIGHT_STEP_VALUE * mob;
    a.eg += KNIGHT_STEP_VALUE * mob;
    // The square behind the knight from its own side's view; pawns defending the knight stand to
    // the left and right of it. Each one adds the outpost value, so White's knight on D5 with two
    // defenders gets 20, in the opening score only.
    int behind = sq - pawn_push[v.me];
    int own_pawn = pawn_code[v.me];
    int outpost = outpost_value[v.me][index];
    if (v.board.square[behind - 1] == own_pawn) a.op += outpost;
    if (v.board.square[behind + 1] == own_pawn) a.op += outpost;
    if (v.relative(sq) >= ENEMY_HALF_ROW) a.invade(MINOR_INVASION);
}

template <bool Instruction>
[[gnu::always_inline]] inline void score_bishop(const side_view& v, int index, side_activity& a) {
    // Sliding attacks depend on the men of both colours. A ray stops at the first man, and the
    // mask then drops that square if the man is the bishop's own. A bishop with no square to go to
    // scores (0 - 6) * 5 = -30.
    int mob =
        mobility_count<Instruction>(bishop_attacks(index, v.occupied) & v.not_own) - BISHOP_BASE;
    a.op += BISHOP_STEP_VALUE * mob;
    a.eg += BISHOP_STEP_VALUE * mob;
    if (v.relative(to_square(index)) >= ENEMY_HALF_ROW) a.invade(MINOR_INVASION);
}

template <bool Instruction>
[[gnu::always_inline]] inline void score_rook(const side_view& v, int index, side_activity& a) {
    int sq = to_square(index);
    // The base of 7 is half the 14 squares a rook reaches on an empty board, so the term runs from
    // -14 to 14 in the opening and from -28 to 28 in the endgame.
    int mob = mobility_count<Instruction>(rook_attacks(index, v.occupied) & v.not_own) - ROOK_BASE;
    a.op += ROOK_STEP_OPENING * mob;
    a.eg += ROOK_STEP_ENDGAME * mob;
    int file = square_file(sq);
    // An own pawn anywhere on the file counts, even one behind the rook, and it also rules out the
    // king-file bonuses below.
    if (v.board.pawn_file_bits[v.me][file] != 0) {
        a.op += ROOK_OWN_PAWN_FILE;
        a.eg += ROOK_OWN_PAWN_FILE;
    } else {
        // With only enemy pawns on the file the rook gets neither the penalty nor this bonus.
        if (v.board.pawn_file_bits[v.opp][file] == 0) {
            a.op += ROOK_OPEN_FILE;
            a.eg += ROOK_OPEN_FILE;
        }
        // The king's file and its neighbours matter only while the queen can join the attack, and
        // only in the opening score. On an open file this adds to the bonus above: 10 + 20 = 30 on
        // the king's own file.
        if (v.queen_attack) {
            int distance = square_file(v.enemy_king) - file;
            if (distance == 0) a.op += ROOK_KING_FILE;
            if (distance == 1 || distance == -1) a.op += ROOK_KING_NEIGHBOUR_FILE;
        }
    }
    if (v.relative(sq) == ROW_SEVENTH && v.seventh_rank_target) {
        a.op += ROOK_SEVENTH_OPENING;
        a.eg += ROOK_SEVENTH_ENDGAME;
    }
    if (v.relative(sq) >= ENEMY_HALF_ROW) a.invade(ROOK_INVASION);
}

void score_queen(const side_view& v, int index, side_activity& a) {
    int sq = to_square(index);
    int files = square_file(v.enemy_king) - square_file(sq);
    int rows = square_row(v.enemy_king) - square_row(sq);
    // File and row distances are added, not maximised: a queen diagonally next to the king gets 10
    // - 1 - 1 = 8, and one in the opposite corner 10 - 7 - 7 = -4.
    int closeness = QUEEN_CLOSENESS - (files < 0 ? -files : files) - (rows < 0 ? -rows : rows);
    a.op += closeness;
    a.eg += closeness;
    if (v.relative(sq) == ROW_SEVENTH && v.seventh_rank_target) {
        a.op += QUEEN_SEVENTH_OPENING;
        a.eg += QUEEN_SEVENTH_ENDGAME;
    }
    if (v.relative(sq) >= ENEMY_HALF_ROW) a.invade(QUEEN_INVASION);
}

// The pieces kind by kind from the square sets: every term is a sum, so their order is free.
template <bool Instruction>
[[gnu::always_inline]] inline side_activity
score_side(const board_rec& board, const material_rec& material, const pawn_rec& pawns, int me) {
    int opp = me ^ 1;
    int enemy_king = king_square(board, opp);
    bits_t occupied = board_occupied(board);
    side_view v{board, me, opp, occupied, ~board.occupied[me], enemy_king, false, false};
    // Set after construction because relative() needs the view. The pawn flag is the opponent's:
    // its second rank is this side's seventh.
    v.seventh_rank_target =
        (pawns.pawn_flags[opp] & PAWN_ON_SECOND_RANK) || v.relative(enemy_king) == ROW_EIGHTH;
    // The flag is stored with the side under attack, hence the index opp.
    v.queen_attack = material.side_flags[opp] & SIDE_KING_ATTACKED;

    side_activity a;
    const bits_t* kinds = board.kind_bits;
    // set &= set - 1 clears the lowest bit, the one just scored, so the loop runs once per piece
    // and not at all for an empty set.
    for (bits_t set = kinds[KIND_KNIGHT + me]; set; set &= set - 1)
        score_knight<Instruction>(v, bits_lowest(set), a);
    for (bits_t set = kinds[KIND_BISHOP + me]; set; set &= set - 1)
        score_bishop<Instruction>(v, bits_lowest(set), a);
    for (bits_t set = kinds[KIND_ROOK + me]; set; set &= set - 1)
        score_rook<Instruction>(v, bits_lowest(set), a);
    for (bits_t set = kinds[KIND_QUEEN + me]; set; set &= set - 1)
        score_queen(v, bits_lowest(set), a);
    // The bonus grows with both number and kind: a knight and a rook across give (1 + 2) * 5 = 15,
    // a lone rook 2 * 2 = 4. It goes into the opening score only.
    a.op += a.weight * invasion_scale[a.count];
    return a;
}

// White's minus Black's activity, opening and endgame.
template <bool Instruction>
[[gnu::always_inline]] inline void score_sides(const board_rec& board, const material_rec& material,
                                               const pawn_rec& pawns, int& op, int& eg) {
    side_activity white = score_side<Instruction>(board, material, pawns, WHITE);
    side_activity black = score_side<Instruction>(board, material, pawns, BLACK);
    op = white.op - black.op;
    eg = white.eg - black.eg;
}

void score_sides_portable(const board_rec& board, const material_rec& material,
                          const pawn_rec& pawns, int& op, int& eg) {
    score_sides<false>(board, material, pawns, op, eg);
}

#ifdef OSTRA_POPCOUNT_CHOICE
// The target attribute covers this function and what is inlined into it, so it may be called only
// after the processor check.
__attribute__((target("popcnt"))) void score_sides_popcount(const board_rec& board,
                                                            const material_rec& material,
                                                            const pawn_rec& pawns, int& op,
                                                            int& eg) {
    score_sides<true>(board, material, pawns, op, eg);
}
#endif

} // namespace

const std::array<std::array<int, PLAYING_SQUARES>, 2> outpost_value = build_outposts();
// Flat from six pieces on. A side has at most 15 men besides its king, so the count stays within
// the 16 entries.
const int invasion_scale[INVASION_SIZE] = {0,  2,  5,  8,  12, 15, 20, 20,
                                           20, 20, 20, 20, 20, 20, 20, 20};

void score_pieces(const board_rec& board, const material_rec& material, const pawn_rec& pawns,
                  int& opening, int& endgame) {
    int op, eg;
#ifdef OSTRA_POPCOUNT_CHOICE
    if (processor_popcount)
        score_sides_popcount(board, material, pawns, op, eg);
    else
        score_sides_portable(board, material, pawns, op, eg);
#else
    score_sides_portable(board, material, pawns, op, eg);
#endif
    // Weighting the difference once, with truncation toward zero, keeps the term symmetric:
    // swapping the colours exactly negates it.
    opening += apply_weight(op, piece_activity_weight);
    endgame += apply_weight(eg, piece_activity_weight);
}
