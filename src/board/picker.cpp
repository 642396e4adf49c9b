#include "board/picker.h"

#include "board/attack.h"

#include <cstring>

namespace {

void sort_captures(move_list& list, const board_rec& board) {
    if (list.size < 2) return;
    for (int i = 0; i < list.size; i++)
        list.value[i] = static_cast<int16_t>(capture_order_value(board, list.move[i]));
    move_list_sort(list);
}

// Half the quiet moves or more have never been rewarded: they share the lowest
// value, so the stable sort puts them last in generation order. They are set
// aside (without a branch) and only the others are sorted.
void sort_quiets(move_list& list, const board_rec& board, const history_rec& h) {
    if (list.size < 2) return;
    move_t unrewarded[MAX_MOVES];
    int size = list.size, kept = 0, rest = 0;
    for (int i = 0; i < size; i++) {
        move_t m = list.move[i];
        int score = h.score[history_index(board, m)];
        // Each move is written to both arrays but only one counter advances, so the next move
        // overwrites the unwanted copy. kept never exceeds i, so no unread move is lost. Scores 5,
        // 0, 7 leave the first and third moves in the list and the second in unrewarded.
        list.move[kept] = m;
        list.value[kept] = static_cast<int16_t>(score + QUIET_ORDER_OFFSET);
        unrewarded[rest] = m;
        kept += score != 0;
        rest += score == 0;
    }
    // The shorter size limits the sort to rewarded moves. Its sentinel may overwrite the entry
    // behind them, which the loop below fills again.
    list.size = kept;
    move_list_sort(list);
    for (int i = 0; i < rest; i++) {
        list.move[kept + i] = unrewarded[i];
        list.value[kept + i] = static_cast<int16_t>(QUIET_ORDER_OFFSET);
    }
    list.size = size;
}

// Refills the list for the stage; false for the end code.
bool run_stage(picker_rec& p, int code, const history_rec& h) {
    board_rec& board = *p.board;
    p.list.size = 0;
    p.next_index = 0;
    p.stage = code;
    switch (code) {
    case STAGE_HASH:
        // Stored moves enter the list untested, as they may come from another position; passes
        // checks them before they are returned.
        if (p.hash_move != 0) p.list.move[p.list.size++] = static_cast<move_t>(p.hash_move);
        return true;
    case STAGE_CAPTURES:
        generate_captures(p.list, board);
        generate_ep_captures(p.list, board);
        sort_captures(p.list, board);
        return true;
    case STAGE_LOSING:
        for (int i = 0; i < p.bad_count; i++) p.list.move[i] = p.bad_moves[i];
        p.list.size = p.bad_count;
        return true;
    case STAGE_KILLERS:
        if (p.first_killer != 0) p.list.move[p.list.size++] = static_cast<move_t>(p.first_killer);
        if (p.second_killer != 0) p.list.move[p.list.size++] = static_cast<move_t>(p.second_killer);
        return true;
    case STAGE_QUIETS:
        generate_quiets(p.list, board);
        generate_castles(p.list, board);
        sort_quiets(p.list, board, h);
        return true;
    // STAGE_END and the quiescence codes both land here and finish the picker.
    default:
        p.stage = STAGE_NONE;
        return false;
    }
}

// The stage's filter: true when the move is to be returned.
bool passes(picker_rec& p, int m) {
    board_rec& board = *p.board;
    switch (p.stage) {
    case STAGE_SORTED:
        return true;
    case STAGE_HASH:
        return move_is_pseudo_legal(board, m, STORED_HASH_MOVE);
    case STAGE_CAPTURES:
        if (m == p.hash_move) return false;
        if (is_under_promotion(m) || !capture_not_losing(m, board)) {
            p.bad_moves[p.bad_count++] = static_cast<uint16_t>(m);
            return false;
        }
        return keeps_king_safe(board, m);
    case STAGE_LOSING:
        return keeps_king_safe(board, m);
    case STAGE_KILLERS:
        return m != p.hash_move && move_is_pseudo_legal(board, m, STORED_KILLER);
    case STAGE_QUIETS: {
        if (m == p.hash_move || m == p.first_killer || m == p.second_killer) return false;
        if (!keeps_king_safe(board, m)) return false;
        p.history_entry = history_index(board, m);
        return true;
    }
    default:
        return false;
    }
}

// Halves both counts, keeping their ratio roughly. Rounding up keeps each at 1 or more, so tries
// stays usable as a divisor: 3 hits in 16384 tries become 2 in 8192.
void halve_pair(uint16_t& hits, uint16_t& tries) {
    hits = static_cast<uint16_t>((hits + 1) >> 1);
    tries = static_cast<uint16_t>((tries + 1) >> 1);
}

} // namespace

