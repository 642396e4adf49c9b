// Input polling during a search. The search runs in the main thread, so every
// POLL_INTERVAL nodes thread 0 polls (SHORT_BUDGET_POLL_INTERVAL when the whole
// budget of the move is under SHORT_BUDGET or a node limit is set, and
// HELPER_POLL_INTERVAL for helpers): it sends the once-a-second statistics,
// executes every command waiting on standard input through the ordinary
// command_step, and applies the stop rules of a poll (clock_poll_ends); a helper
// only looks at its stop flag. A poll that ends the search throws
// search_abandoned, which run_thread_search catches.
#pragma once

#include "search/thread.h"

// False while a search runs without a command loop (the bench): thread 0's
// poll then reads no input.
extern bool poll_reads_input;

// The poll of a search thread; returns, or abandons the thread's search.
void search_poll(search_thread& t);
// True when input is waiting (a read would not block); a failed or hung-up input
// counts as waiting, so that the read meets the end of input.
bool stdin_has_input();
// Leaves the calling thread's search at once, back to run_thread_search.
[[noreturn]] void abandon_search();
