// The opening book: a file of 16-byte big-endian records sorted by position key.
#pragma once

#include "board/board.h"

// Start-up: no book is open.
void book_setup();
// Closes the book and opens the file named by "BookFile" when "OwnBook" is true.
void book_reopen();
// A legal move of board chosen at random by weight among its book moves, or 0.
int book_pick(board_rec& board);
