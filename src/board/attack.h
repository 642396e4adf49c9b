// Attack questions answered with tables indexed by the difference of two
// square numbers (target - origin, -119..119, stored at d + DIFF_OFFSET): which
// men of a colour attack a square, which men give check, whether a man is pinned,
// and the static exchange value of a move. None of them makes a move.
//
// The square sets (board/bitboard.h) tell which pieces attack a square. The tests
// that list the attackers list them in a fixed order: find_checkers the two pawn
// cells first (the higher file before the lower), then the pieces in list order;
// the exchange evaluator the pieces in list order (king included) first, then the
// pawn cells, each kept sorted by code, so that the order only decides among men
// of one code. On the 16x16 board a piece attacks when attack_flags of the
// difference has a bit of its code and the walk by attack_step meets no man.
// Callers: set-up legality, move generation and legality, the move picker and
// the searches (exchange_eval, capture_not_losing), the evaluation (reach lists).
#pragma once

#include "board/bitboard.h"
#include "board/board.h"

extern int line_step_table[DIFF_TABLE_SIZE];
extern int attack_step_table[DIFF_TABLE_SIZE];
extern int attack_flags_table[DIFF_TABLE_SIZE];
extern int slider_flags_table[STEP_TABLE_SIZE]; // by increment -17..17

inline int line_step(int difference) { return line_step_table[difference + DIFF_OFFSET]; }
inline int attack_step(int difference) { return attack_step_table[difference + DIFF_OFFSET]; }
inline int attack_flags(int difference) { return attack_flags_table[difference + DIFF_OFFSET]; }
inline int slider_flags(int increment) { return slider_flags_table[increment + STEP_OFFSET]; }

// Reach lists of the evaluation: for knight, bishop, rook and queen (reach_kind
// 0..3, -1 for other codes) and a difference target - origin, up to two offsets
// whose move on an empty board lands next to the target; 0-terminated. Built
// over every pair (target, origin) of playing squares, target in the outer loop,
// both in 64-index order, the kind's steps in list order; the first two distinct
// offsets found for a difference stay.
constexpr int REACH_KINDS = 4;
constexpr int REACH_MAX = 2;
extern int reach_kind[BOARD_CELLS];
extern int reach_list_table[REACH_KINDS][DIFF_TABLE_SIZE][REACH_MAX + 1];
extern int reach_count_table[REACH_KINDS][DIFF_TABLE_SIZE];
inline const int* reach_list(int kind, int difference) {
    return reach_list_table[kind][difference + DIFF_OFFSET];
}
inline int reach_count(int kind, int difference) {
    return reach_count_table[kind][difference + DIFF_OFFSET];
}

// Whether a man of code standing on from would attack target: attack_flags of the
// difference has a bit of the code and, for a slider, no man stands between them
// (from itself is not looked at, so the man need not stand there).
inline bool attacks_over_empty(const board_rec& board, int code, int from, int target) {
    if (!(attack_flags(target - from) & code)) return false;
    return !is_slider(code) ||
           (between_bits[to_index(from)][to_index(target)] & board_occupied(board)) == 0;
}

// Check information of the side to move.
// In a game at most two men give check; a position set up from a FEN may show
// more, and every one of them is recorded so that no evasion ignores one.
constexpr int MAX_CHECKERS = 16;
struct attack_rec {
    int count;                    // checkers: 0, 1 or 2 in a game
    int square[MAX_CHECKERS + 1]; // their squares, 0-terminated
    int inc[MAX_CHECKERS + 1]; // per checker: step from the king towards a checking slider, else 0
};

// Start-up: every table above (reads king_distance).
void attack_tables_build();

// Attacker lists of exchange_eval hold at most every man of a colour.
constexpr int EXCHANGE_LIST_SIZE = 16;

// Whether a man of colour attacks the playing square on the current board.
bool square_attacked_by(const board_rec& board, int square, int colour);
// The same with the pieces' lines judged over the men of occupied (the board's
// pawns and kings still attack from their cells): for a square seen with men of
// the other colour taken off.
bool square_attacked_over(const board_rec& board, int square, int colour, bits_t occupied);
// The men checking the side to move: pawn cells first, then the opposing pieces in
// list order (the opposing king is never a checker).
void find_checkers(const board_rec& board, attack_rec& checkers);
// Whether the man of colour on square stands between its king and an opposing
// slider on their line (square must hold a man of colour).
bool piece_is_pinned(const board_rec& board, int square, int colour);
// Static exchange result of a move of the side to move (capture, promotion or
// quiet; not castling or the null move) in piece-value units for the mover: the
// first capture is forced, every later one is made only when it does not lose.
int exchange_eval(int move, const board_rec& board);
// exchange_eval(move, board) >= threshold, decided without playing out more of
// the exchange than the answer needs.
bool exchange_at_least(int move, const board_rec& board, int threshold);
// The move is not expected to lose material: en passant, a capture of a man worth
// at least the capturer, a capturing promotion, or an exchange value of at least
// 0 (under-promotions always lose).
bool capture_not_losing(int move, const board_rec& board);
