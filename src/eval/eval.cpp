#include "eval/eval.h"

int evaluate(board_rec&, int, int, int) { return 0; }
