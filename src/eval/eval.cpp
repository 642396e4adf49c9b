#include "eval/eval.h"

int evaluate(board_rec&, int, int, int) { return 0; }

bool recognize_draw(const board_rec&, int) { return false; }
