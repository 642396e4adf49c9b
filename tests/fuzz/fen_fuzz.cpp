// libFuzzer target: arbitrary text as a FEN, read as standard chess and as
// Chess960. The reader must either reject it with its own message or produce a
// consistent position whose moves all make and unmake cleanly.
#include "fuzz_support.h"

#include "board/fen.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
board_rec board;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_engine_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string fen(reinterpret_cast<const char*>(data), size);
    for (bool chess960 : {false, true}) {
        try {
            board_from_fen(board, fen.c_str(), chess960);
        } catch (const fuzz_fatal& fatal) {
            if (!fuzz_expected_fatal(fatal.message)) {
                fprintf(stderr, "unexpected fatal message: %s", fatal.message.c_str());
                abort();
            }
            continue;
        }
        fuzz_check_moves(board);
    }
    return 0;
}
