// The search thread pool: helpers 1 .. "Number of Threads" - 1 are created once
// at the deferred initialisation, parked, and resumed by every search.
#pragma once

#include <atomic>

// True when the process is ending: a resumed helper ends itself.
extern std::atomic<bool> quitting;

// Creates the helpers, parked. Once, from deferred_init.
void create_helpers();
// Wakes the helpers: each starts its search, or ends when quitting is set.
void resume_helpers();
// Threads a search uses: "Number of Threads", clamped to the threads created at
// the deferred initialisation (1 before it). A later larger value never makes a
// search wait for a thread that does not exist.
int search_thread_count();
// Sets the stop flag of every helper of the search and waits until each has
// marked itself done (its results are then visible to the caller).
void stop_helpers_and_wait();