void history_clear(history_rec& h) {
    memset(h.killers, 0, sizeof h.killers);
    memset(h.score, 0, sizeof h.score);
    // Starting at 1 avoids a division by zero and gives an untried move the full rate, 1 *
    // HISTORY_ONE / 1.
    for (int i = 0; i < HISTORY_SIZE; i++) h.hits[i] = h.tries[i] = 1;
}

void picker_start(picker_rec& picker, board_rec& board, int hash_move, int first_killer,
                  int second_killer, int entry) {
    picker.hash_move = hash_move;
    picker.first_killer = first_killer;
    picker.second_killer = second_killer;
    picker.stage_index = entry;
    picker.stage = STAGE_NONE;
    picker.next_index = 0;
    picker.history_entry = -1;
    picker.board = &board;
    picker.list.size = 0;
    picker.bad_count = 0;
}

int picker_next(picker_rec& picker, const history_rec& h) {
    for (;;) {
        if (picker.stage != STAGE_NONE) {
            while (picker.next_index < picker.list.size) {
                int m = picker.list.move[picker.next_index++];
                picker.history_entry = -1;
                if (passes(picker, m)) return m;
            }
        }
        int code = stage_sequence[picker.stage_index++];
        if (code == STAGE_SORTED) {
            // The search filled the list before the first call.
            picker.stage = STAGE_SORTED;
            continue;
        }
        if (!run_stage(picker, code, h)) return 0;
    }
}

void history_reward(history_rec& h, int ply, int move, int depth, const board_rec& board) {
    uint16_t* killers = h.killers[ply];
    // Shifting only for a new move keeps the two killers from becoming copies of the same one.
    if (killers[0] != move) {
        killers[1] = killers[0];
        killers[0] = static_cast<uint16_t>(move);
    }
    int index = history_index(board, move);
    int score = h.score[index] + depth * depth; // at most 16383 + 63 * 63: fits
    h.score[index] = static_cast<uint16_t>(score);
    // Halving all scores together keeps them below HISTORY_ONE and broadly in order. Rounding up
    // leaves a rewarded move at 1 or more while 0 stays 0, the distinction sort_quiets depends on.
    if (score >= HISTORY_ONE)
        for (int i = 0; i < HISTORY_SIZE; i++)
            h.score[i] = static_cast<uint16_t>((h.score[i] + 1) >> 1);
}

void history_tries_hits(history_rec& h, int best, const uint16_t* played, int count,
                        const board_rec& board) {
    for (int i = 0; i < count; i++) {
        int m = played[i];
        // The cut-off move is counted once, after the loop; tactical moves have no part in these
        // quiet-move statistics.
        if (m == best || move_is_tactical(board, m)) continue;
        int index = history_index(board, m);
        if (++h.tries[index] >= HISTORY_ONE) halve_pair(h.hits[index], h.tries[index]);
    }
    int index = history_index(board, best);
    h.hits[index]++;
    if (++h.tries[index] >= HISTORY_ONE) halve_pair(h.hits[index], h.tries[index]);
}

int capture_order_score(int move, const board_rec& board) {
    int base = capture_order_value(board, move);
    // Under-promotions count as bad without an exchange test, matching the way passes defers them.
    if (is_under_promotion(move)) return base + BAD_CAPTURE_PENALTY;
    return base + (capture_not_losing(move, board) ? GOOD_CAPTURE_BONUS : BAD_CAPTURE_PENALTY);
}

void score_move_list(move_list& list, board_rec& board, int height, int table_move,
                     const history_rec& h) {
    if (list.size < 2) return;
    for (int i = 0; i < list.size; i++) {
        int m = list.move[i];
        int value;
        if (m == table_move)
            value = TABLE_MOVE_ORDER;
        else if (move_is_tactical(board, m))
            value = capture_order_score(m, board);
        else if (m == h.killers[height][0])
            value = FIRST_KILLER_ORDER;
        else if (m == h.killers[height][1])
            value = SECOND_KILLER_ORDER;
        else
            value = h.score[history_index(board, m)] + QUIET_ORDER_OFFSET;
        // Quiet scores stay below 16384, so their values run from -24000 to -7617: under both
        // killers and within int16_t.
        list.value[i] = static_cast<int16_t>(value);
    }
}
