/*
 * Counts leaves by depth-first recursion: each call keeps its own move list and undo record, while
 * a single board is moved forward and back beneath them.
 */
#include "board/perft.h"

#include "board/movegen.h"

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
