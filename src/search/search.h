// The search: the per-thread iterative-deepening driver with its root search
// and multi-PV, the full-width principal-variation search and the quiescence
// search.
//
// Every thread searches its own copy of the global board (search_thread.board)
// and its own copy of the root list; the only shared search structure is the
// transposition table. Values are fail-soft, on the scale of board/values.h.
// Each search function takes the thread's record and the frame its parent made
// for the node (ply_frame). A poll (every poll_interval nodes of a thread) may
// end the thread's search by throwing search_abandoned, which only
// run_thread_search catches: nothing of the abandoned frames is used afterwards,
// and the board copy is refreshed from the global board before every root search.
//
// Callers: the shell's start_search runs search_run, which runs thread 0's
// run_thread_search and wakes the helpers' loops to run theirs. The driver
// calls the full-width search, which calls the quiescence search; neither calls
// back up.
#pragma once

#include "board/board.h"
#include "board/movegen.h"
#include "board/values.h"
#include "search/thread.h"

#include <cstdint>

// Node types: only PV versus the others (scout nodes) changes a decision; a
// scout child of a node of type k is of type -k.
constexpr int NODE_PV = 0;
constexpr int NODE_CUT = 1;
constexpr int NODE_ALL = -1;

constexpr int HISTORY_PRUNING_MAX_DEPTH = 6;
constexpr int FUTILITY_MAX_DEPTH = 5;
constexpr int RAZOR_MAX_DEPTH = 3;
constexpr int RAZOR_MARGIN = 300;

// What a node is told by the node that searches it: where it stands and what
// it is. Made by the parent for each child search (a re-search at the same
// height, such as internal iterative deepening, makes one of its own).
struct ply_frame {
    int height;            // plies from the root
    int node_type;         // NODE_PV, NODE_CUT or NODE_ALL; the quiescence search ignores it
    bool capture_extended; // the move into the node took the capture extension
    uint16_t* line;        // where the node writes its best line, 0-terminated
};

// The global board: written only by "position" and start-up, copied by every
// search thread when its search begins.
extern board_rec global_board;
// The root moves of the search: the legal moves of the global board that it
// may play, built by search_run and copied by every search thread when its
// search begins.
extern move_list root_moves;

// Thrown by a poll that ends the thread's search; caught in run_thread_search.
struct search_abandoned {};

// What the search takes from the layer that runs it, set by the shell's
// deferred initialisation before the first search: thread 0's input poll (the
// once-a-second report and the commands waiting), run at each of its polls
// before the clock's rules; the publishing of the thread's new best line at
// its pv_index to the report; and thread 0's line at the end of each iteration.
struct search_hooks_rec {
    void (*poll_input)(search_thread& t);
    void (*publish_line)(search_thread& t);
    void (*report_iteration)(search_thread& t, int depth);
};
extern search_hooks_rec search_hooks;

// The poll of a search thread, due every poll_interval of its nodes: a helper
// only looks at its stop flag; thread 0 runs the input poll, then asks the
// clock (clock_poll_ends). Returns, or abandons the thread's search.
void search_poll(search_thread& t);
// Leaves the calling thread's search at once, back to run_thread_search.
[[noreturn]] void abandon_search();

// Counts a node of the full-width or quiescence search, polling when due.
inline void count_node(search_thread& t) {
    thread_slot& slot = t.slot;
    slot.node_count.add(1);
    if (--slot.poll_countdown <= 0) {
        slot.poll_countdown += slot.poll_interval;
        search_poll(t);
    }
}

// One search of the global board: the root moves (the legal moves, only those
// of allowed when it holds any), the clock's planning for that root
// (clock_plan_root), then every thread of the search, thread 0 in the calling
// thread; returns when all have ended. After clock_plan.
void search_run(const move_list& allowed);
// The whole search of one thread; results are in its lines and reported. It
// starts a helper's clock; thread 0's, the search's, is started by search_run
// before the helpers wake.
void run_thread_search(search_thread& t);
// Reads the search options into the thread's settings.
void load_search_settings(search_settings_rec& settings);
// Orders the thread's root list before the first iteration.
void rank_root_moves(search_thread& t);
// One root search of the thread's root list for its pv_index; the best value of
// that line.
int search_root_line(search_thread& t, int depth, bool first_iteration);

int search_node(search_thread& t, const ply_frame& f, int alpha, int beta, int depth);
// A null move's cut-off checked by a search of the node's own moves at a
// reduced depth (no null move, no pruning), the table move first.
struct verification_result {
    int value;
    int best_move; // 0 when no move raised alpha
};
verification_result search_verification(search_thread& t, const ply_frame& f, int alpha, int beta,
                                        int depth, int table_move);
int quiesce(search_thread& t, const ply_frame& f, int alpha, int beta, int depth);

inline void update_seldepth(search_thread& t, int height) {
    thread_slot& slot = t.slot;
    if (height > slot.seldepth) slot.seldepth = height;
}

// Mate-distance bounds of a node at height: narrows the window to the values
// still reachable from here; true with *value when the window closed.
inline bool mate_distance_cut(board_rec& board, int height, int& alpha, int& beta, int* value) {
    if (height - (MATE_VALUE - 2) > alpha) {
        int bound = is_checkmated(board) ? height - MATE_VALUE : height - (MATE_VALUE - 2);
        if (bound > alpha) {
            alpha = bound;
            if (alpha >= beta) {
                *value = alpha;
                return true;
            }
        }
    }
    if (MATE_VALUE - 1 - height < beta) {
        beta = MATE_VALUE - 1 - height;
        if (beta <= alpha) {
            *value = beta;
            return true;
        }
    }
    return false;
}

// line = move followed by the 0-terminated child line.
inline void line_join(uint16_t* line, int move, const uint16_t* child) {
    line[0] = static_cast<uint16_t>(move);
    int i = 0;
    do {
        line[i + 1] = child[i];
    } while (child[i++] != 0);
}
