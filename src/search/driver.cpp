// The search driver: each thread's copy of the root, the search settings, the
// root ordering, iterative deepening with multi-PV for thread 0, and the root
// search that hands every new best line to the reporting.
#include "board/attack.h"
#include "board/move.h"
#include "board/picker.h"
#include "board/values.h"
#include "core/options.h"
#include "core/services.h"
#include "eval/eval.h"
#include "search/clock.h"
#include "search/extensions.h"
#include "search/pool.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/tt.h"

#include <algorithm>
#include <climits>
#include <cstring>

board_rec global_board;
move_list root_moves;
search_hooks_rec search_hooks = {nullptr, nullptr, nullptr};

namespace {

constexpr int PERCENT = 100;
constexpr double CURRMOVE_SECONDS = 1.0;

// Adding half of PERCENT before the division rounds a non-negative percentage to the nearest
// history unit instead of cutting it down.
int percent_to_history(int percent) { return (percent * HISTORY_ONE + PERCENT / 2) / PERCENT; }

// Copies just the first size entries of each array; whatever lies beyond them in the thread's list
// is stale and must not be read.
void copy_root(move_list& list) {
    list.size = root_moves.size;
    memcpy(list.move, root_moves.move, sizeof(list.move[0]) * static_cast<size_t>(root_moves.size));
    memcpy(list.value, root_moves.value,
           sizeof(list.value[0]) * static_cast<size_t>(root_moves.size));
}

// The statistics are refreshed first because the one-second test reads the elapsed time they hold.
// The number sent is the place in the whole root list, so skipped line heads still count.
void send_currmove(search_thread& t, int move, int index) {
    refresh_thread_stats(t);
    if (t.slot.elapsed.get() < CURRMOVE_SECONDS) return;
    char text[MOVE_TEXT_SIZE];
    move_text(move, text, sizeof text);
    send_line("info currmove %s currmovenumber %d", text, index + 1);
}

// Where the tables rank the root, the rank that line pv searches: the best of
// the moves that head no earlier line.
int line_rank(const search_thread& t, int pv) {
    int best = INT_MIN;
    for (int i = 0; i < t.root_list.size; i++) {
        int m = t.root_list.move[i];
        if (!line_heads_contain(t.lines, pv, m)) best = std::max(best, tablebase_root_rank(m));
    }
    return best;
}

// A root without a legal move is still iterated (a node each) to the depth of
// a forced move, but its one line is the shell's: its iterations show nothing.
void main_thread_iterations(search_thread& t) {
    thread_slot& slot = t.slot;
    const bool shown = root_moves.size > 0;
    for (int depth = 1; depth <= MAX_DEPTH; depth++) {
        for (slot.pv_index = 0; slot.pv_index <= search_limits.last_multipv; slot.pv_index++) {
            if (shown && slot.pv_index == 0) send_line("info depth %d", depth);
            slot.iteration_depth = depth;
            clock_line_started();
            t.board = global_board;
            search_root_line(t, depth, depth <= 1);
            refresh_thread_stats(t);
            if (shown && slot.pv_index == search_limits.last_multipv)
                search_hooks.report_iteration(t, depth);
            if (clock_iteration_ends(t, depth)) return;
        }
    }
}

// Runs without any clock test: a helper stops through its slot's stop flag or after MAX_DEPTH.
// Stopping is allowed from depth 1 on.
void helper_iterations(search_thread& t) {
    thread_slot& slot = t.slot;
    for (int depth = 1; depth <= MAX_DEPTH; depth++) {
        t.board = global_board;
        slot.stop_allowed = true;
        slot.iteration_depth = depth;
        search_root_line(t, depth, depth <= 1);
        refresh_thread_stats(t);
    }
}

} // namespace

void load_search_settings(search_settings_rec& s) {
    // Any text but a choice's name prunes (and verifies) in the middle way.
    s.null_move_enabled = options.null_move_pruning != NULL_MOVE_NEVER;
    s.null_move_fail_high_only =
        options.null_move_pruning != NULL_MOVE_ALWAYS && s.null_move_enabled;
    s.null_move_reduction = options.null_move_reduction;
    s.verify_enabled = options.verification_search != VERIFY_NEVER;
    s.verify_endgame_only = options.verification_search != VERIFY_ALWAYS && s.verify_enabled;
    s.verify_reduction = options.verification_reduction;
    s.history_pruning = options.history_pruning;
    s.history_threshold = percent_to_history(options.history_threshold);
    s.futility_pruning = options.futility_pruning;
    s.futility_margin = options.futility_margin;
    s.extended_futility_margin = options.extended_futility_margin;
    s.delta_pruning = options.delta_pruning;
    s.delta_margin = options.delta_margin;
    s.check_plies = options.quiescence_check_plies;
    tablebase_load_settings(s);
}

void rank_root_moves(search_thread& t) {
    move_list& list = t.root_list;
    board_rec& board = t.board;
    for (int i = 0; i < list.size; i++) {
        int m = list.move[i];
        list.value[i] =
            static_cast<int16_t>(-(((m & MOVE_SQUARES_MASK) * 4) | move_promote_piece(m)));
    }
    move_list_sort(list);
    tt_entry entry = tt_lookup(board.key);
    int table_move = entry.found ? entry.move : 0;
    if (list.size >= 2) {
        score_move_list(list, board, 0, table_move, t.history);
        move_list_sort(list);
    }
}

