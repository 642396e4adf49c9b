// ostra-tool: the developer's tool (perft, keys, evaluation breakdown, bench).
#include "board/board.h"
#include "search/bench.h"
#include "shell/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage() {
    fprintf(stderr, "usage: ostra-tool COMMAND ...\n");
    return 2;
}

// bench [DEPTH [THREADS]]
int bench_command(int argc, char** argv) {
    int depth = argc > 2 ? atoi(argv[2]) : BENCH_DEFAULT_DEPTH;
    int threads = argc > 3 ? atoi(argv[3]) : 1;
    if (depth < 1 || threads < 1) return usage();
    return bench_run(depth, threads);
}

} // namespace

int main(int argc, char** argv) {
    options_reset();
    static_tables_build();
    if (argc < 2) return usage();
    if (strcmp(argv[1], "bench") == 0) return bench_command(argc, argv);
    return usage();
}
