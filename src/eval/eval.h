// The static evaluation: the value of a position for the side to move, in
// centipawns, from the material and pawn caches of the calling thread, the
// piece-square sums of the board, and the piece terms.
#pragma once

#include "board/board.h"

// Never changes the board; alpha and beta are used only by the lazy exit.
int evaluate(board_rec& board, int alpha, int beta, int thread);
// The position is a draw by a material rule (a stand-in until the material
// table lands; it finds none).
bool recognize_draw(const board_rec& board, int thread);
