// The search driver: each thread's copy of the root, the search settings, the
// root ordering, iterative deepening with multi-PV for thread 0, and the root
// search that hands every new best line to the reporting.
#include "board/attack.h"
#include "board/move.h"
#include "board/picker.h"
#include "core/options.h"
#include "core/services.h"
#include "eval/eval.h"
#include "search/extensions.h"
#include "search/pool.h"
#include "search/search.h"
#include "search/tt.h"
#include "board/values.h"

#include <cinttypes>
#include <cstring>

board_rec global_board;
move_list root_moves;
search_hooks_rec search_hooks = {nullptr, nullptr};
search_settings_rec search_settings[MAX_THREADS];
move_list thread_root_lists[MAX_THREADS];

namespace {

constexpr int PERCENT = 100;
constexpr double CURRMOVE_SECONDS = 1.0;
constexpr double EASY_MOVE_SHARE = 0.2;
constexpr double STEADY_SHARE = 0.6;

int percent_to_history(int percent) { return (percent * HISTORY_ONE + PERCENT / 2) / PERCENT; }

void copy_root(move_list& list) {
    list.size = root_moves.size;
    memcpy(list.move, root_moves.move, sizeof(list.move[0]) * static_cast<size_t>(root_moves.size));
    memcpy(list.value, root_moves.value,
           sizeof(list.value[0]) * static_cast<size_t>(root_moves.size));
}

void send_currmove(int move, int index) {
    refresh_thread_stats(0);
    if (thread_slots[0].elapsed.get() < CURRMOVE_SECONDS) return;
    char text[MOVE_TEXT_SIZE];
    move_text(move, text, sizeof text);
    send_line("info currmove %s currmovenumber %d", text, index + 1);
}

bool is_line_head(int thread, int pv, int move) {
    for (int k = 0; k < pv; k++)
        if (best_lines[thread][k].move == move) return true;
    return false;
}

// The rules applied after each completed root search of thread 0; true when
// its search ends here.
bool iteration_ends(const move_list& list, int depth) {
    thread_slot& slot = thread_slots[0];
    root_info& info = root_infos[0];
    const search_limits_rec& limits = search_limits;
    // From now on the search may be cut off: the first line of the first
    // iteration always completes (the lines of depth 1 left unsearched by a
    // stop are not waited for; report_cut_lines shows those that were done).
    slot.stop_allowed = true;
    if (depth == 1 && list.size >= 2 && list.value[0] >= list.value[1] + EASY_MOVE_MARGIN)
        info.easy_move = true;
    if (depth > 1) {
        info.bad_before = info.bad_now;
        info.bad_now = false;
    }
    info.previous_value = best_lines[0][0].value;
    double elapsed = slot.elapsed.get();
    if (limits.depth_capped && slot.pv_index >= limits.last_multipv && depth >= limits.depth_cap)
        info.stop_request = true;
    if (node_limit_reached()) info.stop_request = true;
    if (limits.time_limited) {
        if (elapsed >= limits.target_time && !info.bad_before) info.stop_request = true;
        if (elapsed >= EASY_MOVE_SHARE * limits.target_time && info.easy_move)
            info.stop_request = true;
        if (elapsed >= STEADY_SHARE * limits.target_time && !info.bad_before && !info.best_changed)
            info.stop_request = true;
    }
    return slot.stop_allowed && (slot.stop || (info.stop_request && !limits.unbounded));
}

void main_thread_iterations(move_list& list, board_rec& board) {
    thread_slot& slot = thread_slots[0];
    root_info& info = root_infos[0];
    for (int depth = 1; depth <= MAX_DEPTH; depth++) {
        for (slot.pv_index = 0; slot.pv_index <= search_limits.last_multipv; slot.pv_index++) {
            if (slot.pv_index == 0) send_line("info depth %d", depth);
            slot.iteration_depth = depth;
            info.bad_now = false;
            info.best_changed = false;
            board = global_board;
            search_root_line(list, board, depth, depth <= 1, 0);
            refresh_thread_stats(0);
            if (slot.pv_index == search_limits.last_multipv)
                send_line("info depth %d seldepth %d time %.0f nodes %" PRId64 " nps %.0f", depth,
                          slot.seldepth, slot.elapsed.get() * MS_PER_SECOND, total_node_count(),
                          total_speed());
            if (iteration_ends(list, depth)) return;
        }
    }
}

void helper_iterations(move_list& list, board_rec& board, int thread) {
    thread_slot& slot = thread_slots[thread];
    for (int depth = 1; depth <= MAX_DEPTH; depth++) {
        board = global_board;
        slot.stop_allowed = true;
        slot.iteration_depth = depth;
        search_root_line(list, board, depth, depth <= 1, thread);
        refresh_thread_stats(thread);
    }
}

} // namespace

void count_node(int thread) {
    thread_slot& slot = thread_slots[thread];
    slot.node_count.add(1);
    if (--slot.poll_countdown <= 0) {
        slot.poll_countdown += slot.poll_interval;
        search_hooks.poll(thread);
    }
}

