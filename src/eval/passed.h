// Passed pawns and fixed patterns. score_patterns is a cheap list of trapped or
// blocked bishops and rooks shut in by their own king, added before the lazy
// test. score_passed_pawns scores each passer found by the pawn table by its
// rank, the safety of its advance and the kings' distances to its path, and
// whether a bare king can still catch it; weighted by passed_pawn_weight and
// skipped by the lazy exit.
#pragma once

#include "board/board.h"
#include "eval/pawns.h"

// Adds the values of the fixed patterns that stand on the board.
void score_patterns(const board_rec& board, int& opening, int& endgame);
// Adds White's minus Black's passed-pawn scores to both accumulators.
void score_passed_pawns(const board_rec& board, const pawn_rec& pawns, int& opening, int& endgame);
