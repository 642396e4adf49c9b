#include "board/perft.h"

#include "board/movegen.h"

namespace {

// Trees this shallow are counted whole between two polls: at most a few
// milliseconds, and the count itself stays the plain perft.
constexpr int POLL_FLOOR_DEPTH = 3;

struct polled_count {
    bool (*poll)();
    uint64_t poll_leaves;
    uint64_t leaves;
    uint64_t next_poll; // poll once leaves reach it
    bool stopped;
};

void count_polled(board_rec& board, int depth, polled_count& count) {
    if (depth <= POLL_FLOOR_DEPTH) {
        // Polled before a tree, not after: a stop always leaves a tree uncounted.
        if (count.leaves >= count.next_poll) {
            count.next_poll = count.leaves + count.poll_leaves;
            count.stopped = count.poll();
            if (count.stopped) return;
        }
        count.leaves += perft(board, depth);
        return;
    }
    move_list list;
    generate_legal(list, board);
    undo_rec undo;
    for (int i = 0; i < list.size && !count.stopped; i++) {
        make_move(board, list.move[i], undo);
        count_polled(board, depth - 1, count);
        unmake_move(board, list.move[i], undo);
    }
}

} // namespace

uint64_t perft(board_rec& board, int depth) {
    if (depth <= 0) return 1;
    move_list list;
    generate_legal(list, board);
    uint64_t leaves = 0;
    undo_rec undo;
    for (int i = 0; i < list.size; i++) {
        int move = list.move[i];
        make_move(board, move, undo);
        // A move made at depth 1 is itself a leaf, so no further call is needed.
        leaves += depth == 1 ? 1 : perft(board, depth - 1);
        unmake_move(board, move, undo);
    }
    return leaves;
}

int perft_divide(board_rec& board, int depth, perft_move (&moves)[MAX_MOVES]) {
    move_list list;
    generate_legal(list, board);
    undo_rec undo;
    for (int i = 0; i < list.size; i++) {
        make_move(board, list.move[i], undo);
        moves[i] = {list.move[i], perft(board, depth - 1)};
        unmake_move(board, list.move[i], undo);
    }
    return list.size;
}

perft_progress perft_divide_polled(board_rec& board, int depth, perft_move (&moves)[MAX_MOVES],
                                   bool (*poll)(), uint64_t poll_leaves) {
    move_list list;
    generate_legal(list, board);
    polled_count count = {poll, poll_leaves, 0, poll_leaves, false};
    perft_progress progress = {0, 0, false};
    undo_rec undo;
    for (int i = 0; i < list.size && !count.stopped; i++) {
        uint64_t before = count.leaves;
        make_move(board, list.move[i], undo);
        count_polled(board, depth - 1, count);
        unmake_move(board, list.move[i], undo);
        if (count.stopped) break;
        moves[progress.finished++] = {list.move[i], count.leaves - before};
    }
    progress.leaves = count.leaves;
    progress.stopped = count.stopped;
    return progress;
}
