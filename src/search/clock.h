// Time control: when a search ends. The clock owns the request of a "go" line,
// the limits planned from it (search_limits) and the flags of thread 0's
// search that its rules read (clock_flags); no other file writes them.
//
// A search goes through it in this order, every call on the main thread,
// which is thread 0:
//   clock_plan            the shell's "go": the limits' reset, the strength
//                         settings, the depth and mate caps, infinite or
//                         ponder, the node limit, the time budget, the poll
//                         interval and the number of lines
//   clock_plan_root       the search, once it has its root moves: the depth cap
//                         of a forced move and the lines the root allows
//   clock_line_started, clock_best_move_changed, clock_line_found
//                         the root search of thread 0 tells what it finds
//   clock_iteration_ends  after each root search of thread 0
//   clock_poll_ends       at each poll of thread 0
//   clock_ponderhit       "ponderhit", from thread 0's poll
// The rules stop the search by setting clock_flags.stop_request, which ends it
// once its first root search has completed, unless it is unbounded (infinite
// or ponder; a limited strength's ponder search ends at its node limit all the
// same); "stop" ends it through the thread's stop flag. Helpers have no
// rules of their own: thread 0 stops them when it ends.
#pragma once

#include "board/move.h"
#include "board/movegen.h"
#include "search/thread.h"

#include <atomic>
#include <cstdint>

constexpr int DEFAULT_MOVES_TO_GO = 30;
constexpr int SINGLE_MOVE_DEPTH = 4;  // depth cap when the position has at most one legal move
constexpr int EASY_MOVE_MARGIN = 150; // a first move this much above the second at depth 1
constexpr int BAD_DROP = 50;          // a value this much below the last iteration's is a drop
// Thread 0 polls as often when the whole budget of a move is under a second, and
// under a node limit (so the search ends within about this many nodes of it).
constexpr int SHORT_BUDGET_POLL_INTERVAL = 1000;
constexpr double SHORT_BUDGET = 1.0; // seconds
// A limited strength's node budget below NODE_LIMIT_POLLS x that interval is
// polled about this many times, so that a small budget ends near its figure.
constexpr int NODE_LIMIT_POLLS = 10;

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

// A request with nothing given.
go_request go_request_empty();

struct search_limits_rec {
    std::atomic<bool> unbounded; // infinite or ponder; cleared by "ponderhit"
    bool depth_capped;
    int depth_cap;
    int last_multipv; // the last line searched at each depth (pv_index)
    int last_shown;   // the last line shown: "MultiPV" - 1, or below it when the
                      // root has fewer moves; a limited strength searches more
    bool time_limited;
    double target_time; // seconds
    double max_time;
    bool node_limited;  // "go nodes": the search ends once all threads together
    int64_t node_limit; // have counted this many nodes (at least one iteration)
    bool node_budget;   // the node limit is a limited strength's budget
    // A limited strength's ponder search: its node limit ends it while it
    // ponders too (the move stays held until "ponderhit" or "stop"), so that
    // the move played after "ponderhit" comes from a search of the level's size.
    bool ponder_within_limit;
    int poll_interval; // thread 0's nodes between polls, which the driver applies
};

extern search_limits_rec search_limits;

// What thread 0's search has shown so far, for the rules.
struct clock_flags_rec {
    int previous_value; // line 0's value after the last completed root search
    bool bad_now;       // the last line found in this root search dropped by BAD_DROP
    bool bad_before;    // bad_now of the previous iteration
    bool best_changed;  // a move other than the first became best in this root search
    bool easy_move;     // the first iteration showed one clearly best move
    bool stop_request;  // a rule fired: the search ends at the next opportunity
};

extern clock_flags_rec clock_flags;

// No cap, no time, no node limit, not unbounded, the usual poll interval, one
// line; every flag cleared.
void clock_reset();
// Plans the search of a "go" for the side to move (turn): clock_reset, the
// strength settings (search/strength.h), the depth cap ("Search Depth" in place
// of the request's depth, else a mate distance's), infinite or ponder, the node
// limit (a limited strength's budget when that is lower), the time budget (a
// fixed move time, "Search Time" in its place, or the side's clock; "Move
// Overhead" comes off both first), thread 0's poll interval
// (SHORT_BUDGET_POLL_INTERVAL for a short budget or a node limit, or a tenth of
// a smaller node budget) and the lines to search and show ("MultiPV").
void clock_plan(const go_request& request, int turn);
// The root of the search has legal_moves legal moves and root_moves that it
// may play: at most one legal move caps the depth at SINGLE_MOVE_DEPTH; a
// limited strength searches STRENGTH_LINES lines; no more lines than root
// moves are searched or shown.
void clock_plan_root(int legal_moves, int root_moves);
// "ponderhit": the time and depth rules apply from now on.
void clock_ponderhit();

// Thread 0 starts the search of a line (a pv_index) of an iteration.
void clock_line_started();
// A root move of thread 0 other than the first failed high: the best move is
// changing.
void clock_best_move_changed();
// Thread 0 stored a new best line at pv_index of this depth and value, and the
// report has it: a line after the first iteration that is shown and dropped by
// BAD_DROP or more below the last iteration's value asks for more time.
void clock_line_found(int pv_index, int depth, int value);
// The rules after each completed root search of thread 0 at depth; true when
// its search ends here.
bool clock_iteration_ends(search_thread& t, int depth);
// The rules at each poll of thread 0; true when its search ends now.
bool clock_poll_ends(search_thread& t);
