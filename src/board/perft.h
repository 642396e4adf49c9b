// Perft: the number of leaf positions of the legal move tree to a fixed depth.
// Every move on the way, leaves included, is made and unmade, so that the count
// checks move generation, legality and make/unmake together, and its speed
// measures all three. Used by the developer tool and the tests.
#pragma once

#include "board/board.h"
#include "board/movegen.h"

#include <cstdint>

// Leaves of the legal move tree of depth plies (1 for depth 0). The board is
// left as it was.
uint64_t perft(board_rec& board, int depth);

// One legal move of a divided count and the leaves of its tree.
struct perft_move {
    int move;
    uint64_t leaves;
};
// The legal moves of board in generation order, each with the leaves of the
// tree depth - 1 plies below it (depth at least 1); returns their number. The
// board is left as it was.
int perft_divide(board_rec& board, int depth, perft_move (&moves)[MAX_MOVES]);
