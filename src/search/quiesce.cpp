// The quiescence search: captures and promotions (and, near the horizon, quiet
// checks) until the position is quiet, standing pat on the static evaluation;
// every evasion when in check. No table, no killers, no history.
#include "board/attack.h"
#include "board/move.h"
#include "board/picker.h"
#include "board/values.h"
#include "eval/eval.h"
#include "search/extensions.h"
#include "search/search.h"

namespace {

constexpr int DELTA_EN_PASSANT_GAIN = PAWN_VALUE;
constexpr int DELTA_PROMOTION_GAIN = QUEEN_VALUE - PAWN_VALUE;

const int corner_squares[4] = {A1, H1, A8, H8};

// Quiet evasions order below every tactical move.
int order_value(const board_rec& board, int move) {
    return move_is_tactical(board, move) ? capture_order_value(board, move) : QUIET_ORDER_OFFSET;
}

void order(move_list& list, const board_rec& board) {
    if (list.size < 2) return;
    for (int i = 0; i < list.size; i++)
        list.value[i] = static_cast<int16_t>(order_value(board, list.move[i]));
    move_list_sort(list);
}

// A bare king in a corner with every neighbour square occupied by its own men or
// attacked: stalemate (the node is not in check).
bool bare_king_stalemated(const board_rec& board) {
    int me = board.turn;
    if (board.pawn_count[me] != 0 || board.piece_count[me] != 1) return false;
    int king = king_square(board, me);
    bool corner = false;
    for (int sq : corner_squares) corner |= sq == king;
    if (!corner) return false;
    for (const int* step = king_steps; *step != 0; step++) {
        int sq = king + *step;
        int code = board.square[sq];
        if (code == OFF_BOARD || is_colour(code, me)) continue;
        if (!square_attacked_by(board, sq, me ^ 1)) return false;
    }
    return true;
}

bool delta_exempt(board_rec& board, int move) {
    int me = board.turn;
    int from = move_from(move), to = move_to(move);
    int victim = board.square[to];
    int to_row = relative_row(square_row(to), me);
    if (is_pawn(board.square[from]) && (to_row == ROW_SEVENTH || to_row == ROW_EIGHTH)) return true;
    if (victim != EMPTY && type_index[victim] == QUEEN_TYPE) return true;
    if (victim != EMPTY && is_pawn(victim) && (to_row == ROW_FIRST || to_row == ROW_SECOND))
        return true;
    return move_gives_check(board, move);
}

// Delta pruning: whether the move's likely gain leaves opt at alpha or below,
// with *reach what it lifts opt to: the victim's value, or, where the opponent
// can take back, the trade (at least half the victim); and the promotion.
// Since the gain is never below the one with a take-back, the attack on the
// square is looked at only when that one does not already pass alpha.
bool delta_prunes(const board_rec& board, int move, int opt, int alpha, int* reach) {
    int gain = DELTA_EN_PASSANT_GAIN;
    if (move_kind(move) != MOVE_EN_PASSANT) {
        int promotion = move_kind(move) == MOVE_PROMOTION ? DELTA_PROMOTION_GAIN : 0;
        int to = move_to(move);
        int victim = board.square[to];
        gain = promotion;
        if (victim != EMPTY) {
            int v = piece_value[victim];
            int trade = v - piece_value[board.square[move_from(move)]];
            int taken_back = (trade > v / 2 ? trade : v / 2) + promotion;
            if (opt + taken_back > alpha) return false;
            gain = square_attacked_by(board, to, board.turn ^ 1) ? taken_back : v + promotion;
        }
    }
    *reach = opt + gain;
    return *reach <= alpha;
}

// What delta_gain can give at most: the victim's whole value (and the promotion).
int delta_gain_bound(const board_rec& board, int move) {
    if (move_kind(move) == MOVE_EN_PASSANT) return DELTA_EN_PASSANT_GAIN;
    int gain = piece_value[board.square[move_to(move)]];
    if (move_kind(move) == MOVE_PROMOTION) gain += DELTA_PROMOTION_GAIN;
    return gain;
}

void add_checking_castles(move_list& list, board_rec& board) {
    move_list castles;
    castles.size = 0;
    generate_castles(castles, board);
    for (int i = 0; i < castles.size; i++) add_if_checking(list, castles.move[i], board);
}

} // namespace

