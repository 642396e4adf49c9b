// Piece activity: mobility of knights, bishops and rooks, knight outposts, rook
// files and the seventh rank, the queen's closeness to the enemy king, and a
// bonus for pieces that have crossed into the enemy half. Weighted by
// piece_activity_weight. One of the expensive terms the lazy exit skips.
#pragma once

#include "board/board.h"
#include "eval/material.h"
#include "eval/pawns.h"

// Adds White's minus Black's piece activity to both accumulators.
void score_pieces(const board_rec& board, const material_rec& material, const pawn_rec& pawns,
                  int& opening, int& endgame);
