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
#include "shell/go.h"
#include "shell/uci.h"

#include <cstdlib>

// The banner names the thread limit.
static_assert(MAX_THREADS == 16);

int main() {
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
    bitbases_reload();
    initialised = searching = hold_bestmove = bestmove_pending = false;
    reset_search_state();
    board_from_fen(global_board, startpos_fen);
    for (;;) command_step();
}
