#include "shell/go.h"

#include "board/perft.h"
#include "board/values.h"
#include "book/book.h"
#include "core/options.h"
#include "core/services.h"
#include "search/clock.h"
#include "search/pool.h"
#include "search/strength.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"
#include "shell/report.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

bool searching = false;
bool hold_bestmove = false;
bool bestmove_pending = false;

namespace {

const char* next_value(char** save) {
    const char* token = strtok_r(nullptr, " ", save);
    if (token == nullptr) fatal_error("parse_go(): missing argument\n");
    return token;
}

// A time that is given is a time, however small: some interfaces send a
// negative clock when it is overdrawn, and it must not read as "not given" (-1).
double next_seconds(char** save) {
    int ms = text_to_int(next_value(save));
    return (ms > 0 ? ms : 0) / static_cast<double>(MS_PER_SECOND);
}

// These words end a "searchmoves" list: in "searchmoves e2e4 d2d4 depth 6" it stops at "depth". A
// keyword missing here would be taken for a move.
const char* const go_keywords[] = {"binc",        "btime",    "depth", "infinite", "mate",
                                   "movestogo",   "movetime", "nodes", "perft",    "ponder",
                                   "searchmoves", "winc",     "wtime"};

bool is_go_keyword(const char* token) {
    for (const char* keyword : go_keywords)
        if (strcmp(token, keyword) == 0) return true;
    return false;
}

// The legal root moves a search may play; empty for every legal move.
move_list search_moves;

} // namespace

go_request parse_go_tokens(char* line) {
    go_request r = go_request_empty();
    char* save = nullptr;
    strtok_r(line, " ", &save); // "go"
    const char* token = strtok_r(nullptr, " ", &save);
    while (token != nullptr) {
        if (strcmp(token, "searchmoves") == 0) {
            // Its moves run to the next keyword, which is then read as usual.
            while ((token = strtok_r(nullptr, " ", &save)) != nullptr && !is_go_keyword(token)) {
                if (strlen(token) < MOVE_TEXT_SIZE && r.searchmove_count < MAX_MOVES)
                    strcpy(r.searchmoves[r.searchmove_count++], token);
            }
            continue;
        }
        if (strcmp(token, "binc") == 0)
            r.binc = next_seconds(&save);
        else if (strcmp(token, "btime") == 0)
            r.btime = next_seconds(&save);
        else if (strcmp(token, "depth") == 0)
            r.depth = std::max(text_to_int(next_value(&save)), 0);
        else if (strcmp(token, "infinite") == 0)
            r.infinite = true;
        else if (strcmp(token, "mate") == 0)
            r.mate = std::max(text_to_int(next_value(&save)), 0);
        else if (strcmp(token, "movestogo") == 0)
            r.movestogo = text_to_int(next_value(&save));
        else if (strcmp(token, "movetime") == 0)
            r.movetime = next_seconds(&save);
        else if (strcmp(token, "nodes") == 0)
            r.nodes = std::max<int64_t>(text_to_int64(next_value(&save)), 0);
        else if (strcmp(token, "perft") == 0)
            r.perft = std::max(text_to_int(next_value(&save)), 0);
        else if (strcmp(token, "ponder") == 0)
            r.ponder = true;
        else if (strcmp(token, "winc") == 0)
            r.winc = next_seconds(&save);
        else if (strcmp(token, "wtime") == 0)
            r.wtime = next_seconds(&save);
        token = strtok_r(nullptr, " ", &save);
    }
    return r;
}

void set_search_moves(const go_request& request, board_rec& board) {
    move_list legal;
    generate_legal(legal, board);
    search_moves.size = 0;
    for (int i = 0; i < request.searchmove_count; i++) {
        int length = 0;
        const char* text = request.searchmoves[i];
        int move = move_from_text(board, text, &length);
        if (move == MOVE_NONE || text[length] != '\0' || move_list_contains(search_moves, move))
            continue;
        if (move_list_contains(legal, move))
            search_moves.move[search_moves.size++] = static_cast<move_t>(move);
    }
}

namespace {

// Leaves counted between two polls of "go perft": a few milliseconds, and still
// well under a second in a sanitizer build on a loaded machine (2^20 leaves took
// five seconds there). A poll costs about a microsecond.
constexpr uint64_t PERFT_POLL_LEAVES = uint64_t{1} << 16;

// The poll of "go perft": thread 0's input poll of a search, so the commands
// waiting run as they do then ("stop" sets thread 0's stop flag); true once the
// count must end. Thread 0's clock stands still (go_perft resets its record),
// so the poll sends no statistics.
bool perft_poll() {
    search_thread& main_thread = *search_threads[0];
    search_hooks.poll_input(main_thread);
    return main_thread.slot.stop;
}

} // namespace

void go_perft(int depth) {
    perft_move moves[MAX_MOVES];
    search_threads_reset(options.threads);
    perft_progress progress = perft_divide_polled(
        global_board, std::clamp(depth, 1, PERFT_MAX_DEPTH), moves, perft_poll, PERFT_POLL_LEAVES);
    for (int i = 0; i < progress.finished; i++) {
        char text[MOVE_TEXT_SIZE];
        move_text(moves[i].move, text, sizeof text);
        send_line("%s: %" PRIu64, text, moves[i].leaves);
    }
    write_raw("\n");
    send_line("Nodes searched: %" PRIu64 "%s", progress.leaves,
              progress.stopped ? " (stopped)" : "");
}

void parse_go(char* line) {
    go_request request = parse_go_tokens(line);
    if (request.perft >= 0) {
        searching = true; // commands during the count are read as during a search
        go_perft(request.perft);
        searching = false;
        return;
    }
    search_threads_reset(options.threads);
    clock_plan(request, global_board.turn);
    set_search_moves(request, global_board);
    searching = true;
    bestmove_pending = false;
    hold_bestmove = request.infinite || request.ponder;
    start_search();
    for (int t = 0; t < search_thread_count(); t++) refresh_thread_stats(*search_threads[t]);
    searching = false;
    bestmove_pending = hold_bestmove;
    if (!bestmove_pending) report_bestmove();
}

void start_search() {
    report_lines_clear();
    for (int t = 0; t < search_thread_count(); t++) search_threads[t]->slot.pv_index = 0;
    // The book's records are standard chess: no book in Chess960.
    bool chess960 = options.chess960 || global_board.chess960;
    if (options.own_book && !chess960 && !search_limits.unbounded) {
        int move = book_pick(global_board);
        if (move != 0 && (search_moves.size == 0 || move_list_contains(search_moves, move))) {
            search_thread& main_thread = *search_threads[0];
            line_rec& line = main_thread.lines[0];
            line.move = static_cast<uint16_t>(move);
            line.value = line.tie_value = 1;
            line.bound = BOUND_EXACT;
            line.depth = 1;
            line.line[0] = static_cast<uint16_t>(move);
            line.line[1] = 0;
            publish_line(main_thread);
            report_cut_lines(); // with several lines, the one line of depth 1 is all there is
            return;
        }
    }
    search_run(search_moves);
    if (root_moves.size == 0) report_no_legal_move(global_board);
    report_cut_lines();
}

void reset_search_state() {
    clock_reset();
    // Every record the count names that exists, whether its thread runs yet or not.
    search_threads_reset(options.threads);
}
