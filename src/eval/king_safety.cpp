#include "eval/king_safety.h"

void score_king_safety(const board_rec&, const material_rec&, int&, int&) {}
