// The bench: a fixed list of varied positions (openings, middlegames, endgames,
// checks, promotions, a mated and a stalemated root), each searched to a fixed
// depth with a fresh 16 MB table. With one thread the total node count is the
// search's signature: it changes only when the search or the evaluation changes.
// Called by ostra-tool after the static tables are built.
#pragma once

constexpr int BENCH_DEFAULT_DEPTH = 11;
constexpr int BENCH_POSITION_COUNT = 34;

extern const char* const bench_positions[BENCH_POSITION_COUNT];

// Searches every position to depth with the given threads; prints one line per
// position, then "nodes N" and "nps X". Returns the process exit status.
int bench_run(int depth, int threads);
