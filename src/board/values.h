// The value scale shared by the evaluation, the bitbases, the searches, the
// transposition table and the reporting: centipawns from the side to move's
// point of view. A mate delivered at height h (plies from the root) is worth
// MATE_VALUE - h, so every mate lies beyond MATE_FLOOR (no line is longer than
// MAX_HEIGHT plies); values beyond WON_FLOOR are bitbase results or overwhelming
// material. Search windows never leave -SCORE_LIMIT..SCORE_LIMIT; SCORE_UNSET
// marks "no value yet".
#pragma once

#include "board/board.h"

constexpr int SCORE_LIMIT = 30000;
constexpr int SCORE_UNSET = -32767;
constexpr int MATE_VALUE = 30000;
constexpr int WON_FLOOR = 3000;
constexpr int DRAW_VALUE = 0;

// Bounds of a value: bit 0 the true value is at most it, bit 1 at least it.
constexpr int BOUND_UPPER = 1;
constexpr int BOUND_LOWER = 2;
constexpr int BOUND_EXACT = 3;

constexpr int MAX_HEIGHT = MAX_PLY - 1; // nothing is searched beyond this height
constexpr int MAX_DEPTH = 63;           // last iteration of the driver
constexpr int MATE_FLOOR = MATE_VALUE - MAX_HEIGHT - 1;
static_assert(MAX_HEIGHT == 255 && MATE_FLOOR == 29744,
              "the stored values depend on these figures");
static_assert(WON_FLOOR < MATE_FLOOR && MATE_VALUE <= SCORE_LIMIT && SCORE_UNSET < -SCORE_LIMIT);

// Mate distance in moves of a value (positive: the side to move mates), 0 for
// a value that is no mate.
inline int mate_distance(int value) {
    if (value < -MATE_FLOOR) return -((value + MATE_VALUE) / 2);
    if (value > MATE_FLOOR) return (MATE_VALUE + 1 - value) / 2;
    return 0;
}
