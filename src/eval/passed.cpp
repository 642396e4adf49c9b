#include "eval/passed.h"

void score_patterns(const board_rec&, int&, int&) {}

void score_passed_pawns(const board_rec&, const pawn_rec&, int&, int&) {}
