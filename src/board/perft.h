// Perft: the number of leaf positions of the legal move tree to a fixed depth.
// Every move on the way, leaves included, is made and unmade, so that the count
// checks move generation, legality and make/unmake together, and its speed
// measures all three. Used by the developer tool, the tests and "go perft",
// whose count calls back at intervals so that the engine can read its input
// meanwhile.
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

// A divided count that can be stopped: how far it got.
struct perft_progress {
    int finished;    // the first moves whose trees were counted in full
    uint64_t leaves; // every leaf counted, those of an unfinished tree included
    bool stopped;    // poll asked to stop before the last tree was done
};
// perft_divide that calls poll once about every poll_leaves leaves (between
// trees of at most a few thousand leaves) and ends the count as soon as it
// returns true. The entries of moves below finished hold their counts. The
// board is left as it was.
perft_progress perft_divide_polled(board_rec& board, int depth, perft_move (&moves)[MAX_MOVES],
                                   bool (*poll)(), uint64_t poll_leaves);
