// libFuzzer target: the "position" command's move list. The first byte picks a
// start position and whether it is played as Chess960, the rest is the text
// after "moves ". Whatever the text, the global board must stay consistent and
// its history within bounds.
#include "fuzz_support.h"

#include "board/fen.h"
#include "core/options.h"
#include "search/search.h"
#include "shell/uci.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const start_fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/P6k/8/8/8/8/6Kp/8 w - - 99 80",
    "rk2r3/pppb1ppp/2nqpn2/3p4/3P4/2NQPN2/PPPB1PPP/RK2R3 w EAea - 0 1",
};
constexpr size_t start_count = sizeof start_fens / sizeof start_fens[0];

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_engine_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string line = "position fen ";
    line += start_fens[data[0] % start_count];
    option_set(OPT_UCI_CHESS960, (data[0] / start_count) % 2 ? "true" : "false");
    line += " moves ";
    line.append(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        position_command(line.data());
    } catch (const fuzz_fatal& fatal) {
        fprintf(stderr, "unexpected fatal message: %s", fatal.message.c_str());
        abort();
    }
    if (global_board.history_size >= HISTORY_TRIM_AT) {
        fprintf(stderr, "history not trimmed: %d\n", global_board.history_size);
        abort();
    }
    fuzz_check_moves(global_board);
    return 0;
}
