#include "book/book.h"

void book_setup() {}

void book_reopen() {}
