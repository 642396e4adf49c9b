#include "eval/pawns.h"

#include "eval/weights.h"

eval_table<pawn_rec> pawn_tables[MAX_THREADS];

// clang-format off
const int passer_rank_bonus[16] = {
    0, 0, 0, 0,
    0, 0, 0, 26, 77, 154, PASSER_WEIGHT_FULL, 0, // own first .. eighth rank
    0, 0, 0, 0,
};
// clang-format on

namespace {

// Structure scores of one pawn, by phase.
constexpr int DOUBLED_OPENING = -10, DOUBLED_ENDGAME = -20;
constexpr int ISOLATED_OPEN_OPENING = -20, ISOLATED_CLOSED_OPENING = -10;
constexpr int ISOLATED_ENDGAME = -20;
constexpr int BACKWARD_OPEN_OPENING = -16, BACKWARD_CLOSED_OPENING = -8;
constexpr int BACKWARD_ENDGAME = -10;
constexpr int CANDIDATE_OPENING = 5, CANDIDATE_OPENING_SPAN = 50;
constexpr int CANDIDATE_ENDGAME = 10, CANDIDATE_ENDGAME_SPAN = 100;

constexpr int ROW_SHIFT = 4; // relative row * 16 in lone_file_square

// Pawn bits of a colour on a file, in the relative rows of the colour view.
struct file_bits {
    const board_rec& board;
    int view;
    int of(int colour, int file) const {
        int bits = board.pawn_file_bits[colour][file];
        return colour == view ? bits : set8_mirror[bits];
    }
};

int popcount(int bits) { return set8_popcount[bits]; }

// Pawns of colour on the two files beside file within mask, counted per file and
// added (the two files' bits are not merged into one set).
int neighbour_count(const file_bits& bits, int colour, int file, int mask) {
    return popcount(bits.of(colour, file - 1) & mask) + popcount(bits.of(colour, file + 1) & mask);
}

bool is_backward(int r, int adjacent, int on_file, int enemy_adjacent) {
    if (adjacent & set8_upto[r]) return false;
    if (adjacent & set8_next1[r])
        return (on_file & set8_next1[r]) || (enemy_adjacent & set8_next2[r]);
    if (r == ROW_SECOND && (adjacent & set8_bit[r + 2]))
        return (on_file & set8_next2[r]) || (enemy_adjacent & set8_next3[r]);
    return true;
}

// A pawn with no pawn in front on its file and at least as many friendly
// neighbours as enemy guards of the squares ahead.
bool is_candidate(const file_bits& bits, int me, int f, int r) {
    int opp = me ^ 1;
    int support = neighbour_count(bits, me, f, set8_upto[r]);
    int guards = neighbour_count(bits, opp, f, set8_above[r]);
    int helpers = neighbour_count(bits, me, f, set8_bit[r - 1]);
    int blockers = neighbour_count(bits, opp, f, set8_bit[r + 1]);
    return support - guards >= 0 && helpers - blockers >= 0;
}

void score_pawn(const file_bits& bits, int me, int sq, int& op, int& eg, pawn_rec& rec) {
    int opp = me ^ 1;
    int f = square_file(sq);
    int r = relative_row(square_row(sq), me);
    if (r == ROW_SECOND) rec.pawn_flags[me] |= PAWN_ON_SECOND_RANK;

    int own = bits.of(me, f);
    int adjacent = bits.of(me, f - 1) | bits.of(me, f + 1);
    int on_file = own | bits.of(opp, f);
    int enemy_adjacent = bits.of(opp, f - 1) | bits.of(opp, f + 1);

    bool doubled = own & set8_below[r];
    bool isolated = adjacent == 0;
    bool backward = !isolated && is_backward(r, adjacent, on_file, enemy_adjacent);
    bool open = (on_file & set8_above[r]) == 0;

    if (doubled) {
        op += DOUBLED_OPENING;
        eg += DOUBLED_ENDGAME;
    }
    if (isolated) {
        op += open ? ISOLATED_OPEN_OPENING : ISOLATED_CLOSED_OPENING;
        eg += ISOLATED_ENDGAME;
    }
    if (backward) {
        op += open ? BACKWARD_OPEN_OPENING : BACKWARD_CLOSED_OPENING;
        eg += BACKWARD_ENDGAME;
    }
    if (!open) return;
    if ((enemy_adjacent & set8_above[r]) == 0) {
        rec.passed_files[me] |= static_cast<uint8_t>(set8_bit[f]); // scored with the pieces
    } else if (is_candidate(bits, me, f, r)) {
        int b = passer_rank_bonus[r];
        op += CANDIDATE_OPENING + passer_share(b, CANDIDATE_OPENING_SPAN);
        eg += CANDIDATE_ENDGAME + passer_share(b, CANDIDATE_ENDGAME_SPAN);
    }
}

// The front pawn of a side whose pawns all stand on one file that no enemy pawn
// on a neighbour file can contest.
uint8_t lone_file_square_of(const file_bits& bits, int me) {
    int file = 0;
    for (int f = FILE_A; f <= FILE_H; f++) {
        if (bits.of(me, f) == 0) continue;
        if (file != 0) return 0;
        file = f;
    }
    if (file == 0) return 0;
    int own = bits.of(me, file);
    int rear = set8_lowest[own], front = set8_highest[own];
    int enemy_adjacent = bits.of(me ^ 1, file - 1) | bits.of(me ^ 1, file + 1);
    if (enemy_adjacent & set8_above[rear]) return 0;
    return static_cast<uint8_t>((front << ROW_SHIFT) + file);
}

} // namespace

bool pawn_tables_allocate(int threads) {
    return eval_tables_allocate(pawn_tables, threads, PAWN_TABLE_SIZE);
}

pawn_rec pawn_probe(const board_rec& board, int thread) {
    return eval_table_probe<pawn_rec, pawn_compute>(pawn_tables[thread], board, board.pawn_key);
}

pawn_rec pawn_compute(const board_rec& board) {
    pawn_rec rec{};
    int op[2] = {0, 0}, eg[2] = {0, 0};
    for (int me = WHITE; me <= BLACK; me++) {
        file_bits bits{board, me};
        for (const int* p = board.pawn_list[me]; *p != NO_SQUARE; p++)
            score_pawn(bits, me, *p, op[me], eg[me], rec);
        rec.lone_file_square[me] = lone_file_square_of(bits, me);
    }
    rec.opening = static_cast<int16_t>(apply_weight(op[WHITE] - op[BLACK], pawn_structure_weight));
    rec.endgame = static_cast<int16_t>(apply_weight(eg[WHITE] - eg[BLACK], pawn_structure_weight));
    return rec;
}
