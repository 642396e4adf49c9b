// The "go" command: turns the line into a request, has the clock plan the
// search from it (search/clock.h), answers from the book or runs the search
// through start_search, and sends the best move when it ends (or leaves it
// pending for "stop" or "ponderhit").
//
// parse_go runs on the main thread only, while no search runs and no best move
// is pending. Its flags, main thread only, tell the command loop what a command
// may do now.
#pragma once

#include "board/move.h"
#include "board/movegen.h"
#include "search/clock.h"

#include <cstdint>

extern bool searching;        // a "go" is being searched
extern bool hold_bestmove;    // an infinite or ponder search holds its best move back
extern bool bestmove_pending; // the held best move waits for "stop" or "ponderhit"

// Reads the tokens after "go"; a keyword without its value is fatal
// ("parse_go(): missing argument"). The line is cut into tokens in place.
go_request parse_go_tokens(char* line);
// The root moves a search may play: the legal moves of board that the request
// lists after "searchmoves" (the whole list when it names none). Read by
// start_search; set by parse_go for every "go".
void set_search_moves(const go_request& request, board_rec& board);
// Called by the command loop with the whole "go" line, only when no search runs
// and no best move is pending, after deferred_init. Returns when the search has
// ended, or after the counts of "go perft".
void parse_go(char* line);
// "go perft N": for each legal move of the global board in generation order,
// "move: count" (the leaves of its tree, depth - 1 plies below it), then an
// empty line and "Nodes searched: total"; no "bestmove". A depth below 1 counts
// as 1, one above PERFT_MAX_DEPTH as that. Input is read during the count as
// during a search (the caller sets searching): "stop" ends it, showing the moves
// counted in full and "Nodes searched: N (stopped)" with every leaf counted.
constexpr int PERFT_MAX_DEPTH = 64;
void go_perft(int depth);
// Puts the clock and every thread's record into their pre-search state.
void reset_search_state();
// Answers from the book, or runs one search of the global board with the
// limits the clock planned; returns when thread 0 and every helper have
// finished.
void start_search();
