// Special endgame scaling: endgames in which the side that is ahead usually
// cannot win (a rook pawn with the wrong bishop, a pawn blocked by the enemy
// king, knight and rook pawn, and a list of small endgames against a pawn or
// with rook and pawn or bishop and pawn). A recognised endgame lowers the win
// scales the driver applies at the end; it never raises one. Runs on every
// evaluation before the lazy test.
#pragma once

#include "board/board.h"
#include "eval/material.h"
#include "eval/pawns.h"

// May lower win_scale[WHITE] and/or win_scale[BLACK]; nothing else changes.
void scale_special_endgames(const board_rec& board, const material_rec& material,
                            const pawn_rec& pawns, int win_scale[2]);
