// Evaluation weights (percent options as factors out of 256) and the
// piece-square table.
#pragma once

// "Pawn Structure".
void weights_read_pawn_structure();
// "Material" and "Ostra Exchange Bonus".
void weights_read_material();
// The rest: activity, king safety, passed pawns, lazy evaluation, shelter variant.
void weights_read_remaining();
// Rebuilds the piece-square table from the current weights.
void pst_build();
