// The full-width search: fail-soft principal-variation alpha-beta with rule
// draws, bitbases, mate-distance bounds, the transposition table, null move
// with verification, razoring, internal iterative deepening, extensions,
// history pruning, futility pruning and history reductions.
#include "board/attack.h"
#include "board/move.h"
#include "board/picker.h"
#include "board/values.h"
#include "egbb/egbb.h"
#include "eval/eval.h"
#include "search/extensions.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/tt.h"

#include <span>

namespace {

constexpr int NULL_MOVE_MIN_DEPTH = 2;
constexpr int IID_MIN_DEPTH = 3;
constexpr int REDUCTION_MIN_PLAYED = 3;
constexpr int REDUCTION_MIN_DEPTH = 3;
constexpr int PV_REDUCTION_MIN_PLAYED = 6;
constexpr int VERIFY_ENDGAME_MEN = 3; // pieces (king included) up to which the endgame verifies
constexpr int FUTILITY_ODD_DEPTH_EXTRA = 100;

bool is_scout(int node_type) { return node_type != NODE_PV; }

// Bitbase values and material draws; true with *value when the node is decided.
bool endgame_value(search_thread& t, int height, int* value) {
    board_rec& board = t.board;
    int men = board.piece_total;
    if (t.settings.bitbase_values && men <= BITBASE_MAX_MEN) {
        int limit = 2 * t.slot.iteration_depth / 3;
        if (men == BITBASE_MAX_MEN && height > limit) return false;
        bool probe =
            height >= limit || board.capture_square != NO_SQUARE || is_pawn(board.last_moved_piece);
        int stored;
        if (probe && bitbases_probe(board, &stored)) {
            t.slot.tb_hits.add(1);
            *value = score_from_table(stored, height);
            return true;
        }
    }
    if (men <= DRAW_RECOGNIZER_MEN && recognize_draw(board, t.index)) {
        *value = DRAW_VALUE;
        return true;
    }
    return false;
}

// The cut-off a table entry gives in a scout node, if any.
bool table_cutoff(const tt_entry& e, int depth, int alpha, int beta, int height, int* value) {
    if (!e.found) return false;
    int bound = e.bound;
    if (e.depth < depth) {
        // A mate bound stays valid at any depth.
        if (e.value < -MATE_FLOOR && (bound & BOUND_UPPER))
            bound = BOUND_UPPER;
        else if (e.value > MATE_FLOOR && (bound & BOUND_LOWER))
            bound = BOUND_LOWER;
        else
            return false;
    }
    int v = score_from_table(e.value, height);
    if (bound == BOUND_EXACT || ((bound & BOUND_LOWER) && v >= beta) ||
        ((bound & BOUND_UPPER) && v <= alpha)) {
        *value = v;
        return true;
    }
    return false;
}

// The bound bits of a value found with the window old_alpha..beta.
int window_bound(int value, int old_alpha, int beta) {
    return (value > old_alpha ? BOUND_LOWER : 0) + (value < beta ? BOUND_UPPER : 0);
}

void store(search_thread& t, int height, int depth, int best, int best_move, int bound) {
    tt_save(t.board.key, best_move, depth, score_to_table(best, height),
            bound_to_table(best, height, bound), t.index);
}

// A quiet best move becomes a killer and gains history; when it cut off, the
// quiet moves played (it the last of them) count as tries and it as a hit.
void bookkeeping(search_thread& t, int height, int depth, int best_move, bool cut_off,
                 std::span<const uint16_t> played) {
    const board_rec& board = t.board;
    if (best_move == 0 || move_is_tactical(board, best_move)) return;
    history_reward(t.history, height, best_move, depth, board);
    if (cut_off)
        history_tries_hits(t.history, best_move, played.data(), static_cast<int>(played.size()),
                           board);
}

int history_limit(int threshold, int depth) { return 2 * threshold / ((depth + 1) & ~1); }

int futility_margin(const search_settings_rec& s, int depth) {
    if (depth == 1) return s.futility_margin;
    return s.extended_futility_margin + FUTILITY_ODD_DEPTH_EXTRA * (depth % 2);
}

// Never a castling, whose king lands where no man attacks (a Chess960
// castling's to-square is its rook's).
bool attacked_and_undefended(const board_rec& board, int move) {
    int to = move_to(move);
    int me = board.turn;
    return square_attacked_by(board, to, me ^ 1) && !square_attacked_by(board, to, me) &&
           move_kind(move) != MOVE_CASTLE;
}

// The picker of a node at height, with the thread's killers of that height.
void start_picker(picker_rec& picker, search_thread& t, int table_move, int height, int entry) {
    const uint16_t* killers = t.history.killers[height];
    picker_start(picker, t.board, table_move, killers[0], killers[1], entry);
}

// What the move loop does with a move: prune it (a pruned move stands for value,
// SCORE_UNSET when for nothing), or search its child to depth, reduced or not.
struct move_verdict {
    bool prune;
    int value;
    int depth;
    bool reduced;
};

// What the move loop of a node carries from one move to the next for the
// pruning and reduction rules.
struct move_loop {
    int depth; // the node's remaining depth
    bool pv;
    bool in_check;
    int history_floor; // late quiet moves below this history rate are pruned near the leaves
    int played;        // moves searched so far
    int opt;           // the static evaluation plus the futility margin, SCORE_LIMIT until needed
    bool tactical_run; // every move tested for a reduction so far was tactical
};

// The pruning and reduction decision on the move picker_next just returned, not
// yet made. child_depth is its depth after the extensions.
inline move_verdict judge_move(search_thread& t, move_loop& loop, const picker_rec& picker,
                               int move, int child_depth, int alpha, int beta) {
    move_verdict verdict = {false, SCORE_UNSET, child_depth, false};
    if (loop.in_check) return verdict;
    board_rec& board = t.board;
    const search_settings_rec& settings = t.settings;
    const int depth = loop.depth, played = loop.played;
    const bool pv = loop.pv;
    const bool extended = child_depth == depth;
    bool reducible = false;
    if (depth > HISTORY_PRUNING_MAX_DEPTH || pv) {
        reducible = settings.history_pruning && !extended;
    } else if (!extended) {
        const bool passer = pushes_passed_pawn(board, move);
        // History pruning: a late quiet move that has seldom cut off.
        if (played >= depth + 1 && !passer &&
            picker_history_value(picker, t.history) < loop.history_floor) {
            verdict.prune = true;
            return verdict;
        }
        // Futility pruning: a quiet move that cannot lift the static evaluation to alpha.
        if (settings.futility_pruning && depth <= FUTILITY_MAX_DEPTH &&
            !move_is_tactical(board, move) && !passer) {
            if (loop.opt == SCORE_LIMIT)
                loop.opt =
                    evaluate_cached(board, alpha, beta, t.index) + futility_margin(settings, depth);
            if (loop.opt <= alpha) {
                verdict.prune = true;
                verdict.value = loop.opt;
                return verdict;
            }
        }
        reducible = settings.history_pruning;
    }
    // History reductions of a late move, unless it is one of the tactical moves
    // that lead the node's list: one ply (in a PV node only once six moves have
    // been searched), and one more for a move that loses material on a square
    // the opponent attacks and the mover does not defend.
    if (reducible && played >= REDUCTION_MIN_PLAYED && depth >= REDUCTION_MIN_DEPTH &&
        !pushes_passed_pawn(board, move)) {
        const bool tactical = move_is_tactical(board, move);
        if (!tactical) loop.tactical_run = false;
        if (!(tactical && loop.tactical_run)) {
            if (!pv || played >= PV_REDUCTION_MIN_PLAYED) {
                verdict.depth--;
                verdict.reduced = true;
            }
            if (attacked_and_undefended(board, move) && !capture_not_losing(move, board)) {
                verdict.depth--;
                verdict.reduced = true;
            }
        }
    }
    return verdict;
}

} // namespace

