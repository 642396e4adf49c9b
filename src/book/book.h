// The opening book: a headerless file of 16-byte big-endian records sorted by
// the 64-bit position key (the engine's own key), one record per book move. The
// file is read at every probe (binary search on the key); nothing of it is kept in
// memory. The book belongs to the main thread: opened and closed by the command
// loop, probed by the search start before any search thread runs.
#pragma once

#include "board/board.h"

#include <cstdint>
#include <cstdio>

constexpr int BOOK_RECORD_SIZE = 16;

struct book_rec {
    uint64_t key;
    uint16_t move;   // low 12 bits: to square (bits 0-5) and from square (bits 6-11)
    uint16_t weight; // the move's chance is weight over the position's sum
    uint16_t spare_a;
    uint16_t spare_b;
};

extern FILE* book_stream;         // the open book, or null
extern int64_t book_record_count; // whole records in the file

// Start-up: no book is open.
void book_setup();
// Closes the book and opens the file named by "BookFile" when "OwnBook" is true.
void book_reopen();
// Opens the named file; a file that cannot be opened, or is not a regular file,
// means no book, silently. Never blocks.
void book_open(const char* name);
void book_close();
// A legal move of board chosen at random by weight among its book moves, or 0.
int book_pick(board_rec& board);

// Index of the first record with this key, or book_record_count when there is none.
int64_t book_lower_bound(uint64_t key);
void read_entry(book_rec& record, int64_t index);
// size bytes, most significant first.
uint64_t read_integer(FILE* file, int size);
// Uniform in 0..n-1 from the C library's generator (0 when n is 0).
int64_t random_below(int64_t n);
