#include "book/book.h"

void book_setup() {}

void book_reopen() {}

int book_pick(board_rec&) { return 0; }
