// The "go" command: reads the limits of a search, computes the time budget from
// the side to move's clock, runs the search through start_search and sends the
// best move when it ends (or leaves it pending for "stop" or "ponderhit").
#pragma once

// Called by the command loop with the whole "go" line, only when no search runs
// and no best move is pending, after deferred_init. Returns when the search has ended.
void parse_go(char* line);
// Puts search_limits and every thread's counters and flags into their pre-search state.
void reset_search_state();
