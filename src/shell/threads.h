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
