// The search: the per-thread iterative-deepening driver with its root search
// and multi-PV, the full-width principal-variation search and the quiescence
// search.
//
// Every thread searches its own copy of the global board (thread_slots[t].board)
// and its own copy of the root list; the only shared search structure is the
// transposition table. Values are fail-soft, on the scale of search/values.h.
// A poll (every poll_interval nodes of a thread) may end the thread's search by
// throwing search_abandoned, which only run_thread_search catches: nothing of
// the abandoned frames is used afterwards, and the board copy is refreshed from
// the global board before every root search.
//
// Callers: start_search (thread 0) and the helpers' loop run run_thread_search;
// the bench tool runs it too.
#pragma once

#include "board/board.h"
#include "board/movegen.h"
#include "core/records.h"
#include "board/values.h"

#include <cstdint>

// Node kinds: only PV versus the others (scout nodes) changes a decision.
constexpr int NODE_PV = 0;
constexpr int NODE_CUT = 1;
constexpr int NODE_ALL = -1;

constexpr int HISTORY_PRUNING_MAX_DEPTH = 6;
constexpr int FUTILITY_MAX_DEPTH = 5;
constexpr int RAZOR_MAX_DEPTH = 3;
constexpr int RAZOR_MARGIN = 300;
constexpr int EASY_MOVE_MARGIN = 150;

// Per-thread records start on their own cache line: threads never share a line they write.
struct alignas(64) search_settings_rec {
    bool null_move_enabled;
    bool null_move_fail_high_only;
    int null_move_reduction;
    bool verify_enabled;
    bool verify_endgame_only;
    int verify_reduction;
    bool history_pruning;
    int history_threshold;         // out of HISTORY_ONE
    bool extended_history_pruning; // read, consulted by no decision
    int extended_history_threshold;
    bool futility_pruning;
    int futility_margin;
    int extended_futility_margin;
    bool delta_pruning;
    int delta_margin;
    int check_plies;
    int check_floor; // quiet checks are tried in the quiescence search at depths at or above it
};

// The global board: written only by "position" and start-up, copied by every
// search thread when its search begins.
extern board_rec global_board;
// The legal moves of the global board, built by start_search and copied by
// every search thread when its search begins.
extern move_list root_moves;

// Per thread: each thread reads the options into its own copy when its search starts.
extern search_settings_rec search_settings[MAX_THREADS];
// Per thread: the thread's copy of the root moves.
extern move_list thread_root_lists[MAX_THREADS];

// Thrown by a poll that ends the thread's search; caught in run_thread_search.
struct search_abandoned {};

// What the search takes from the layer that runs it, set by the shell's
// deferred initialisation before the first search: thread t's poll, due every
// poll_interval nodes, which may throw search_abandoned; and the publishing of
// thread t's new best line at its pv_index to the report.
struct search_hooks_rec {
    void (*poll)(int thread);
    void (*publish_line)(int thread);
};
extern search_hooks_rec search_hooks;

// Counts a node of the full-width or quiescence search, polling when due.
void count_node(int thread);

// The whole search of one thread; results are in best_lines and reported.
void run_thread_search(int thread);
// Reads the search options into the thread's settings and sets its check floor.
void load_search_settings(int thread);
// Orders the root list before the first iteration.
void rank_root_moves(move_list& list, board_rec& board, int thread);
// One root search for the thread's pv_index; the best value of that line.
int search_root_line(move_list& list, board_rec& board, int depth, bool first_iteration,
                     int thread);

int search_node(board_rec& board, int alpha, int beta, int depth, int height, uint16_t* line,
                int kind, bool capture_extended, int thread);
int search_verification(board_rec& board, int alpha, int beta, int depth, int height,
                        uint16_t* line, int table_move, int* best_move, int thread);
int quiesce(board_rec& board, int alpha, int beta, int depth, int height, uint16_t* line,
            int thread);

inline void update_seldepth(int thread, int height) {
    thread_slot& slot = thread_slots[thread];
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
