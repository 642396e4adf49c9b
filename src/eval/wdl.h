// Win, draw and loss figures for a score: the chances of the side to move, in
// per mille, that the engine's own games give a position of that score and that
// much material. Shown beside the score while "UCI_ShowWDL" is true.
//
// The model (fitted by scripts/wdl-fit to self-play games; see the README):
//   win  = 1 / (1 + exp((a - value) / b))
//   loss = 1 / (1 + exp((a + value) / b))
//   draw = the rest
// where a and b are cubic polynomials of the material on the board (pawn 1,
// knight and bishop 3, rook 5, queen 9, both sides), clamped to
// WDL_MATERIAL_MIN..WDL_MATERIAL_MAX and divided by WDL_MATERIAL_SCALE. A mate,
// or a value beyond WON_FLOOR (a bitbase result or overwhelming material), is
// certain: 1000 0 0 or 0 0 1000.
#pragma once

#include "board/board.h"

// The scale of the figures: win + draw + loss is PER_MILLE.
constexpr int PER_MILLE = 1000;

struct wdl_rec {
    int win, draw, loss; // per mille, adding up to PER_MILLE
};

// The material count of the model: both sides' men but the kings.
int wdl_material(const board_rec& board);
// The figures for a value of the search's scale at that material.
wdl_rec wdl_of(int value, int material);
