// Attack questions answered with tables indexed by the difference of two
// square numbers (target - origin, -119..119, stored at d + DIFF_OFFSET): which
// men of a colour attack a square, which men give check, whether a man is pinned,
// and the static exchange value of a move. None of them makes a move.
#pragma once

#include "board/board.h"

extern int line_step_table[DIFF_TABLE_SIZE];
extern int attack_step_table[DIFF_TABLE_SIZE];
extern int attack_flags_table[DIFF_TABLE_SIZE];
extern int slider_flags_table[35]; // by increment -17..17, stored at inc + 17

inline int line_step(int difference) { return line_step_table[difference + DIFF_OFFSET]; }
inline int attack_step(int difference) { return attack_step_table[difference + DIFF_OFFSET]; }
inline int attack_flags(int difference) { return attack_flags_table[difference + DIFF_OFFSET]; }
inline int slider_flags(int increment) { return slider_flags_table[increment + 17]; }

// Reach lists of the evaluation: for knight, bishop, rook and queen (reach_kind
// 0..3, -1 for other codes) and a difference target - origin, up to two offsets
// whose move on an empty board lands next to the target; 0-terminated.
extern int reach_kind[BOARD_CELLS];
extern int reach_list_table[4][DIFF_TABLE_SIZE][3];
extern int reach_count_table[4][DIFF_TABLE_SIZE];
inline const int* reach_list(int kind, int difference) { return reach_list_table[kind][difference + DIFF_OFFSET]; }
inline int reach_count(int kind, int difference) { return reach_count_table[kind][difference + DIFF_OFFSET]; }

// Check information of the side to move.
struct attack_rec {
    int count;     // checkers: 0, 1 or 2
    int square[3]; // their squares, 0-terminated
    int inc[3];    // per checker: step from the king towards a checking slider, else 0
};

// Start-up: every table above (reads king_distance).
void attack_tables_build();

bool square_attacked_by(const board_rec& board, int square, int colour);
void find_checkers(const board_rec& board, attack_rec& checkers);
bool piece_is_pinned(const board_rec& board, int square, int colour);
// Static exchange result of the move (capture, promotion or quiet) for the mover.
int exchange_eval(int move, const board_rec& board);
