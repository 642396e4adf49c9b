#include "board/fen.h"

void board_from_fen(board_rec&, const char*) {}
