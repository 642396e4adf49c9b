/*
 * Holds the piece-square table and rebuilds a board's two running sums from its piece and pawn
 * lists.
 */
#include "board/pst.h"

#include <initializer_list>

int16_t pst_table[KIND_COUNT][PLAYING_SQUARES][PHASE_COUNT];

void board_refresh_pst(board_rec& board) {
    board.pst_opening = board.pst_endgame = 0;
    // Black's entries already carry the opposite sign, so both colours are simply added.
    for (int colour = WHITE; colour <= BLACK; colour++)
        for (const int* list : {board.piece_list[colour], board.pawn_list[colour]})
            for (const int* s = list; *s; s++) {
                board.pst_opening += pst_value(board.square[*s], *s, PHASE_OPENING);
                board.pst_endgame += pst_value(board.square[*s], *s, PHASE_ENDGAME);
            }
}
