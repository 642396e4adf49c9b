#include "shell/bench.h"

#include "board/fen.h"
#include "board/move.h"
#include "core/options.h"
#include "core/services.h"
#include "platform/platform.h"
#include "search/pool.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"
#include "shell/go.h"
#include "shell/poll.h"
#include "shell/report.h"
#include "shell/uci.h"

#include <cinttypes>
#include <cstdio>

// Editing an entry can change the node total. The array size is fixed, so too few entries would
// still compile and leave null pointers for the loop to pass to board_from_fen.
const char* const bench_positions[BENCH_POSITION_COUNT] = {
    // openings
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkbnr/pp2pppp/3p4/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 1 7",
    // middlegames
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB1QBPPP/2R2RK1 w - - 0 12",
    "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/2KR3R w - - 0 11",
    "3r1rk1/p4ppp/1qp1b3/4p3/4P3/1PN1Q2P/1PP3P1/3R1RK1 b - - 0 20",
    "r3r1k1/ppq2ppp/2p5/4Pb2/2P5/2B4P/PP3PP1/R2QR1K1 w - - 0 18",
    "5rk1/1b3p1p/pp3p2/3n1N2/1P6/P1qB1PP1/3Q3P/4R1K1 w - - 0 1",
    "4r1k1/pp3ppp/8/3q4/8/1P3Q2/P4PPP/4R1K1 w - - 0 1",
    // checks
    "r1bqk2r/pppp1Bpp/2n2n2/2b1p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 0 4",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "1r2k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1",
    // endgames
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/8/1k6/8/8/8/6KP/8 w - - 0 1",
    "8/5pk1/6p1/8/8/6P1/5PK1/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",
    "8/8/8/8/4k3/8/3q4/K7 b - - 0 1",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
    "2r3k1/5ppp/8/8/8/8/5PPP/1R4K1 w - - 0 1",
    "8/8/4k3/3n4/8/3B4/3K4/8 w - - 0 1",
    // promotions
    "8/1P6/8/8/8/8/6k1/K7 w - - 0 1",
    "3k4/1P6/8/8/8/8/6p1/K7 w - - 0 1",
    "8/P7/8/8/8/8/7p/k6K w - - 0 1",
    // no legal move: checkmated, stalemated
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
};

namespace {

// The longest command, "go depth -2147483648", takes 20 characters and a terminator, so it fits
// uncut.
constexpr int GO_LINE_SIZE = 32;

} // namespace

bench_result bench_run(int depth, int threads) {
    char number[16];
    snprintf(number, sizeof number, "%d", threads);
    option_set(OPT_HASH, "16");
    option_set(OPT_OWN_BOOK, "false");
    option_set(OPT_THREADS, number);
    poll_reads_input = false;
    tt_setup();
    reset_search_state();
    deferred_init();

    int64_t total_nodes = 0;
    double start = real_seconds();
    for (int i = 0; i < BENCH_POSITION_COUNT; i++) {
        board_from_fen(global_board, bench_positions[i]);
        tt_wipe();
        char go[GO_LINE_SIZE];
        snprintf(go, sizeof go, "go depth %d", depth);
        platform_mute_output(true);
        parse_go(go);
        platform_mute_output(false);
        int64_t nodes = total_node_count();
        total_nodes += nodes;
        char move[MOVE_TEXT_SIZE] = "0000";
        const line_rec& best = search_threads[0]->lines[0];
        if (best.move != 0) move_text(best.move, move, sizeof move);
        send_line("%2d %-6s %12" PRId64 "  %s", i + 1, move, nodes, bench_positions[i]);
    }
    double seconds = real_seconds() - start;
    double nps = seconds > 0.0 ? static_cast<double>(total_nodes) / seconds : 0.0;
    return {total_nodes, static_cast<int64_t>(nps + 0.5)};
}