void load_search_settings(int thread) {
    search_settings_rec& s = search_settings[thread];
    const char* null_move = option_get("NullMove Pruning");
    s.null_move_enabled = !text_equals_nocase(null_move, "Never");
    s.null_move_fail_high_only = !text_equals_nocase(null_move, "Always") && s.null_move_enabled;
    s.null_move_reduction = option_spin("NullMove Reduction");
    const char* verify = option_get("Verification Search");
    s.verify_enabled = !text_equals_nocase(verify, "Never");
    s.verify_endgame_only = !text_equals_nocase(verify, "Always") && s.verify_enabled;
    s.verify_reduction = option_spin("Verification Reduction");
    s.history_pruning = option_is_true("History Pruning");
    s.history_threshold = percent_to_history(option_spin("History Threshold"));
    s.extended_history_pruning = option_is_true("Ostra Extended History Pruning");
    s.extended_history_threshold = percent_to_history(option_spin("Ostra History Threshold"));
    s.futility_pruning = option_is_true("Futility Pruning");
    s.futility_margin = option_spin("Futility Margin");
    s.extended_futility_margin = option_spin("Extended Futility Margin");
    s.delta_pruning = option_is_true("Delta Pruning");
    s.delta_margin = option_spin("Delta Margin");
    s.check_plies = option_spin("Quiescence Check Plies");
    s.check_floor = 1 - s.check_plies;
}

void rank_root_moves(move_list& list, board_rec& board, int thread) {
    for (int i = 0; i < list.size; i++) {
        int m = list.move[i];
        list.value[i] =
            static_cast<int16_t>(-(((m & MOVE_SQUARES_MASK) * 4) | move_promote_piece(m)));
    }
    move_list_sort(list);
    tt_entry slot = tt_lookup(board.key);
    int table_move = slot.found ? slot.move : 0;
    if (list.size >= 2) {
        score_move_list(list, board, 0, table_move, thread);
        move_list_sort(list);
    }
}

int search_root_line(move_list& list, board_rec& board, int depth, bool first_iteration,
                     int thread) {
    thread_slot& slot = thread_slots[thread];
    root_info& info = root_infos[thread];
    const int p = slot.pv_index;
    int best = SCORE_UNSET;
    int alpha = -SCORE_LIMIT;
    slot.node_count.add(1);
    slot.poll_countdown--;
    if (p == 0)
        for (int i = 0; i < list.size; i++) list.value[i] = SCORE_UNSET;

    attack_rec checkers;
    find_checkers(board, checkers);
    const bool single_reply = checkers.count > 0 && list.size == 1;
    uint16_t child[MAX_LINE_MOVES];
    bool first = true;
    for (int i = 0; i < list.size; i++) {
        int m = list.move[i];
        if (p > 0 && is_line_head(thread, p, m)) continue;
        info.depth = depth;
        info.current_move = m;
        info.current_index = i;
        info.move_count = list.size;
        if (thread == 0) send_currmove(m, i);
        bool child_extended = false;
        int nd = extended_depth(depth, m, board, single_reply, true, false, &child_extended);
        undo_rec undo;
        make_move(board, m, undo);
        int v;
        if (first_iteration || first) {
            v = -search_node(board, -SCORE_LIMIT, -alpha, nd, 1, child, NODE_PV, child_extended,
                             thread);
        } else {
            v = -search_node(board, -alpha - 1, -alpha, nd, 1, child, NODE_CUT, child_extended,
                             thread);
            if (v > alpha) {
                info.best_changed = true;
                info.easy_move = false;
                info.stop_request = false;
                if (thread == 0) send_currmove(m, i);
                v = -search_node(board, -SCORE_LIMIT, -alpha, nd, 1, child, NODE_PV, child_extended,
                                 thread);
            }
        }
        unmake_move(board, m, undo);
        list.value[i] =
            static_cast<int16_t>(v > alpha ? (v < SCORE_LIMIT ? v : SCORE_LIMIT) : -SCORE_LIMIT);
        if (v > best) {
            if (first || v > alpha) {
                line_rec& line = best_lines[thread][p];
                line.move = static_cast<uint16_t>(m);
                line.value = v;
                line.kind = v <= alpha ? BOUND_UPPER : v >= SCORE_LIMIT ? BOUND_LOWER : BOUND_EXACT;
                line.depth = depth;
                line_join(line.line, m, child);
                search_hooks.publish_line(thread);
            }
            best = v;
            if (v > alpha && !first_iteration) alpha = v;
        }
        first = false;
    }
    move_list_sort(list);
    if (best > -SCORE_LIMIT && best < SCORE_LIMIT)
        tt_save_line(best_lines[thread][p].line, board, thread);
    return best;
}

void run_thread_search(int thread) {
    thread_slot& slot = thread_slots[thread];
    try {
        move_list& list = thread_root_lists[thread];
        copy_root(list);
        board_rec& board = slot.board;
        board = global_board;
        thread_timer_start(thread);
        history_clear(thread);
        eval_cache_clear(thread);
        load_search_settings(thread);
        rank_root_moves(list, board, thread);
        if (thread == 0)
            main_thread_iterations(list, board);
        else
            helper_iterations(list, board, thread);
    } catch (const search_abandoned&) {
        refresh_thread_stats(thread);
    }
}
