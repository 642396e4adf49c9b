// The "go" command: reads the limits of a search, has the time budget computed
// from the side to move's clock (search/clock.h), runs the search through
// start_search and sends the best move when it ends (or leaves it pending for
// "stop" or "ponderhit").
//
// parse_go runs on the main thread only, while no search runs and no best move
// is pending; search_limits is written here and read by thread 0's stop rules
// (helpers have none). The limits are set in a fixed order: the strength
// settings (search/strength.h), depth and mate caps, infinite or ponder, the
// node limit (a limited strength's budget when that is lower), the "Search
// Time" override, then the time budget.
#pragma once

#include "board/move.h"
#include "board/movegen.h"

#include <cstdint>

constexpr int SINGLE_MOVE_DEPTH = 4; // depth cap when the position has at most one legal move

// The tokens of a "go" line; times in seconds (a negative time, node count,
// depth or mate distance counts as 0), -1 (or false) when not given.
struct go_request {
    double wtime, btime, winc, binc, movetime;
    int depth, mate, movestogo;
    int perft; // "perft N": count the move tree to depth N instead of searching
    int64_t nodes;
    bool infinite, ponder;
    // The tokens after "searchmoves" up to the next keyword, as given (a token
    // too long to be a move is left out); checked against the position later.
    int searchmove_count;
    char searchmoves[MAX_MOVES][MOVE_TEXT_SIZE];
};

// Reads the tokens after "go"; a keyword without its value is fatal
// ("parse_go(): missing argument"). The line is cut into tokens in place.
go_request parse_go_tokens(char* line);
// reset_search_state, then the caps, the node limit and the time budget for the
// side to move.
void set_search_limits(const go_request& request, int turn);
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
// Puts search_limits and every thread's record into their pre-search state.
void reset_search_state();
// Runs one search of the global board with the current limits; returns when
// thread 0 and every helper have finished.
void start_search();