int quiesce(search_thread& t, const ply_frame& f, int alpha, int beta, int depth) {
    board_rec& board = t.board;
    const int height = f.height;
    uint16_t* const line = f.line;
    const bool null_window = beta == alpha + 1;

    // Step 1. The node count.
    count_node(t);
    line[0] = 0;
    update_seldepth(t, height);

    // Step 2. Rule draws and material draws.
    if (is_rule_draw(board)) return DRAW_VALUE;
    if (board.piece_total <= DRAW_RECOGNIZER_MEN && recognize_draw(board, t.index))
        return DRAW_VALUE;

    // Step 3. Mate-distance bounds.
    int bounded;
    if (mate_distance_cut(board, height, alpha, beta, &bounded)) return bounded;

    // Step 4. The checkers, and the height limit. A check does not use up a
    // ply of the quiet checks' depth.
    attack_rec checkers;
    find_checkers(board, checkers);
    const bool in_check = checkers.count > 0;
    const int effective_depth = in_check ? depth + 1 : depth;
    if (height >= MAX_HEIGHT) return evaluate_cached(board, alpha, beta, t.index);

    const search_settings_rec& settings = t.settings;
    int best = SCORE_UNSET;
    int opt = SCORE_LIMIT;
    // Step 5. Out of check: a cornered bare king's stalemate, then standing pat
    // on the static evaluation, which is also the base of delta pruning.
    if (!in_check) {
        if (bare_king_stalemated(board)) return DRAW_VALUE;
        int e = evaluate_cached(board, alpha, beta, t.index);
        best = e;
        if (e > alpha) {
            alpha = e;
            if (e >= beta) return e;
        }
        if (settings.delta_pruning) opt = e + settings.delta_margin;
    }
    const bool delta = settings.delta_pruning && null_window && !in_check;

    // Step 6. The stages: every evasion in check; else the captures, and the
    // quiet checks while the depth has not passed the thread's check floor.
    int entry = in_check ? SEQ_Q_EVASIONS
                         : (effective_depth >= t.check_floor ? SEQ_Q_CHECKS : SEQ_Q_CAPTURES);
    uint16_t child[MAX_LINE_MOVES];
    const ply_frame next = {height + 1, NODE_PV, false, child};
    move_list list;
    for (int stage; (stage = stage_sequence[entry]) != STAGE_END; entry++) {
        list.size = 0;
        if (stage == STAGE_Q_EVASIONS) {
            generate_evasions(list, board, checkers, EVASIONS_PSEUDO_LEGAL);
            order(list, board);
        } else if (stage == STAGE_Q_CAPTURES) {
            generate_captures(list, board);
            if (board.en_passant_square != NO_SQUARE) generate_ep_captures(list, board);
            order(list, board);
        } else {
            generate_quiet_checks(list, board);
            add_checking_castles(list, board);
        }
        for (int i = 0; i < list.size; i++) {
            int m = list.move[i];
            // Step 7. Losing captures, under-promotions and losing checks are
            // skipped, and so is every illegal move.
            if (stage == STAGE_Q_CAPTURES) {
                if (is_under_promotion(m)) continue;
                // A capture the delta test would prune without raising best changes nothing,
                // legal or not: dropped before the exchange and legality tests.
                if (delta && opt + delta_gain_bound(board, m) <= best && best <= alpha &&
                    !delta_exempt(board, m))
                    continue;
                if (!capture_not_losing(m, board)) continue;
            }
            if (stage == STAGE_Q_CHECKS && !exchange_at_least(m, board, 0)) continue;
            if (!keeps_king_safe(board, m)) continue;
            eval_cache_prefetch(move_prefetch_key(board, m), t.index);
            // Step 8. Delta pruning: the move's likely gain cannot lift the
            // evaluation to alpha.
            if (delta) {
                int reach = 0;
                // The exemptions (a check among them) cost more than the gain: test them last.
                if (delta_prunes(board, m, opt, alpha, &reach) && !delta_exempt(board, m)) {
                    if (reach > best) {
                        best = reach;
                        line[0] = 0;
                    }
                    continue;
                }
            }
            // Step 9. The child's search, the best move so far and the cut-off.
            undo_rec undo;
            make_move(board, m, undo);
            int v = -quiesce(t, next, -beta, -alpha, effective_depth - 1);
            unmake_move(board, m, undo);
            if (v > best) {
                line_join(line, m, child);
                best = v;
                if (v > alpha) {
                    if (v >= beta) return v;
                    alpha = v;
                }
            }
        }
    }
    // Step 10. No move searched: in check, mate; else the stand-pat value.
    return best != SCORE_UNSET ? best : height - MATE_VALUE;
}
