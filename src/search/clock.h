// Time control: when a search ends. Three sets of rules share the limits of the
// current search (search_limits): the budget, set from the clock of the side to
// move (or a fixed move time) when "go" is read; the checks after each root
// search of thread 0; and the checks at each of thread 0's polls. The rules
// stop the search by setting thread 0's root_info.stop_request, which ends it
// once its first root search has completed, unless it is unbounded (infinite or
// ponder); "stop" ends it through the thread's stop flag. Helpers have no rules
// of their own: thread 0 stops them when it ends.
//
// The shell reads "go" into search_limits and calls clock_set_budget; then only
// thread 0 reads and writes the limits and its root information here, except
// "ponderhit", which clears search_limits.unbounded from thread 0's poll.
#pragma once

#include "search/thread.h"

#include <atomic>
#include <cstdint>

constexpr int DEFAULT_MOVES_TO_GO = 30;
constexpr int EASY_MOVE_MARGIN = 150; // a first move this much above the second at depth 1
constexpr int BAD_DROP = 50;          // a value this much below the last iteration's is a drop
// Thread 0 polls as often when the whole budget of a move is under a second, and
// under a node limit (so the search ends within about this many nodes of it).
constexpr int SHORT_BUDGET_POLL_INTERVAL = 1000;
constexpr double SHORT_BUDGET = 1.0; // seconds

struct search_limits_rec {
    std::atomic<bool> unbounded; // infinite or ponder; cleared by "ponderhit"
    bool depth_capped;
    int depth_cap;
    int last_multipv;
    bool time_limited;
    double target_time; // seconds
    double max_time;
    bool node_limited;  // "go nodes": the search ends once all threads together
    int64_t node_limit; // have counted this many nodes (at least one iteration)
};

extern search_limits_rec search_limits;

// No cap, no time, no node limit, not unbounded.
void clock_reset();
// The time budget: a fixed movetime when it is at least 0; else, when time is
// at least 0, the side to move's clock of time seconds with an increment of inc
// (below 0: none) and moves_to_go moves to the next control (outside
// 1..DEFAULT_MOVES_TO_GO: DEFAULT_MOVES_TO_GO); else no time limit. "Move
// Overhead" comes off movetime and time first. Then thread 0's poll interval
// for a short budget or a node limit (set before this call).
void clock_set_budget(double movetime, double time, double inc, int moves_to_go);
// A root move other than the first failed high: the best move is changing.
inline void clock_best_move_changed(root_info& info) {
    info.best_changed = true;
    info.easy_move = false;
    info.stop_request = false;
}
// Thread 0 found a new best line of this value after its first iteration; a
// drop of BAD_DROP or more below the last iteration's value asks for more time.
void clock_line_found(root_info& info, int value);
// The rules after each completed root search of thread 0 at depth; true when
// its search ends here.
bool clock_iteration_ends(search_thread& t, int depth);
// The rules at each poll of thread 0; true when its search ends now.
bool clock_poll_ends(search_thread& t);
