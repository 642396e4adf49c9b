// Piece activity: mobility of knights, bishops and rooks, knight outposts, rook
// files and the seventh rank, the queen's closeness to the enemy king, and a
// bonus for pieces that have crossed into the enemy half. Weighted by
// piece_activity_weight. One of the expensive terms the lazy exit skips.
//
// Mobility walks the board's cells: the off-board border stops every ray, and
// mobility_credit turns "empty or enemy" into one lookup per square.
#pragma once

#include "board/board.h"
#include "eval/material.h"
#include "eval/pawns.h"

#include <array>

// Per colour and piece code: 1 when a square holding that code counts toward the
// colour's mobility (empty, or an enemy man), else 0 (own men, the border).
extern const std::array<std::array<int, BOARD_CELLS>, 2> mobility_credit;
// Per colour and 64-index: the value of a knight there defended by a pawn.
extern const std::array<std::array<int, PLAYING_SQUARES>, 2> outpost_value;
// By the number of a side's pieces in the enemy half.
constexpr int INVASION_SIZE = 16;
extern const int invasion_scale[INVASION_SIZE];

// Adds White's minus Black's piece activity to both accumulators.
void score_pieces(const board_rec& board, const material_rec& material, const pawn_rec& pawns,
                  int& opening, int& endgame);
