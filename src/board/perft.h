// Perft: the number of leaf positions of the legal move tree to a fixed depth.
// Every move on the way, leaves included, is made and unmade, so that the count
// checks move generation, legality and make/unmake together, and its speed
// measures all three. Used by the developer tool and the tests.
#pragma once

#include "board/board.h"

#include <cstdint>

// Leaves of the legal move tree of depth plies (1 for depth 0). The board is
// left as it was.
uint64_t perft(board_rec& board, int depth);
