// Input polling: whether a command waits on standard input, asked without
// blocking by thread 0's poll during a search (poll_input, shell/uci.h), which
// then runs the commands through the ordinary command_step before the clock's
// rules decide whether the search ends (search_poll, search/search.h).
#pragma once

// False while a search runs without a command loop (the bench): thread 0's
// poll then reads no input.
extern bool poll_reads_input;

// True when input is waiting (a read would not block); a failed or hung-up input
// counts as waiting, so that the read meets the end of input.
bool stdin_has_input();
