#include "search/tablebase.h"

#include "board/move.h"
#include "board/values.h"
#include "core/options.h"
#include "egbb/egbb.h"
#include "egbb/egbbdll.h"
#include "search/tt.h"

#include <algorithm>
#include <climits>

root_tables_rec root_tables;

static_assert(SYZYGY_PROBE_LIMIT_MAX == BITBASE_MAX_MEN,
              "the option's range is what a probe holds");

namespace {

// A rank is the outcome's class times RANK_CLASS plus the order within it.
constexpr int RANK_CLASS = 100000;
constexpr int CLASS_WIN = 2, CLASS_DRAW = 1, CLASS_LOSS = 0;
constexpr int DISTANCE_CAP = RANK_CLASS / 5; // no table's distance comes near it
// Within the draws that the 50-move rule makes of wins and losses: a cursed
// win above every draw, a blessed loss below.
constexpr int CURSED_BASE = 4 * DISTANCE_CAP, DRAW_BASE = 2 * DISTANCE_CAP;

// The outcome that counts: with the 50-move rule a cursed win and a blessed
// loss are draws, without it a win and a loss.
int counted_outcome(int outcome, bool rule50) {
    if (outcome == EGBB_CURSED_WIN) return rule50 ? EGBB_DRAW : EGBB_WIN;
    if (outcome == EGBB_BLESSED_LOSS) return rule50 ? EGBB_DRAW : EGBB_LOSS;
    return outcome;
}

int move_rank(const egbb_root_move& r, bool rule50) {
    int distance = std::min(r.distance, DISTANCE_CAP);
    switch (counted_outcome(r.outcome, rule50)) {
    case EGBB_WIN:
        return CLASS_WIN * RANK_CLASS + DISTANCE_CAP - distance;
    case EGBB_LOSS:
        return CLASS_LOSS * RANK_CLASS + distance;
    default:
        if (r.outcome == EGBB_CURSED_WIN) return CLASS_DRAW * RANK_CLASS + CURSED_BASE - distance;
        if (r.outcome == EGBB_BLESSED_LOSS) return CLASS_DRAW * RANK_CLASS + distance;
        return CLASS_DRAW * RANK_CLASS + DRAW_BASE;
    }
}

// The value the move keeps: a win z plies before its conversion
// EGBB_TABLE_WIN - z (at least EGBB_TABLE_WIN_UNKNOWN), a loss its negation.
int move_value(const egbb_root_move& r, bool rule50) {
    int outcome = counted_outcome(r.outcome, rule50);
    if (outcome == EGBB_DRAW) return DRAW_VALUE;
    int win = r.distance > 0 ? EGBB_TABLE_WIN - std::min(r.distance, EGBB_DISTANCE_MAX + 1)
                             : EGBB_TABLE_WIN_UNKNOWN;
    return outcome == EGBB_WIN ? win : -win;
}

// The library's promotion code of a move (EGBB_NO_PIECE for none).
int promotion_of(int move) {
    if (move_kind(move) != MOVE_PROMOTION) return EGBB_NO_PIECE;
    constexpr int codes[] = {EGBB_WHITE_KNIGHT, EGBB_WHITE_BISHOP, EGBB_WHITE_ROOK,
                             EGBB_WHITE_QUEEN};
    return codes[move_promote_piece(move)];
}

const egbb_root_move* found_move(const egbb_root_move* found, int count, int move) {
    for (int i = 0; i < count; i++)
        if (found[i].from == move_from_index(move) && found[i].to == move_to_index(move) &&
            found[i].promotion == promotion_of(move))
            return &found[i];
    return nullptr;
}

int root_index(int move) {
    for (int i = 0; i < root_tables.count; i++)
        if (root_tables.move[i] == move) return i;
    return -1;
}

int probe_limit() { return std::min(options.syzygy_probe_limit, BITBASE_MAX_MEN); }

} // namespace

bool tablebase_rank_root(const board_rec& board, move_list& moves, bool one_line) {
    root_tables.in_tables = root_tables.ranked = false;
    root_tables.count = 0;
    if (!bitbases_probes_outcomes() || board.piece_total > probe_limit() || moves.size == 0)
        return false;
    egbb_root_move found[EGBB_ROOT_MOVES_MAX];
    int count = bitbases_probe_root(board, found, EGBB_ROOT_MOVES_MAX);
    if (count < 0) return false;
    search_threads[0]->slot.tb_hits.add(count);
    const bool rule50 = options.syzygy_50_move_rule;
    int rank[MAX_MOVES], value[MAX_MOVES];
    int best = INT_MIN;
    bool distances = true;
    for (int i = 0; i < moves.size; i++) {
        const egbb_root_move* r = found_move(found, count, moves.move[i]);
        if (r == nullptr) return false; // the tables' moves are not ours: do without them
        rank[i] = move_rank(*r, rule50);
        value[i] = move_value(*r, rule50);
        best = std::max(best, rank[i]);
        distances = distances && (r->outcome == EGBB_DRAW || r->distance > 0);
    }
    const int floor = one_line ? best : best / RANK_CLASS * RANK_CLASS;
    int kept = 0;
    for (int i = 0; i < moves.size; i++) {
        if (rank[i] < floor) continue;
        root_tables.move[kept] = moves.move[i];
        root_tables.rank[kept] = rank[i];
        root_tables.value[kept] = value[i];
        moves.move[kept++] = moves.move[i];
    }
    const bool removed = kept < moves.size;
    moves.size = root_tables.count = kept;
    root_tables.in_tables = true;
    root_tables.ranked = distances;
    return removed;
}

int tablebase_root_rank(int move) {
    int i = root_index(move);
    return i >= 0 ? root_tables.rank[i] : INT_MIN;
}

int tablebase_root_value(int move) {
    int i = root_index(move);
    return i >= 0 ? root_tables.value[i] : DRAW_VALUE;
}

void tablebase_load_settings(search_settings_rec& s) {
    bool outcomes = bitbases_probes_outcomes();
    s.bitbase_values = bitbases_loaded && !outcomes;
    s.tablebase_men = outcomes && !root_tables.ranked ? probe_limit() : 0;
    s.tablebase_depth = options.syzygy_probe_depth;
    s.tablebase_rule50 = options.syzygy_50_move_rule;
}

bool tablebase_value(search_thread& t, int height, int* value) {
    int outcome;
    if (!bitbases_probe_wdl(t.board, &outcome)) return false;
    t.slot.tb_hits.add(1);
    if (t.settings.tablebase_rule50 && (outcome == EGBB_CURSED_WIN || outcome == EGBB_BLESSED_LOSS))
        outcome = EGBB_DRAW;
    if (outcome == EGBB_DRAW)
        *value = DRAW_VALUE;
    else if (outcome > 0)
        *value = score_from_table(EGBB_TABLE_WIN_UNKNOWN, height);
    else if (is_checkmated(t.board)) // a mate by a capture or a pawn move: the mate's own value
        *value = height - MATE_VALUE;
    else
        *value = score_from_table(-EGBB_TABLE_WIN_UNKNOWN, height);
    return true;
}
