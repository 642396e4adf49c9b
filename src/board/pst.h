// The piece-square table: a value per man and square for each of the two game
// phases, from White's point of view (Black's entries are White's mirrored with
// the sign changed). Make and unmake keep its running sums in the board record
// (pst_opening, pst_endgame), so it lives with the board; the evaluation's
// weights fill it (pst_build in eval/weights.h) with their factors applied.
//
// Written by the command loop only, while no search runs; the search threads
// only read it. Before the first build the table is all zeros.
#pragma once

#include "board/board.h"

#include <cstdint>

constexpr int PHASE_OPENING = 0;
constexpr int PHASE_ENDGAME = 1;
constexpr int PHASE_COUNT = 2;

// By 12-kind index, 64-index square and phase.
extern int16_t pst_table[KIND_COUNT][PLAYING_SQUARES][PHASE_COUNT];

// The two piece-square values of a piece code on a square (16x16 number).
inline int pst_value(int code, int sq, int phase) {
    return pst_table[kind_index[code]][index_of_square[sq]][phase];
}
// Recomputes pst_opening and pst_endgame from the current pst_table (after a rebuild).
void board_refresh_pst(board_rec& board);