int search_node(search_thread& t, const ply_frame& f, int alpha, int beta, int depth) {
    const search_settings_rec& settings = t.settings;
    board_rec& board = t.board;
    const int height = f.height;
    uint16_t* const line = f.line;
    int node_type = f.node_type;

    // Step 1. The horizon. The quiescence search takes no node type: it reads the
    // depth down to which it tries quiet checks from the thread's record. That
    // floor belongs to the node that enters it (a PV node's quiescence search
    // looks one ply deeper for checks), so it is set here, on the one path from
    // the full-width search into a quiescence tree; razoring's quiescence search
    // keeps the floor set last.
    if (depth <= 0) {
        t.check_floor = node_type == NODE_PV ? -settings.check_plies : 1 - settings.check_plies;
        return quiesce(t, f, alpha, beta, 0);
    }
    count_node(t);
    line[0] = 0;
    update_seldepth(t, height);

    // Step 2. Rule draws, bitbases and material draws.
    if (is_rule_draw(board)) return DRAW_VALUE;
    int decided;
    if (endgame_value(t, height, &decided)) return decided;

    // Step 3. Mate-distance bounds.
    int bounded;
    if (mate_distance_cut(board, height, alpha, beta, &bounded)) return bounded;

    // Step 4. Transposition table: a first move, and a cut-off in a scout node.
    tt_entry entry = tt_lookup(board.key);
    int table_move = entry.found ? entry.move : 0;
    if (is_scout(node_type) && table_cutoff(entry, depth, alpha, beta, height, &decided))
        return decided;

    // Step 4b. Syzygy tables right after a conversion: a value for good, kept at
    // the greatest depth so that the table answers the next visit.
    if (tablebase_probes(t, depth) && tablebase_value(t, height, &decided)) {
        store(t, height, TT_DEPTH_MAX, decided, 0, BOUND_EXACT);
        return decided;
    }

    // Step 5. The height limit.
    if (height >= MAX_HEIGHT) return evaluate_cached(board, alpha, beta, t.index);

    const int old_alpha = alpha;
    attack_rec checkers;
    find_checkers(board, checkers);
    const bool in_check = checkers.count > 0;
    const int me = board.turn;
    uint16_t child[MAX_LINE_MOVES];
    undo_rec undo;

    // Step 6. Null move, with a verification search of its cut-off.
    const int r = settings.null_move_reduction;
    bool null_tried = false;
    if (settings.null_move_enabled && depth >= NULL_MOVE_MIN_DEPTH && is_scout(node_type) &&
        !in_check && beta >= -MATE_FLOOR && beta <= MATE_FLOOR && board.piece_count[me] >= 2 &&
        (!settings.null_move_fail_high_only || depth <= r + 1 ||
         evaluate_cached(board, alpha, beta, t.index) >= beta)) {
        null_tried = true;
        make_null_move(board, undo);
        tt_prefetch(board.key);
        const ply_frame null_frame = {height + 1, -node_type, false, child};
        int v = -search_node(t, null_frame, -beta, -beta + 1, depth - r - 1);
        unmake_null_move(board, undo);
        tt_prefetch(board.key);
        if (v >= beta) {
            bool verify =
                settings.verify_enabled && depth > settings.verify_reduction &&
                !(settings.verify_endgame_only && board.piece_count[me] > VERIFY_ENDGAME_MEN);
            if (!verify) {
                int value = v < MATE_FLOOR ? v : MATE_FLOOR;
                store(t, height, depth, value, 0, window_bound(value, old_alpha, beta));
                return value;
            }
            const verification_result w = search_verification(
                t, f, alpha, beta, depth - settings.verify_reduction, table_move);
            if (w.value >= beta) {
                const uint16_t played[1] = {static_cast<uint16_t>(w.best_move)};
                bookkeeping(t, height, depth, w.best_move, w.value >= beta, played);
                store(t, height, depth, w.value, w.best_move,
                      window_bound(w.value, old_alpha, beta));
                return w.value;
            }
        }
    }

    // Step 7. Razoring, where the null move cannot look.
    if (!null_tried && (!settings.null_move_enabled || depth < NULL_MOVE_MIN_DEPTH) &&
        is_scout(node_type) && depth <= RAZOR_MAX_DEPTH) {
        int e = evaluate_cached(board, alpha, beta, t.index);
        if (e < beta - RAZOR_MARGIN) {
            int q = quiesce(t, f, alpha, beta, 0);
            if (q < beta) return q;
        }
    }

    // Step 8. Internal iterative deepening finds a first move for a PV node.
    if (node_type == NODE_PV && depth >= IID_MIN_DEPTH && table_move == 0) {
        int d = depth - 2 < depth / 2 ? depth - 2 : depth / 2;
        const ply_frame iid_frame = {height, NODE_PV, false, child};
        int v = search_node(t, iid_frame, alpha, beta, d);
        if (v <= alpha) search_node(t, iid_frame, -SCORE_LIMIT, beta, d);
        table_move = child[0];
    }

    // Step 9. The move picker; in check, every evasion sorted at once.
    picker_rec picker;
    bool single_reply = false;
    if (in_check) {
        start_picker(picker, t, table_move, height, SEQ_IN_CHECK);
        generate_evasions(picker.list, board, checkers, EVASIONS_LEGAL);
        single_reply = picker.list.size == 1;
        if (picker.list.size >= 2) {
            score_move_list(picker.list, board, height, table_move, t.history);
            move_list_sort(picker.list);
        }
    } else {
        start_picker(picker, t, table_move, height, SEQ_NORMAL);
    }

    // Step 10. The move loop.
    int best = SCORE_UNSET;
    int best_move = 0;
    uint16_t searched[MAX_MOVES];
    const bool pv = node_type == NODE_PV;
    const extension_node extension = {
        .single_reply = single_reply, .in_pv = pv, .capture_extended = f.capture_extended};
    move_loop loop = {.depth = depth,
                      .pv = pv,
                      .in_check = in_check,
                      .history_floor = depth <= HISTORY_PRUNING_MAX_DEPTH && !pv
                                           ? history_limit(settings.history_threshold, depth)
                                           : 0,
                      .played = 0,
                      .opt = SCORE_LIMIT,
                      .tactical_run = true};
    for (int m; (m = picker_next(picker, t.history)) != 0;) {
        // The child's table slots load while the move is looked at.
        uint64_t child_key = move_prefetch_key(board, m);
        tt_prefetch(child_key);
        eval_cache_prefetch(child_key, t.index);

        // Step 11. Extensions.
        bool child_extended = false;
        int nd = extended_depth(depth, m, board, extension, &child_extended);

        // Step 12. History pruning, futility pruning and history reductions.
        const move_verdict verdict = judge_move(t, loop, picker, m, nd, alpha, beta);
        if (verdict.prune) {
            if (verdict.value > best) {
                best = verdict.value;
                line[0] = 0;
            }
            continue;
        }
        nd = verdict.depth;

        // Step 13. The child's search: the first move of a PV node with the full
        // window, the others with a null window first; a reduced move that fails
        // high is searched again a ply deeper.
        make_move(board, m, undo);
        tt_prefetch(board.key);
        int v;
        if (pv && best == SCORE_UNSET) {
            const ply_frame next = {height + 1, NODE_PV, child_extended, child};
            v = -search_node(t, next, -beta, -alpha, nd);
        } else if (pv) {
            const ply_frame scout = {height + 1, NODE_CUT, child_extended, child};
            v = -search_node(t, scout, -alpha - 1, -alpha, nd);
            if (v > alpha) {
                const ply_frame next = {height + 1, NODE_PV, child_extended, child};
                v = -search_node(t, next, -beta, -alpha, nd);
            }
        } else {
            const ply_frame next = {height + 1, -node_type, child_extended, child};
            v = -search_node(t, next, -beta, -alpha, nd);
        }
        if (verdict.reduced && v >= beta) {
            const ply_frame next = {height + 1, -node_type, child_extended, child};
            v = -search_node(t, next, -beta, -alpha, nd + 1);
        }
        unmake_move(board, m, undo);
        // The child's subtree may have pushed this node's slot out of the cache
        // (or another thread taken it): load it again for the store that follows.
        tt_prefetch(board.key);
        searched[loop.played++] = static_cast<uint16_t>(m);

        // Step 14. The best move so far, and the cut-off.
        if (v > best) {
            line_join(line, m, child);
            best = v;
            if (v > alpha) {
                alpha = v;
                best_move = m;
                if (v >= beta) break;
            }
        }
        if (node_type == NODE_CUT) node_type = NODE_ALL;
    }

    // Step 15. Mate or stalemate, the history tables and the table slot.
    if (best == SCORE_UNSET) return in_check ? height - MATE_VALUE : DRAW_VALUE;
    bookkeeping(t, height, depth, best_move, best >= beta,
                std::span<const uint16_t>(searched, static_cast<size_t>(loop.played)));
    store(t, height, depth, best, best_move, window_bound(best, old_alpha, beta));
    return best;
}

