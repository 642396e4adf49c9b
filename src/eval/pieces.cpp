#include "eval/pieces.h"

void score_pieces(const board_rec&, const material_rec&, const pawn_rec&, int&, int&) {}
