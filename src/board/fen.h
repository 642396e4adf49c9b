// FEN reading and position set-up.
#pragma once

#include "board/board.h"

// Sets board from a FEN string; a malformed string or an impossible position ends
// the process with its message.
void board_from_fen(board_rec& board, const char* fen);
