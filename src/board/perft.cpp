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
        leaves += depth == 1 ? 1 : perft(board, depth - 1);
        unmake_move(board, move, undo);
    }
    return leaves;
}
