// Start-up: everything that does not depend on options, then the command loop for good.
#include "board/board.h"
#include "board/fen.h"
#include "book/book.h"
#include "core/options.h"
#include "core/services.h"
#include "egbb/egbb.h"
#include "platform/platform.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/tt.h"
#include "shell/bench.h"
#include "shell/go.h"
#include "shell/uci.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

// The banner names the thread limit.
static_assert(NUMBER_OF_THREADS_MAX == 16);

namespace {

// "ostra bench [DEPTH]": the bench of ostra-tool (DEPTH 0 or none: the default),
// ending with "N nodes" and "N nps" as testing frameworks read them. Standard
// input is not read.
int bench_command(int argc, char** argv) {
    int depth = argc > 2 ? text_to_int(argv[2]) : 0;
    if (depth == 0) depth = BENCH_DEFAULT_DEPTH;
    if (depth < 1) {
        const char* usage = "usage: ostra bench [DEPTH]\n";
        platform_write_err(usage, strlen(usage));
        return 2;
    }
    bench_result result = bench_run(depth, 1);
    send_line("%" PRId64 " nodes", result.nodes);
    send_line("%" PRId64 " nps", result.nps);
    return 0;
}

} // namespace

// Arguments other than "bench" are ignored: launchers add their own.
int main(int argc, char** argv) {
    platform_setup();
    srand(static_cast<unsigned>(platform_calendar_seconds()));
    strength_seed_from_clocks();
    write_raw(ENGINE_NAME ", a UCI chess engine by the Ostra developers\n");
    write_raw("Search and evaluation settings tuned by the Ostra test team\n");
    write_raw("With multi-cpu option up to 16 processors\n");
    options_reset();
    static_tables_build();
    tt_setup();
    book_setup();
    // Before any book or bitbase is loaded: the count is the signature whatever
    // lies beside the engine.
    if (argc > 1 && strcmp(argv[1], "bench") == 0) platform_exit(bench_command(argc, argv));
    bitbases_reload();
    initialised = searching = hold_bestmove = bestmove_pending = false;
    reset_search_state();
    board_from_fen(global_board, startpos_fen);
    for (;;) command_step();
}
