// King safety: the pawn shelter in front of a king, enemy pawns storming its
// files and enemy pieces that reach its neighbourhood. Only for a king whose
// opponent still has a queen and another piece; opening value only, weighted by
// king_safety_weight. With shelter_variant on, a king behind an intact castled
// formation pays no shelter penalty. One of the expensive terms the lazy exit skips.
#pragma once

#include "board/board.h"
#include "eval/material.h"

// Share out of 256 of the attackers' weight that counts, by number of attackers.
constexpr int ATTACK_COUNT_SIZE = 16;
constexpr int ATTACK_SCALE_ONE = 256;
extern const int attack_count_scale[ATTACK_COUNT_SIZE];

// Makes the shelter caches of threads 0 .. threads - 1 where they do not exist
// yet; false when memory is refused (what was made stays). No search runs.
bool shelter_caches_make(int threads);
// Adds White's minus Black's king safety to the opening accumulator only, with
// the shelter cache of the search thread (which must exist).
void score_king_safety(const board_rec& board, const material_rec& material, int& opening,
                       int thread);
