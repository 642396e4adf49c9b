// ostra-tool: the developer's tool.
//
//   ostra-tool perft FEN DEPTH [--divide] [--chess960]
//   ostra-tool perft --suite FILE [--max-nodes N] [--chess960]
//   ostra-tool key FEN | "startpos [moves ...]" | "fen FEN [moves ...]" [--chess960]
//   ostra-tool eval FEN
//   ostra-tool bench [DEPTH [THREADS]]   (DEPTH 0: the default depth)
//   ostra-tool analyse IN.pgn [--out OUT.pgn] [--html REPORT.html] [limit] [--jobs J] ...
//   ostra-tool epd FILE [limit] [--jobs J] ...   (analyse/analyse.h)
//
// Results go to standard output in fixed formats that scripts read; times and
// speeds go to standard error. Positions are set up by the engine's own FEN
// reader and "position" command.
#include "analyse/analyse.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "core/options.h"
#include "core/services.h"
#include "eval/eval.h"
#include "eval/weights.h"
#include "platform/platform.h"
#include "search/search.h"
#include "shell/bench.h"
#include "shell/uci.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr long long DEFAULT_MAX_NODES = 20000000;

int usage() {
    fprintf(stderr, "usage: ostra-tool perft FEN DEPTH [--divide] [--chess960]\n"
                    "       ostra-tool bench [DEPTH [THREADS]]\n"
                    "       ostra-tool perft --suite FILE [--max-nodes N] [--chess960]\n"
                    "       ostra-tool key FEN|\"startpos [moves ...]\"|\"fen FEN [moves ...]\" "
                    "[--chess960]\n"
                    "       ostra-tool eval FEN\n"
                    "       ostra-tool analyse IN.pgn [--out OUT.pgn] [--html REPORT.html]\n"
                    "                  [--movetime MS | --nodes N | --depth D] [--jobs J]\n"
                    "                  [--threads T] [--shard K/N] [--engine PATH]\n"
                    "       ostra-tool epd FILE [--movetime MS | --nodes N | --depth D]\n"
                    "                  [--jobs J] [--threads T] [--engine PATH]\n");
    return 2;
}

uint64_t nodes_per_second(uint64_t nodes, uint64_t ms) {
    return ms == 0 ? nodes * MS_PER_SECOND : nodes * MS_PER_SECOND / ms;
}

void print_speed(uint64_t nodes, uint64_t ms) {
    fprintf(stderr, "time_ms %" PRIu64 " nps %" PRIu64 "\n", ms, nodes_per_second(nodes, ms));
}

int perft_one(const char* fen, int depth, bool divide, bool chess960) {
    board_rec& board = global_board;
    board_from_fen(board, fen, chess960);
    uint64_t start = platform_now_ms();
    uint64_t nodes = 0;
    if (divide && depth >= 1) {
        perft_move moves[MAX_MOVES];
        int count = perft_divide(board, depth, moves);
        for (int i = 0; i < count; i++) {
            char text[MOVE_TEXT_SIZE];
            move_text(moves[i].move, text, sizeof text);
            printf("%s %" PRIu64 "\n", text, moves[i].leaves);
            nodes += moves[i].leaves;
        }
    } else {
        nodes = perft(board, depth);
    }
    printf("nodes %" PRIu64 "\n", nodes);
    print_speed(nodes, platform_now_ms() - start);
    return 0;
}

// One suite line "FEN;D1 n;D2 n;...": every depth whose count is at most
// max_nodes. False on any mismatch.
bool suite_line(const std::string& line, int number, long long max_nodes, bool chess960,
                uint64_t& nodes, uint64_t& ms) {
    size_t cut = line.find(';');
    std::string fen = line.substr(0, cut);
    board_from_fen(global_board, fen.c_str(), chess960);
    bool ok = true;
    while (cut != std::string::npos) {
        size_t next = line.find(';', cut + 1);
        std::string field = line.substr(cut + 1, next == std::string::npos ? next : next - cut - 1);
        cut = next;
        int depth = 0;
        unsigned long long expected = 0;
        if (sscanf(field.c_str(), " D%d %llu", &depth, &expected) != 2) continue;
        if (static_cast<long long>(expected) > max_nodes) continue;
        uint64_t start = platform_now_ms();
        uint64_t found = perft(global_board, depth);
        ms += platform_now_ms() - start;
        nodes += found;
        bool match = found == expected;
        ok = ok && match;
        printf("position %d depth %d expected %llu found %" PRIu64 " %s\n", number, depth, expected,
               found, match ? "ok" : "FAILED");
        fflush(stdout);
    }
    return ok;
}

