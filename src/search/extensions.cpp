#include "search/extensions.h"

#include "board/attack.h"
#include "board/bitboard.h"
#include "board/move.h"
#include "board/movegen.h"

namespace {

// The pair of piece counts (kings included) of a nearly bare endgame.
bool near_bare_piece_counts(const board_rec& board) {
    int a = board.piece_count[WHITE], b = board.piece_count[BLACK];
    return (a == 1 && b == 2) || (a == 2 && b == 1) || (a == 3 && b == 2) || (a == 2 && b == 3);
}

} // namespace

bool move_gives_check(board_rec& board, int move) {
    if (move_kind(move) != MOVE_NORMAL) return king_attacked_after(board, move, board.turn ^ 1);
    int me = board.turn;
    int king = king_square(board, me ^ 1);
    int from = move_from(move), to = move_to(move);
    int code = board.square[from];
    int king_index = to_index(king), from_index = move_from_index(move);
    bits_t occupied = board_occupied(board);
    if (attacks_over_empty(board, code, to, king)) return true;
    // A check uncovered: the man leaves the line between the king and a slider of its side.
    int d = line_step(king - from);
    if (d == 0 || (between_bits[from_index][king_index] & occupied) != 0) return false;
    int away = ray_direction(-d);
    bits_t beyond = ray_bits[away][from_index] & occupied;
    if (beyond == 0) return false;
    int behind = board.square[to_square(away < RAY_FIRST_RAISING ? bits_highest(beyond)
                                                                 : bits_lowest(beyond))];
    return is_colour(behind, me) && (behind & slider_flags(d)) != 0 && line_step(king - to) != d;
}

bool pushes_passed_pawn(const board_rec& board, int move) {
    int from = move_from(move), to = move_to(move);
    if (!is_pawn(board.square[from])) return false;
    int me = board.turn, them = me ^ 1;
    int ahead = set8_above[relative_row(square_row(to), me)];
    int f = square_file(to);
    if ((board.pawn_file_bits[me][f] & ahead) != 0) return false;
    for (int file = f - 1; file <= f + 1; file++)
        if ((set8_mirror[board.pawn_file_bits[them][file]] & ahead) != 0) return false;
    return true;
}

int extended_depth(int depth, int move, board_rec& board, extension_node node,
                   bool* capture_extended_child) {
    const bool in_pv = node.in_pv;
    *capture_extended_child = false;
    // A Chess960 castling's to-square holds its own rook, which it does not take
    // (with a man on the to-square, the kind's low bit is castling).
    int victim = board.square[move_to(move)];
    if (in_pv && victim != EMPTY && !is_pawn(victim) && near_bare_piece_counts(board) &&
        !(move & MOVE_CASTLE))
        return depth;
    if (node.single_reply) return depth;
    if (move_gives_check(board, move)) {
        // A castling loses nothing: its king lands where no man attacks.
        if (in_pv || move_kind(move) == MOVE_CASTLE) return depth;
        return exchange_at_least(move, board, CHECK_EXCHANGE_FLOOR) ? depth : depth - 1;
    }
    if (!in_pv) return depth - 1;
    if (pushes_passed_pawn(board, move)) return depth;
    if (victim != EMPTY && !node.capture_extended && !(move & MOVE_CASTLE) &&
        exchange_at_least(move, board, CHECK_EXCHANGE_FLOOR)) {
        *capture_extended_child = true;
        return depth;
    }
    return depth - 1;
}
