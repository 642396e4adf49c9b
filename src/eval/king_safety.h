// King safety: the pawn shelter in front of a king, enemy pawns storming its
// files and enemy pieces that reach its neighbourhood. Only for a king whose
// opponent still has a queen and another piece; opening value only, weighted by
// king_safety_weight. One of the expensive terms the lazy exit skips.
#pragma once

#include "board/board.h"
#include "eval/material.h"

// Adds White's minus Black's king safety to the opening accumulator only.
void score_king_safety(const board_rec& board, const material_rec& material, int& opening,
                       int& endgame);
