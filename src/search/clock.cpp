#include "search/clock.h"

#include "board/values.h"
#include "core/options.h"
#include "search/pool.h"
#include "search/strength.h"

#include <algorithm>

search_limits_rec search_limits;
clock_flags_rec clock_flags;

namespace {

constexpr double CLOCK_SHARE = 0.95; // of the remaining time, less the reserve, is usable
// The reserve never planned: a second, and half the clock when the clock is
// under SHORT_CLOCK (where the two agree). A reserve of a second left nothing
// to plan below about a second on the clock, increment or not. Half the clock
// is never less than RESERVE_FLOOR: at 1+0.01 a few moves that each took their
// longest time left 24 ms on the clock, too little for the lag of a loaded
// machine; under the floor the engine answers after its first iteration and
// the increments refill the clock.
constexpr double CLOCK_RESERVE = 1.0; // seconds
constexpr double SHORT_CLOCK = 2.0;   // seconds
constexpr double SHORT_CLOCK_RESERVE_SHARE = 0.5;
constexpr double RESERVE_FLOOR = 0.05; // seconds
constexpr double PONDER_FACTOR = 1.25; // pondering saves time on average: plan a little more
constexpr double MAX_TIME_SHARE = 0.5; // of the whole remaining time at most, for one move
constexpr double MOVETIME_TARGET = 5.0;
constexpr double EASY_MOVE_SHARE = 0.2;
constexpr double STEADY_SHARE = 0.6;

// The budget for a clock of time seconds with an increment and moves to go.
void set_clock_budget(double time, double inc, int moves_to_go) {
    double reserve = CLOCK_RESERVE;
    if (time < SHORT_CLOCK) reserve = std::max(SHORT_CLOCK_RESERVE_SHARE * time, RESERVE_FLOOR);
    double usable = CLOCK_SHARE * time - reserve;
    if (usable < 0.0) usable = 0.0;
    double total = usable + inc * (moves_to_go - 1);
    double share = total / moves_to_go;
    double factor = options.ponder ? PONDER_FACTOR : 1.0;
    double target = factor * share < usable ? factor * share : usable;
    double longest = target > MAX_TIME_SHARE * total ? target : MAX_TIME_SHARE * total;
    search_limits.time_limited = true;
    search_limits.target_time = target;
    search_limits.max_time = usable < longest ? usable : longest;
}

// A node limit is in force and the threads together have reached it.
bool node_limit_reached() {
    return search_limits.node_limited && total_node_count() >= search_limits.node_limit;
}

// The search of thread 0 ends now, once its first root search has completed:
// on "stop", or on a rule that fired, unless it is unbounded (a limited
// strength's ponder search ends at its node limit all the same).
bool search_ends(const thread_slot& slot) {
    const search_limits_rec& limits = search_limits;
    bool held = limits.unbounded && !(limits.ponder_within_limit && node_limit_reached());
    return slot.stop_allowed && (slot.stop || (clock_flags.stop_request && !held));
}

// The time budget: a fixed movetime when it is at least 0; else, when time is
// at least 0, the side to move's clock of time seconds with an increment of inc
// (below 0: none) and moves_to_go moves to the next control (outside
// 1..DEFAULT_MOVES_TO_GO: DEFAULT_MOVES_TO_GO); else no time limit. "Move
// Overhead" comes off movetime and time first.
void set_budget(double movetime, double time, double inc, int moves_to_go) {
    if (moves_to_go <= 0 || moves_to_go > DEFAULT_MOVES_TO_GO) moves_to_go = DEFAULT_MOVES_TO_GO;
    if (inc < 0.0) inc = 0.0;
    // "Move Overhead" is the lag between the interface's clock and the engine's
    // (pipes, network, the GUI itself): it comes off the time before anything
    // is planned, and no time goes below 0 by it.
    double overhead = options.move_overhead_ms / static_cast<double>(MS_PER_SECOND);
    if (movetime >= 0.0) movetime = movetime > overhead ? movetime - overhead : 0.0;
    if (time >= 0.0) time = time > overhead ? time - overhead : 0.0;
    if (movetime >= 0.0) {
        search_limits.time_limited = true;
        search_limits.target_time = MOVETIME_TARGET * movetime;
        search_limits.max_time = movetime;
    } else if (time >= 0.0) {
        set_clock_budget(time, inc, moves_to_go);
    }
}

// The depth cap of "Search Depth", else of the request's depth, else of its
// mate distance.
void set_depth_cap(const go_request& request) {
    int depth = request.depth;
    if (options.search_depth > 0) depth = options.search_depth;
    if (depth >= 0) {
        search_limits.depth_capped = true;
        search_limits.depth_cap = depth;
    } else if (request.mate >= 0) {
        search_limits.depth_capped = true;
        // a mate distance beyond the last iteration caps nothing; doubling it must not overflow
        int mate = request.mate < MAX_DEPTH ? request.mate : MAX_DEPTH;
        search_limits.depth_cap = 2 * mate - 1;
    }
}

// "go nodes", or a limited strength's budget when that is lower.
void set_node_limit(const go_request& request) {
    if (request.nodes >= 0) {
        search_limits.node_limited = true;
        search_limits.node_limit = request.nodes;
    }
    if (strength.limited &&
        (!search_limits.node_limited || search_limits.node_limit > strength.node_budget)) {
        search_limits.node_limited = true;
        search_limits.node_limit = strength.node_budget;
        search_limits.node_budget = true;
    }
}

// Thread 0 polls more often for a short budget or a node limit.
void set_poll_interval() {
    if ((search_limits.time_limited && search_limits.max_time < SHORT_BUDGET) ||
        search_limits.node_limited) {
        int interval = SHORT_BUDGET_POLL_INTERVAL;
        if (search_limits.node_budget && search_limits.node_limit / NODE_LIMIT_POLLS < interval)
            interval = static_cast<int>(search_limits.node_limit / NODE_LIMIT_POLLS) + 1;
        search_limits.poll_interval = interval;
    }
}

} // namespace

