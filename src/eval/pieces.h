// Piece activity: mobility of knights, bishops and rooks, knight outposts, rook
// files and the seventh rank, the queen's closeness to the enemy king, and a
// bonus for pieces that have crossed into the enemy half. Weighted by
// piece_activity_weight. One of the expensive terms the lazy exit skips.
//
// Mobility counts square sets (board/bitboard.h): the squares a piece reaches
// that are empty or hold an enemy man.
#pragma once

#include "board/board.h"
#include "eval/material.h"
#include "eval/pawns.h"

#include <array>

// Per colour and 64-index: the value of a knight there defended by a pawn.
extern const std::array<std::array<int, PLAYING_SQUARES>, 2> outpost_value;
// By the number of a side's pieces in the enemy half.
constexpr int INVASION_SIZE = 16;
extern const int invasion_scale[INVASION_SIZE];

// Adds White's minus Black's piece activity to both accumulators.
void score_pieces(const board_rec& board, const material_rec& material, const pawn_rec& pawns,
                  int& opening, int& endgame);
