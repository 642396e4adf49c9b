// The search threads' records: one search_thread per thread in search_threads
// (thread 0 is the main thread), holding everything the search keeps per
// thread: the slot where the thread's flags, counters and clock meet the other
// threads, where its root search stands, its best lines, its board
// and root list, its search settings and its killer and history tables. The
// search passes a thread's record down its calls; the evaluation keeps its
// caches by the record's index.
//
// Each thread writes its own record during its search. Fields that another
// thread reads while both run are atomics: the stop/done/stop_allowed flags, the
// counters and the display statistics (relaxed order; done uses release/acquire).
#pragma once

#include "board/board.h"
#include "board/movegen.h"
#include "board/picker.h"
#include "core/options.h"
#include "platform/threads.h"

#include <atomic>
#include <cstdint>

constexpr int MAX_LINE_MOVES = MAX_PLY; // a line from the root with its terminating 0
constexpr int MS_PER_SECOND = 1000;
constexpr int POLL_INTERVAL = 10000;
// A helper's poll only reads its stop flag, so it polls ten times as often: when
// thread 0 ends the search, the helpers are done within a few hundred
// microseconds, not 10000 nodes later (at a fast clock that wait was most of
// the time spent on a move).
constexpr int HELPER_POLL_INTERVAL = 1000;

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

// The slot starts on its own cache line: the thread writes its counters at
// every node, and other writes to the same line would stall it.
struct alignas(64) thread_slot {
    // The exit point of an abandoned search is the catch in run_thread_search.
    std::atomic<bool> stop_allowed; // the first root search has completed
    std::atomic<bool> stop;         // stop request for this thread
    std::atomic<bool> done;         // a helper has finished its search
    int poll_countdown;
    int poll_interval;
    double last_report; // elapsed at the last once-a-second report
    thread_timer timer;
    int seldepth;
    int iteration_depth;
    int pv_index;
    relaxed<int64_t> node_count;
    relaxed<int64_t> tb_hits; // bitbase probes that gave a value
    relaxed<double> elapsed;  // seconds since the thread's search began
    relaxed<double> cpu_load; // 0..1
};

// Where the thread's root search stands, written at every root move by its
// thread: a cache line of its own.
struct alignas(64) root_info {
    int depth;         // of the iteration in progress
    int current_move;  // the root move being searched
    int current_index; // its place in the root list, from 0
    int move_count;
};

struct line_rec {
    uint16_t move;
    int value;
    int tie_value; // orders lines of one value: the search's own, where value is the tables'
    int bound;     // of the value: BOUND_UPPER, BOUND_LOWER or BOUND_EXACT
    int depth;
    uint16_t line[MAX_LINE_MOVES]; // 0-terminated, starts with move
};

// The search options as the thread read them when its search started.
struct alignas(64) search_settings_rec {
    bool null_move_enabled;
    bool null_move_fail_high_only;
    int null_move_reduction;
    bool verify_enabled;
    bool verify_endgame_only;
    int verify_reduction;
    bool history_pruning;
    int history_threshold; // out of HISTORY_ONE
    bool futility_pruning;
    int futility_margin;
    int extended_futility_margin;
    bool delta_pruning;
    int delta_margin;
    int check_plies;
    // Endgame tables (search/tablebase.h).
    bool bitbase_values;   // the tree takes values from a bitbase library of values alone
    int tablebase_men;     // the most men the tree probes for outcomes (0: it does not)
    int tablebase_depth;   // the least remaining depth at which it probes
    bool tablebase_rule50; // a win or loss that the 50-move rule turns into a draw is a draw
};

// One of lines[0 .. count - 1] starts with move.
inline bool line_heads_contain(const line_rec* lines, int count, int move) {
    for (int k = 0; k < count; k++)
        if (lines[k].move == move) return true;
    return false;
}

// A record starts on its own cache line: threads never share a line they write.
struct alignas(64) search_thread {
    int index; // in search_threads; the evaluation's caches are kept by it
    thread_slot slot;
    root_info root;
    board_rec board;     // the thread's copy of the global board, searched in place
    move_list root_list; // its copy of the root moves
    // Its best line for each pv_index: thread 0 searches up to MAX_PV_LINES
    // lines, a helper only the first (own_line), so a helper's record does not
    // grow with the lines.
    line_rec* lines;
    int line_count;
    search_settings_rec settings;
    // Quiet checks are tried in the quiescence search at depths at or above it:
    // set by the full-width search where it hands a node to the quiescence
    // search (a PV node's tries checks a ply deeper), and read by that search.
    int check_floor;
    history_rec history;      // its killers and history, cleared when its search starts
    board_rec display_board;  // where the report follows a shown mate line through the bitbases
    platform_semaphore* wake; // a helper is parked on it between searches (search/pool)
    line_rec own_line;
};

// The records of threads 0 .. search_records - 1: thread 0's exists from the
// start, a helper's is made by search_threads_make while no search runs and is
// never moved or freed (its thread keeps a reference to it for life). Null
// beyond.
extern search_thread* search_threads[MAX_THREADS];
extern int search_records;

// Makes the records of threads search_records .. count - 1 (at most
// MAX_THREADS); false, with the records made so far kept, when memory is refused.
bool search_threads_make(int count);
// Puts the records of threads 0 .. threads - 1 that exist into their pre-search
// state (flags, counters, clock, root information, every best line) and numbers them.
void search_threads_reset(int threads);

// Real and processor time in seconds.
double real_seconds();
double cpu_seconds();
// Starts the thread's clock from zero.
void thread_timer_start(search_thread& t);
// Stops the clock and zeroes it.
void thread_timer_reset(search_thread& t);
// Seconds on the thread's clock now; 0 while it is stopped. Thread 0's clock is
// the search's (the time every line shows): it starts before the helpers wake
// and is written again only before the next search, so any thread may read it.
double thread_elapsed(const search_thread& t);
// Updates elapsed of the thread from its clock.
void refresh_thread_stats(search_thread& t);
// Updates cpu_load of the thread: the process's processor time since the
// thread's clock started over elapsed as last refreshed, at most 1. Reading the
// processor time is a system call (under Wine a round trip to its server, some
// 60 microseconds), so only the report reads it, when it shows the load; the
// polls, hundreds a second, refresh elapsed only.
void refresh_cpu_load(search_thread& t);