int perft_suite(const char* path, long long max_nodes, bool chess960) {
    FILE* file = fopen(path, "r");
    if (file == nullptr) {
        fprintf(stderr, "ostra-tool: cannot open %s\n", path);
        return 2;
    }
    bool ok = true;
    uint64_t nodes = 0, ms = 0;
    int number = 0;
    char buffer[LINE_BUFFER_SIZE];
    while (fgets(buffer, sizeof buffer, file) != nullptr) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        ok = suite_line(line, ++number, max_nodes, chess960, nodes, ms) && ok;
    }
    fclose(file);
    printf("nps %" PRIu64 "\n", nodes_per_second(nodes, ms));
    printf("suite %s\n", ok ? "ok" : "FAILED");
    print_speed(nodes, ms);
    return ok ? 0 : 1;
}

// perft FEN DEPTH or perft --suite FILE, then the flags in any order.
int perft_command(int argc, char** argv) {
    if (argc < 4) return usage();
    bool suite = strcmp(argv[2], "--suite") == 0, divide = false, chess960 = false;
    long long max_nodes = DEFAULT_MAX_NODES;
    for (int i = 4; i < argc; i++) {
        if (strcmp(argv[i], "--chess960") == 0)
            chess960 = true;
        else if (!suite && strcmp(argv[i], "--divide") == 0)
            divide = true;
        else if (suite && strcmp(argv[i], "--max-nodes") == 0 && i + 1 < argc)
            max_nodes = text_to_int64(argv[++i]);
        else
            return usage();
    }
    if (suite) return perft_suite(argv[3], max_nodes, chess960);
    return perft_one(argv[2], text_to_int(argv[3]), divide, chess960);
}

// key TEXT [--chess960]: with the flag, as "position" reads it with UCI_Chess960 on.
int key_command(int argc, char** argv) {
    bool chess960 = argc == 4 && strcmp(argv[3], "--chess960") == 0;
    if (argc != 3 && !chess960) return usage();
    if (chess960) option_set(OPT_UCI_CHESS960, "true");
    const char* text = argv[2];
    if (strncmp(text, "startpos", strlen("startpos")) == 0 || strncmp(text, "fen ", 4) == 0) {
        std::string line = std::string("position ") + text;
        position_command(line.data());
    } else {
        board_from_fen(global_board, text, chess960);
    }
    printf("key %016" PRIx64 "\n", global_board.key);
    printf("pawn_key %016" PRIx64 "\n", global_board.pawn_key);
    printf("material_key %016" PRIx64 "\n", global_board.material_key);
    return 0;
}

// eval FEN: the trace of the evaluation (eval/eval.h), as the engine's "eval" prints it.
int eval_command(int argc, char** argv) {
    if (argc < 3) return usage();
    std::string fen = argv[2];
    for (int i = 3; i < argc; i++) fen += std::string(" ") + argv[i];
    if (!eval_thread_tables_make(1))
        fatal_error("my_malloc(): malloc(): %s\n", platform_error_text());
    board_from_fen(global_board, fen.c_str());
    eval_trace_send(global_board, 0);
    return 0;
}

// bench [DEPTH [THREADS]]
int bench_command(int argc, char** argv) {
    int depth = argc > 2 ? atoi(argv[2]) : 0;
    if (depth == 0) depth = BENCH_DEFAULT_DEPTH; // 0: the default, so a thread count can follow
    int threads = argc > 3 ? atoi(argv[3]) : 1;
    if (depth < 1 || threads < 1) return usage();
    bench_result result = bench_run(depth, threads);
    send_line("nodes %" PRId64, result.nodes);
    send_line("nps %" PRId64, result.nps);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    platform_stdio_binary();
    options_reset();
    static_tables_build();
    weights_load();
    if (argc < 2) return usage();
    if (strcmp(argv[1], "perft") == 0) return perft_command(argc, argv);
    if (strcmp(argv[1], "key") == 0) return key_command(argc, argv);
    if (strcmp(argv[1], "eval") == 0) return eval_command(argc, argv);
    if (strcmp(argv[1], "bench") == 0) return bench_command(argc, argv);
    if (strcmp(argv[1], "analyse") == 0) return analyse_command(argc, argv);
    if (strcmp(argv[1], "epd") == 0) return epd_command(argc, argv);
    return usage();
}