int search_root_line(search_thread& t, int depth, bool first_iteration) {
    move_list& list = t.root_list;
    board_rec& board = t.board;
    thread_slot& slot = t.slot;
    root_info& info = t.root;
    const int p = slot.pv_index;
    int best = SCORE_UNSET;
    int alpha = -SCORE_LIMIT;
    slot.node_count.add(1);
    slot.poll_countdown--;
    if (p == 0)
        for (int i = 0; i < list.size; i++) list.value[i] = SCORE_UNSET;

    attack_rec checkers;
    find_checkers(board, checkers);
    const extension_node root = {.single_reply = checkers.count > 0 && list.size == 1,
                                 .in_pv = true,
                                 .capture_extended = false};
    uint16_t child[MAX_LINE_MOVES];
    bool first = true;
    const int rank = root_tables.ranked ? line_rank(t, p) : INT_MIN;
    for (int i = 0; i < list.size; i++) {
        int m = list.move[i];
        if (p > 0 && line_heads_contain(t.lines, p, m)) continue;
        if (root_tables.ranked && tablebase_root_rank(m) < rank) continue;
        info.depth = depth;
        info.current_move = m;
        info.current_index = i;
        info.move_count = list.size;
        if (t.index == 0) send_currmove(t, m, i);
        bool child_extended = false;
        int nd = extended_depth(depth, m, board, root, &child_extended);
        undo_rec undo;
        make_move(board, m, undo);
        int v;
        const ply_frame next = {1, NODE_PV, child_extended, child};
        if (first_iteration || first) {
            v = -search_node(t, next, -SCORE_LIMIT, -alpha, nd);
        } else {
            const ply_frame scout = {1, NODE_CUT, child_extended, child};
            v = -search_node(t, scout, -alpha - 1, -alpha, nd);
            if (v > alpha) {
                if (t.index == 0) {
                    clock_best_move_changed();
                    send_currmove(t, m, i);
                }
                v = -search_node(t, next, -SCORE_LIMIT, -alpha, nd);
            }
        }
        unmake_move(board, m, undo);
        list.value[i] =
            static_cast<int16_t>(v > alpha ? (v < SCORE_LIMIT ? v : SCORE_LIMIT) : -SCORE_LIMIT);
        if (v > best) {
            if (first || v > alpha) {
                line_rec& line = t.lines[p];
                line.move = static_cast<uint16_t>(m);
                line.value = line.tie_value = v;
                line.bound = v <= alpha         ? BOUND_UPPER
                             : v >= SCORE_LIMIT ? BOUND_LOWER
                                                : BOUND_EXACT;
                // The tables know the move's value; moves of one value are
                // ordered by the search's (tie_value).
                if (root_tables.in_tables) {
                    line.value = tablebase_root_value(m);
                    line.bound = BOUND_EXACT;
                }
                line.depth = depth;
                line_join(line.line, m, child);
                search_hooks.publish_line(t);
                if (t.index == 0) clock_line_found(p, depth, line.value);
            }
            best = v;
            if (v > alpha && !first_iteration) alpha = v;
        }
        first = false;
    }
    move_list_sort(list);
    if (best > -SCORE_LIMIT && best < SCORE_LIMIT) tt_save_line(t.lines[p].line, board, t.index);
    return best;
}

void search_poll(search_thread& t) {
    if (t.index != 0) {
        if (t.slot.stop) abandon_search();
        return;
    }
    search_hooks.poll_input(t);
    if (clock_poll_ends(t)) abandon_search();
}

void abandon_search() { throw search_abandoned{}; }

void search_run(const move_list& allowed) {
    generate_legal(root_moves, global_board);
    const int legal_moves = root_moves.size;
    if (allowed.size > 0) {
        int kept = 0;
        for (int i = 0; i < root_moves.size; i++)
            if (move_list_contains(allowed, root_moves.move[i]))
                root_moves.move[kept++] = root_moves.move[i];
        root_moves.size = kept;
    }
    // A root in the Syzygy tables keeps only the moves they rank best (with one
    // line the best-ranked): one move left is as forced as a single legal one.
    int choices = legal_moves;
    if (tablebase_rank_root(global_board, root_moves, options.multipv == 1))
        choices = root_moves.size;
    clock_plan_root(choices, root_moves.size);
    tt_next_generation();
    thread_timer_start(*search_threads[0]); // the search's clock, which the helpers read too
    resume_helpers();
    run_thread_search(*search_threads[0]);
    stop_helpers_and_wait();
}

// Thread 0 polls as often as the clock planned; helpers, which only read their
// stop flag, as often as their record says.
void run_thread_search(search_thread& t) {
    if (t.index == 0) t.slot.poll_countdown = t.slot.poll_interval = search_limits.poll_interval;
    try {
        copy_root(t.root_list);
        t.board = global_board;
        if (t.index != 0) thread_timer_start(t); // thread 0's is started before the helpers wake
        history_clear(t.history);
        eval_cache_clear(t.index);
        load_search_settings(t.settings);
        t.check_floor = 1 - t.settings.check_plies;
        rank_root_moves(t);
        if (t.index == 0)
            main_thread_iterations(t);
        else
            helper_iterations(t);
    } catch (const search_abandoned&) {
        refresh_thread_stats(t);
    }
}
