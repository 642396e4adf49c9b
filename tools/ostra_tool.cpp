// ostra-tool: the developer's tool (perft, keys, evaluation breakdown, bench).
#include "board/board.h"
#include "shell/options.h"

#include <cstdio>
#include <cstring>

namespace {

int usage() {
    fprintf(stderr, "usage: ostra-tool COMMAND ...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    options_reset();
    static_tables_build();
    if (argc < 2) return usage();
    return usage();
}
