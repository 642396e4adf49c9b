// The search thread pool: helpers 1 .. "Number of Threads" - 1 are created at
// the deferred initialisation, and the missing ones when a larger count is set
// later (while no search runs); they are parked between searches and resumed by
// every search. A helper, once created, lives until the process ends.
//
// Thread 0 is the main thread itself. Each helper waits on its own semaphore, so
// a resume that arrives before the helper has parked again is not lost; it runs
// run_thread_search and then publishes `done` with release order, which the
// main thread reads with acquire order before it reads the helper's results.
// "quit" sets `quitting`, wakes every helper (each then ends) and ends the
// process at once: no thread is ever joined.
#pragma once

#include <atomic>
#include <cstdint>

// True when the process is ending: a resumed helper ends itself.
extern std::atomic<bool> quitting;

// Creates, parked, the helpers that the thread count (options.threads, set last
// through "Threads" or "Number of Threads") asks for and that do not exist yet, each with its
// record and its evaluation tables, and makes thread 0's tables. A thread the system refuses (or
// whose memory it refuses) ends the making: the count stays at the threads that exist and one info
// string line says so. From deferred_init, and after a new thread count; no search runs.
void create_helpers();
// Wakes the helpers: each starts its search, or ends when quitting is set.
void resume_helpers();
// Threads a search uses: options.threads, clamped to the threads created (1
// before the deferred initialisation), so that a search never waits for a
// thread that does not exist; 1 for a search of limited strength.
int search_thread_count();
// Sets the stop flag of every helper of the search and waits until each has
// marked itself done (its results are then visible to the caller).
void stop_helpers_and_wait();
// Sums over the threads of the search.
int64_t total_node_count();
int64_t total_tb_hits();

// The "tbhits" field of the info lines: " tbhits T" with the probes that gave
// a value while a bitbase library is loaded, nothing otherwise. It follows
// "nodes N" in every info line that carries "nodes". Into buffer (at least
// TBHITS_TEXT_SIZE bytes), which it returns.
constexpr int TBHITS_TEXT_SIZE = 32;
const char* tbhits_text(int64_t hits, char* buffer);
