#include "shell/go.h"

#include "book/book.h"
#include "core/options.h"
#include "core/records.h"
#include "core/services.h"
#include "search/pool.h"
#include "search/search.h"
#include "search/tt.h"
#include "search/values.h"
#include "shell/report.h"
#include "shell/uci.h"

#include <cstring>

namespace {

constexpr double MS_PER_SECOND = 1000.0;
constexpr double CLOCK_SHARE = 0.95;   // of the remaining time, less a second, is usable
constexpr double CLOCK_RESERVE = 1.0;  // seconds never planned
constexpr double PONDER_FACTOR = 1.25; // pondering saves time on average: plan a little more
constexpr double MAX_TIME_SHARE = 0.5; // of the whole remaining time at most, for one move
constexpr double MOVETIME_TARGET = 5.0;

const char* next_value(char** save) {
    const char* token = strtok_r(nullptr, " ", save);
    if (token == nullptr) fatal_error("parse_go(): missing argument\n");
    return token;
}

double next_seconds(char** save) { return text_to_int(next_value(save)) / MS_PER_SECOND; }

// The budget for a clock of time seconds with an increment and moves to go.
void set_clock_budget(double time, double inc, int moves_to_go) {
    double usable = CLOCK_SHARE * time - CLOCK_RESERVE;
    if (usable < 0.0) usable = 0.0;
    double total = usable + inc * (moves_to_go - 1);
    double share = total / moves_to_go;
    double factor = option_is_true("Ponder") ? PONDER_FACTOR : 1.0;
    double target = factor * share < usable ? factor * share : usable;
    double longest = target > MAX_TIME_SHARE * total ? target : MAX_TIME_SHARE * total;
    search_limits.time_limited = true;
    search_limits.target_time = target;
    search_limits.max_time = usable < longest ? usable : longest;
}

} // namespace

go_request parse_go_tokens(char* line) {
    go_request r = {-1.0, -1.0, -1.0, -1.0, -1.0, -1, -1, -1, -1, false, false};
    char* save = nullptr;
    strtok_r(line, " ", &save); // "go"
    for (const char* token; (token = strtok_r(nullptr, " ", &save)) != nullptr;) {
        if (strcmp(token, "binc") == 0) r.binc = next_seconds(&save);
        else if (strcmp(token, "btime") == 0) r.btime = next_seconds(&save);
        else if (strcmp(token, "depth") == 0) r.depth = text_to_int(next_value(&save));
        else if (strcmp(token, "infinite") == 0) r.infinite = true;
        else if (strcmp(token, "mate") == 0) r.mate = text_to_int(next_value(&save));
        else if (strcmp(token, "movestogo") == 0) r.movestogo = text_to_int(next_value(&save));
        else if (strcmp(token, "movetime") == 0) r.movetime = next_seconds(&save);
        else if (strcmp(token, "nodes") == 0) r.nodes = text_to_int64(next_value(&save));
        else if (strcmp(token, "ponder") == 0) r.ponder = true;
        else if (strcmp(token, "winc") == 0) r.winc = next_seconds(&save);
        else if (strcmp(token, "wtime") == 0) r.wtime = next_seconds(&save);
        // "searchmoves" and the moves after it are skipped like any unknown token:
        // the search always considers every legal move.
    }
    return r;
}

