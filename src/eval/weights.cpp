#include "eval/weights.h"

void weights_read_pawn_structure() {}

void weights_read_material() {}

void weights_read_remaining() {}

void pst_build() {}