go_request go_request_empty() {
    go_request r = {};
    r.wtime = r.btime = r.winc = r.binc = r.movetime = -1.0;
    r.depth = r.mate = r.movestogo = r.perft = -1;
    r.nodes = -1;
    r.infinite = r.ponder = false;
    r.searchmove_count = 0;
    return r;
}

void clock_reset() {
    search_limits.target_time = search_limits.max_time = 0.0;
    search_limits.unbounded = false;
    search_limits.depth_capped = false;
    search_limits.time_limited = false;
    search_limits.depth_cap = 0;
    search_limits.last_multipv = search_limits.last_shown = 0;
    search_limits.node_limited = false;
    search_limits.node_limit = 0;
    search_limits.node_budget = false;
    search_limits.ponder_within_limit = false;
    search_limits.poll_interval = POLL_INTERVAL;
    clock_flags = clock_flags_rec{};
}

void clock_plan(const go_request& request, int turn) {
    strength_load();
    clock_reset();
    set_depth_cap(request);
    if (request.infinite || request.ponder) search_limits.unbounded = true;
    set_node_limit(request);
    // "infinite" is analysis: it runs until "stop" at any level.
    search_limits.ponder_within_limit = strength.limited && request.ponder && !request.infinite;
    double movetime = request.movetime;
    if (options.search_time > 0) movetime = options.search_time;
    set_budget(movetime, turn == BLACK ? request.btime : request.wtime,
               turn == BLACK ? request.binc : request.winc, request.movestogo);
    set_poll_interval();
    search_limits.last_multipv = search_limits.last_shown = options.multipv - 1;
}

void clock_plan_root(int legal_moves, int root_moves) {
    search_limits_rec& limits = search_limits;
    // Only a forced move needs no search: one move chosen by "searchmoves" is
    // searched like any other.
    if (legal_moves <= 1) {
        limits.depth_capped = true;
        limits.depth_cap = SINGLE_MOVE_DEPTH;
    }
    // A limited strength chooses among more lines than it may show.
    if (strength.limited && limits.last_multipv < STRENGTH_LINES - 1)
        limits.last_multipv = STRENGTH_LINES - 1;
    if (root_moves < limits.last_multipv + 1)
        limits.last_multipv = root_moves > 0 ? root_moves - 1 : 0;
    if (limits.last_shown > limits.last_multipv) limits.last_shown = limits.last_multipv;
}

void clock_ponderhit() { search_limits.unbounded = false; }

void clock_line_started() {
    clock_flags.bad_now = false;
    clock_flags.best_changed = false;
}

void clock_best_move_changed() {
    clock_flags.best_changed = true;
    clock_flags.easy_move = false;
    clock_flags.stop_request = false;
}

void clock_line_found(int pv_index, int depth, int value) {
    // A line searched only for a limited strength's choice is not seen, nor
    // are the lines of the first iteration.
    if (pv_index > search_limits.last_shown || depth <= 1) return;
    clock_flags_rec& flags = clock_flags;
    if (value <= flags.previous_value - BAD_DROP) {
        flags.bad_now = true;
        flags.easy_move = false;
        flags.stop_request = false;
    } else {
        flags.bad_now = false;
    }
}

bool clock_iteration_ends(search_thread& t, int depth) {
    thread_slot& slot = t.slot;
    clock_flags_rec& flags = clock_flags;
    const move_list& list = t.root_list;
    const search_limits_rec& limits = search_limits;
    // From now on the search may be cut off: the first line of the first
    // iteration always completes (the lines of depth 1 left unsearched by a
    // stop are not waited for; report_cut_lines shows those that were done).
    slot.stop_allowed = true;
    if (depth == 1 && list.size >= 2 && list.value[0] >= list.value[1] + EASY_MOVE_MARGIN)
        flags.easy_move = true;
    if (depth > 1) {
        flags.bad_before = flags.bad_now;
        flags.bad_now = false;
    }
    flags.previous_value = t.lines[0].value;
    double elapsed = slot.elapsed.get();
    if (limits.depth_capped && slot.pv_index >= limits.last_multipv && depth >= limits.depth_cap)
        flags.stop_request = true;
    if (node_limit_reached()) flags.stop_request = true;
    if (limits.time_limited) {
        if (elapsed >= limits.target_time && !flags.bad_before) flags.stop_request = true;
        if (elapsed >= EASY_MOVE_SHARE * limits.target_time && flags.easy_move)
            flags.stop_request = true;
        if (elapsed >= STEADY_SHARE * limits.target_time && !flags.bad_before &&
            !flags.best_changed)
            flags.stop_request = true;
    }
    return search_ends(slot);
}

bool clock_poll_ends(search_thread& t) {
    const search_limits_rec& limits = search_limits;
    thread_slot& slot = t.slot;
    const root_info& info = t.root;
    clock_flags_rec& flags = clock_flags;
    double elapsed = slot.elapsed.get();
    if (limits.depth_capped && info.depth > limits.depth_cap) flags.stop_request = true;
    if (limits.time_limited && elapsed >= limits.max_time) flags.stop_request = true;
    if (limits.time_limited && elapsed >= limits.target_time && !flags.bad_now &&
        !flags.bad_before && info.current_index == 0)
        flags.stop_request = true;
    if (node_limit_reached()) flags.stop_request = true;
    return search_ends(slot);
}
