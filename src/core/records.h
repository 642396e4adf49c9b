// The records where the search threads, the "go" command, the reporting, the
// input poll and the thread pool meet: one thread_slot, root_info and set of
// line_rec per thread in fixed arrays of MAX_THREADS (thread 0 is the main
// thread), the limits of the current search, and the node counting and clocks
// that produce each thread's statistics.
//
// Each thread writes its own records during its search. Fields that another
// thread reads while both run are atomics: the stop/done/stop_allowed flags, the
// counters and the display statistics (relaxed order; done uses release/acquire).
#pragma once

#include "board/board.h"

#include <atomic>
#include <cstdint>

constexpr int MAX_THREADS = 16;
constexpr int MAX_PV_LINES = 10;
constexpr int MAX_LINE_MOVES = MAX_PLY; // a line from the root with its terminating 0
constexpr int MS_PER_SECOND = 1000;
constexpr int POLL_INTERVAL = 10000;
// A helper's poll only reads its stop flag, so it polls ten times as often: when
// thread 0 ends the search, the helpers are done within a few hundred
// microseconds, not 10000 nodes later (at a fast clock that wait was most of
// the time spent on a move).
constexpr int HELPER_POLL_INTERVAL = 1000;
// Thread 0 polls as often when the whole budget of a move is under a second, and
// under a node limit (so the search ends within about this many nodes of it).
constexpr int SHORT_BUDGET_POLL_INTERVAL = 1000;
constexpr double SHORT_BUDGET = 1.0; // seconds

struct thread_timer {
    double real_start; // seconds
    double cpu_start;
    bool is_running;
};

// Relaxed atomic for figures that one thread writes and others only display.
template <typename T> struct relaxed {
    std::atomic<T> v{};
    T get() const { return v.load(std::memory_order_relaxed); }
    void set(T x) { v.store(x, std::memory_order_relaxed); }
    // Single-writer increment: no read-modify-write instruction needed.
    void add(T x) { v.store(v.load(std::memory_order_relaxed) + x, std::memory_order_relaxed); }
};

// Each slot starts on its own cache line: a thread writes its counters at every
// node, and a neighbour's writes to the same line would stall both.
struct alignas(64) thread_slot {
    // The exit point of an abandoned search is the catch in run_thread_search.
    std::atomic<bool> stop_allowed; // the first root search has completed
    std::atomic<bool> stop;         // stop request for this thread
    std::atomic<bool> done;         // a helper has finished its search
    int poll_countdown;
    int poll_interval;
    double last_report; // elapsed at the last once-a-second report
    board_rec board;    // private copy of the global board
    thread_timer timer;
    int seldepth;
    int iteration_depth;
    int pv_index;
    relaxed<int64_t> node_count;
    relaxed<double> elapsed;  // seconds since the thread's search began
    relaxed<double> speed;    // nodes per second
    relaxed<double> cpu_load; // 0..1
};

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

// Written at every root move by its thread: a cache line of its own.
struct alignas(64) root_info {
    int depth;
    int current_move;
    int current_index;
    int move_count;
    int previous_value;
    bool bad_now;
    bool bad_before;
    bool best_changed;
    bool easy_move;
    bool stop_request;
};

struct line_rec {
    uint16_t move;
    int value;
    int kind; // BOUND_UPPER, BOUND_LOWER or BOUND_EXACT
    int depth;
    uint16_t line[MAX_LINE_MOVES]; // 0-terminated, starts with move
};

extern thread_slot thread_slots[MAX_THREADS];
extern search_limits_rec search_limits;
extern root_info root_infos[MAX_THREADS];
extern line_rec best_lines[MAX_THREADS][MAX_PV_LINES];

// Real and processor time in seconds.
double real_seconds();
double cpu_seconds();
// Starts the thread's clock from zero.
void thread_timer_start(int t);
// Stops the clock and zeroes it.
void thread_timer_reset(int t);
// Updates elapsed, speed and cpu_load of thread t from its clock and node count.
void refresh_thread_stats(int t);