verification_result search_verification(search_thread& t, const ply_frame& f, int alpha, int beta,
                                        int depth, int table_move) {
    board_rec& board = t.board;
    const int height = f.height;
    uint16_t* const line = f.line;
    count_node(t);
    line[0] = 0;
    update_seldepth(t, height);
    verification_result result = {SCORE_UNSET, 0};
    picker_rec picker;
    start_picker(picker, t, table_move, height, SEQ_NORMAL);
    uint16_t child[MAX_LINE_MOVES];
    undo_rec undo;
    // The node stands for a scout node out of check (a null move's parent).
    const extension_node scout = {.single_reply = false, .in_pv = false, .capture_extended = false};
    for (int m; (m = picker_next(picker, t.history)) != 0;) {
        bool child_extended = false;
        int nd = extended_depth(depth, m, board, scout, &child_extended);
        make_move(board, m, undo);
        const ply_frame next = {height + 1, NODE_ALL, child_extended, child};
        int v = -search_node(t, next, -beta, -alpha, nd);
        unmake_move(board, m, undo);
        if (v > result.value) {
            result.value = v;
            line_join(line, m, child);
            if (v > alpha) {
                alpha = v;
                result.best_move = m;
                if (v >= beta) return result;
            }
        }
    }
    if (result.value == SCORE_UNSET) result.value = DRAW_VALUE;
    return result;
}
