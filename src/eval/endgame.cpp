#include "eval/endgame.h"

void scale_special_endgames(const board_rec&, const material_rec&, const pawn_rec&, int*) {}
