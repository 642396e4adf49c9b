// Playing strength set in Elo: "UCI_LimitStrength" and "UCI_Elo".
//
// A limited search weakens the engine in two ways, both set by the Elo asked
// for. It searches fewer nodes: a budget per move that grows with the Elo, by
// a factor of about 1.6 to 2.5 every 100 Elo. And it does not always
// play its best line: it searches STRENGTH_LINES lines (or the "MultiPV" shown,
// if more) and plays one of those that are at most `margin` below the best, the
// best most often, each with a weight that falls by a factor e every `spread`
// centipawns below the best. Every move it plays is one its search found good;
// it never plays an unsearched move, and a mate it sees it plays. The search
// runs on one thread whatever "Threads" says, and the clock still
// rules: the search ends at whichever comes first, the budget or the clock.
// The budget binds a ponder search too (search/clock.h), so that pondering
// does not lift the level. At the top of the scale (STRENGTH_ELO_MAX) it is
// the full-strength search.
//
// The choice draws from a generator of its own (the book keeps its own),
// seeded at start-up from the clocks, and by tests with strength_seed.
//
// strength_load runs at every "go" on the main thread, while no search runs;
// the record then holds for that search and its best move.
#pragma once

#include "search/thread.h"

#include <cstdint>

constexpr int STRENGTH_LINES = 4;

struct strength_rec {
    bool limited;        // "UCI_LimitStrength" and an Elo below the top of the scale
    int elo;             // "UCI_Elo", within its range
    int64_t node_budget; // nodes per move
    int margin;          // centipawns below the best line that may still be played
    int spread;          // centipawns per factor e of the choice's weights
};

// The settings of the current search.
extern strength_rec strength;

// The settings for an Elo (clamped to the option's range); not limited at the
// top of the scale.
strength_rec strength_for_elo(int elo);
// strength from "UCI_LimitStrength" and "UCI_Elo".
void strength_load();
// Restarts the choice's generator from seed (tests), or from the clocks (start-up).
void strength_seed(uint64_t seed);
void strength_seed_from_clocks();
// The index of the line to play among lines[0 .. count - 1], the lines of one
// limited search: one whose depth is at least the first line's less one, whose
// move no line before it has, and whose value is at most s.margin below the
// best of those, drawn by weight. 0 when there is nothing to choose.
int strength_choose(const line_rec* lines, int count, const strength_rec& s);
