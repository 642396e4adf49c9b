// The bench: a fixed list of varied positions (openings, middlegames, endgames,
// checks, promotions, a mated and a stalemated root), each searched to a fixed
// depth with a fresh 16 MB table. With one thread the total node count is the
// search's signature: it changes only when the search or the evaluation changes.
// Run by ostra-tool and by the engine itself ("ostra bench"), after the static
// tables are built; each prints the totals in its own form.
#pragma once

#include <cstdint>

constexpr int BENCH_DEFAULT_DEPTH = 11;
constexpr int BENCH_POSITION_COUNT = 34;

extern const char* const bench_positions[BENCH_POSITION_COUNT];

struct bench_result {
    int64_t nodes; // all positions together
    int64_t nps;   // nodes per second of the whole run
};

// Searches every position to depth with the given threads and prints one line
// per position (number, best move, nodes, FEN).
bench_result bench_run(int depth, int threads);
