// Input polling during a search. The search runs in the main thread, so thread
// 0's poll (search_poll, search/search.h, every poll_interval of its nodes)
// first runs the shell's part here: it sends the once-a-second statistics and
// executes every command waiting on standard input through the ordinary
// command_step; then the clock's rules decide whether the search ends. A
// helper's poll only looks at its stop flag.
#pragma once

#include "search/thread.h"

// False while a search runs without a command loop (the bench): thread 0's
// poll then reads no input.
extern bool poll_reads_input;

// Thread 0's part of the poll in the shell (search_hooks.poll_input).
void poll_input(search_thread& t);
// True when input is waiting (a read would not block); a failed or hung-up input
// counts as waiting, so that the read meets the end of input.
bool stdin_has_input();
