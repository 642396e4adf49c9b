#include "search/clock.h"

#include "core/options.h"
#include "search/pool.h"

#include <algorithm>

search_limits_rec search_limits;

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

} // namespace

void clock_reset() {
    search_limits.target_time = search_limits.max_time = 0.0;
    search_limits.unbounded = false;
    search_limits.depth_capped = false;
    search_limits.time_limited = false;
    search_limits.depth_cap = 0;
    search_limits.node_limited = false;
    search_limits.node_limit = 0;
    search_limits.node_budget = false;
}

void clock_set_budget(double movetime, double time, double inc, int moves_to_go) {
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
    if ((search_limits.time_limited && search_limits.max_time < SHORT_BUDGET) ||
        search_limits.node_limited) {
        int interval = SHORT_BUDGET_POLL_INTERVAL;
        if (search_limits.node_budget && search_limits.node_limit / NODE_LIMIT_POLLS < interval)
            interval = static_cast<int>(search_limits.node_limit / NODE_LIMIT_POLLS) + 1;
        thread_slot& slot = search_threads[0]->slot;
        slot.poll_countdown = slot.poll_interval = interval;
    }
}

void clock_line_found(root_info& info, int value) {
    if (value <= info.previous_value - BAD_DROP) {
        info.bad_now = true;
        info.easy_move = false;
        info.stop_request = false;
    } else {
        info.bad_now = false;
    }
}

bool clock_iteration_ends(search_thread& t, int depth) {
    thread_slot& slot = t.slot;
    root_info& info = t.root;
    const move_list& list = t.root_list;
    const search_limits_rec& limits = search_limits;
    // From now on the search may be cut off: the first line of the first
    // iteration always completes (the lines of depth 1 left unsearched by a
    // stop are not waited for; report_cut_lines shows those that were done).
    slot.stop_allowed = true;
    if (depth == 1 && list.size >= 2 && list.value[0] >= list.value[1] + EASY_MOVE_MARGIN)
        info.easy_move = true;
    if (depth > 1) {
        info.bad_before = info.bad_now;
        info.bad_now = false;
    }
    info.previous_value = t.lines[0].value;
    double elapsed = slot.elapsed.get();
    if (limits.depth_capped && slot.pv_index >= limits.last_multipv && depth >= limits.depth_cap)
        info.stop_request = true;
    if (node_limit_reached()) info.stop_request = true;
    if (limits.time_limited) {
        if (elapsed >= limits.target_time && !info.bad_before) info.stop_request = true;
        if (elapsed >= EASY_MOVE_SHARE * limits.target_time && info.easy_move)
            info.stop_request = true;
        if (elapsed >= STEADY_SHARE * limits.target_time && !info.bad_before && !info.best_changed)
            info.stop_request = true;
    }
    return slot.stop_allowed && (slot.stop || (info.stop_request && !limits.unbounded));
}

bool clock_poll_ends(search_thread& t) {
    const search_limits_rec& limits = search_limits;
    thread_slot& slot = t.slot;
    root_info& info = t.root;
    double elapsed = slot.elapsed.get();
    if (limits.depth_capped && info.depth > limits.depth_cap) info.stop_request = true;
    if (limits.time_limited && elapsed >= limits.max_time) info.stop_request = true;
    if (limits.time_limited && elapsed >= limits.target_time && !info.bad_now && !info.bad_before &&
        info.current_index == 0)
        info.stop_request = true;
    if (node_limit_reached()) info.stop_request = true;
    return slot.stop_allowed && (slot.stop || (info.stop_request && !limits.unbounded));
}