void set_search_limits(const go_request& request, int turn) {
    reset_search_state();
    int depth = request.depth;
    if (option_int("Search Depth") > 0) depth = option_int("Search Depth");
    if (depth >= 0) {
        search_limits.depth_capped = true;
        search_limits.depth_cap = depth;
    } else if (request.mate >= 0) {
        search_limits.depth_capped = true;
        // a mate distance beyond the last iteration caps nothing; doubling it must not overflow
        int mate = request.mate < MAX_DEPTH ? request.mate : MAX_DEPTH;
        search_limits.depth_cap = 2 * mate - 1;
    }
    double time = turn == BLACK ? request.btime : request.wtime;
    double inc = turn == BLACK ? request.binc : request.winc;
    int moves_to_go = request.movestogo;
    if (moves_to_go <= 0 || moves_to_go > DEFAULT_MOVES_TO_GO) moves_to_go = DEFAULT_MOVES_TO_GO;
    if (inc < 0.0) inc = 0.0;
    double movetime = request.movetime;
    if (option_int("Search Time") > 0) movetime = option_int("Search Time");
    if (movetime >= 0.0) {
        search_limits.time_limited = true;
        search_limits.target_time = MOVETIME_TARGET * movetime;
        search_limits.max_time = movetime;
    } else if (time >= 0.0) {
        set_clock_budget(time, inc, moves_to_go);
    }
    if (request.infinite || request.ponder) search_limits.unbounded = true;
    if (search_limits.time_limited && search_limits.max_time < SHORT_BUDGET)
        thread_slots[0].poll_countdown = thread_slots[0].poll_interval = SHORT_BUDGET_POLL_INTERVAL;
}

void parse_go(char* line) {
    go_request request = parse_go_tokens(line);
    set_search_limits(request, global_board.turn);
    searching = true;
    bestmove_pending = false;
    hold_bestmove = request.infinite || request.ponder;
    start_search();
    for (int t = 0; t < search_thread_count(); t++) refresh_thread_stats(t);
    searching = false;
    bestmove_pending = hold_bestmove;
    if (!bestmove_pending) report_bestmove();
}

void start_search() {
    report_lines_clear();
    search_limits.last_multipv = option_int_clamped("MultiPV", 1, MAX_PV_LINES) - 1;
    for (int t = 0; t < search_thread_count(); t++) thread_slots[t].pv_index = 0;
    if (option_is_true("OwnBook") && !search_limits.unbounded) {
        int move = book_pick(global_board);
        if (move != 0) {
            line_rec& line = best_lines[0][0];
            line.move = static_cast<uint16_t>(move);
            line.value = 1;
            line.kind = BOUND_EXACT;
            line.depth = 1;
            line.line[0] = static_cast<uint16_t>(move);
            line.line[1] = 0;
            publish_line(0);
            return;
        }
    }
    generate_legal(root_moves, global_board);
    if (root_moves.size < search_limits.last_multipv + 1)
        search_limits.last_multipv = root_moves.size > 0 ? root_moves.size - 1 : 0;
    if (root_moves.size <= 1) {
        search_limits.depth_capped = true;
        search_limits.depth_cap = SINGLE_MOVE_DEPTH;
    }
    tt_next_generation();
    resume_helpers();
    run_thread_search(0);
    stop_helpers_and_wait();
}

void reset_search_state() {
    search_limits.target_time = search_limits.max_time = 0.0;
    search_limits.unbounded = false;
    search_limits.depth_capped = false;
    search_limits.time_limited = false;
    search_limits.depth_cap = 0;
    int threads = option_int_clamped("Number of Threads", 1, MAX_THREADS);
    for (int t = 0; t < threads; t++) {
        thread_slot& slot = thread_slots[t];
        slot.last_report = 0.0;
        slot.stop_allowed = false;
        slot.stop = false;
        slot.done = false;
        slot.poll_countdown = slot.poll_interval = t == 0 ? POLL_INTERVAL : HELPER_POLL_INTERVAL;
        slot.seldepth = 0;
        slot.node_count.set(0);
        slot.elapsed.set(0.0);
        slot.speed.set(0.0);
        slot.cpu_load.set(0.0);
        thread_timer_reset(t);
        root_infos[t] = root_info{};
        // Every line, not only the one at pv_index: a search that finds no move
        // (no legal move at the root) must not report an earlier search's line.
        for (line_rec& line : best_lines[t]) {
            line.move = 0;
            line.value = 0;
            line.kind = 0;
            line.depth = 0;
            line.line[0] = 0;
        }
    }
}
