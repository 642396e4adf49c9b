// Evaluation weights, and the building of the piece-square table.
//
// The main evaluation terms are scaled by percent options (100 = normal strength)
// turned into factors out of 256 by weight_scale; a factor is applied to a value v
// as v * factor / 256, truncating toward zero. pst_build fills the board's
// piece-square table (board/pst.h) with these weights already applied, so the
// board can keep running sums of it (pst_opening, pst_endgame).
//
// Everything here is written by the command loop only, while no search runs: at
// the deferred initialisation and after every "setoption" line, whatever it
// names, by weights_load. The search threads only read it.
#pragma once

#include "board/board.h"
#include "board/pst.h"

#include <cstdint>

constexpr int WEIGHT_ONE = 256; // the factor of 100 percent

// Percent options (and the exchange bonus and margins) are read clamped to their
// announced ranges (option_spin), so a factor times any evaluation value stays
// far inside an int and inside the 16-bit fields of the cached records.

extern int material_weight;       // "Material"
extern int pawn_structure_weight; // "Pawn Structure"
extern int pst_weight;            // "Piece Square Activity" (set by pst_build)
extern int piece_activity_weight; // "Piece Activity"
extern int king_safety_weight;    // "King Safety"
extern int passed_pawn_weight;    // "Passed Pawns"
extern int exchange_bonus;        // "Ostra Exchange Bonus", the integer itself
extern bool lazy_eval;            // "Ostra Lazy Eval"
extern int lazy_eval_margin;      // "Ostra Lazy Eval Margin"
extern bool shelter_variant;      // "Ostra King Safety"

// (w * 256 + 50) / 100: the percentage rounded to the nearest 256th.
int weight_scale(int percent);
// v * weight / 256, truncating toward zero.
inline int apply_weight(int value, int weight) { return value * weight / WEIGHT_ONE; }

// "Pawn Structure".
void weights_read_pawn_structure();
// "Material" and "Ostra Exchange Bonus".
void weights_read_material();
// The rest: activity, king safety, passed pawns, lazy evaluation, shelter variant.
void weights_read_remaining();
// Every weight variable from the current options (pst_weight included).
void read_eval_weights();
// Every weight variable and the piece-square table from the current options: all
// a change of options needs before the next evaluation (a board's running sums
// then follow the new table through board_refresh_pst).
void weights_load();
// Rebuilds the piece-square table from "Piece Square Activity", "King Safety" and
// "Pawn Structure" (it reads them itself and sets pst_weight).
void pst_build();
