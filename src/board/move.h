// Moves as 16-bit values, their text form, and make/unmake.
//
// bits 0-5 to-square and bits 6-11 from-square (64-index), bits 12-13 the
// promotion piece (0 knight, 1 bishop, 2 rook, 3 queen), bits 14-15 the kind
// (0 normal, 1 castling, 2 promotion, 3 en-passant capture). 0 is no move;
// MOVE_NULL (a1d2, kind 0) is the null move, stored only in search records and
// printed "null".
//
// Castling's to-square is the king's destination in standard chess (the king's
// two-square move, e1g1) and the castling rook's square on a board played as
// Chess960 (board.chess960: king takes rook, e1h1, also when the king already
// stands on its destination or king and rook swap squares). Either way a move's
// text is its from- and to-square, and a Chess960 castling's to-square holds a
// man of the mover's own.
//
// make_move updates every derived field of the board incrementally and records in
// the caller's undo_rec what unmake_move needs to restore the board exactly, lists
// in their order included. Both are on the hottest path: no allocation, no loops
// over the board.
#pragma once

#include "board/board.h"

#include <cstdint>

using move_t = uint16_t;

constexpr int MOVE_NONE = 0;
constexpr int MOVE_NULL = 11;

constexpr int MOVE_KIND_SHIFT = 14;
constexpr int MOVE_NORMAL = 0;
constexpr int MOVE_CASTLE = 1 << MOVE_KIND_SHIFT;
constexpr int MOVE_PROMOTION = 2 << MOVE_KIND_SHIFT;
constexpr int MOVE_EN_PASSANT = 3 << MOVE_KIND_SHIFT;
constexpr int MOVE_KIND_MASK = 3 << MOVE_KIND_SHIFT;
constexpr int MOVE_SQUARES_MASK = 0xFFF;

constexpr int PROMOTE_SHIFT = 12;
constexpr int PROMOTE_KNIGHT = 0, PROMOTE_BISHOP = 1, PROMOTE_ROOK = 2, PROMOTE_QUEEN = 3;

inline int move_to_index(int move) { return move & 63; }
inline int move_from_index(int move) { return (move >> 6) & 63; }
inline int move_to(int move) { return square_of_index[move & 63]; }
inline int move_from(int move) { return square_of_index[(move >> 6) & 63]; }
inline int move_kind(int move) { return move & MOVE_KIND_MASK; }
inline int move_promote_piece(int move) { return (move >> PROMOTE_SHIFT) & 3; }
// Type flag of the promoted piece: knight 16, bishop 32, rook 64, queen 96.
inline int promote_type_flag(int move) {
    constexpr int flags[4] = {KNIGHT_FLAG, DIAGONAL_FLAG, ORTHOGONAL_FLAG, SLIDER_FLAGS};
    return flags[move_promote_piece(move)];
}
// Piece code of the promoted piece: white when the to-square is on the eighth rank.
inline int promote_code(int move) {
    int to = move_to(move);
    return promote_type_flag(move) | (square_row(to) == ROW_EIGHTH ? WHITE_FLAG : BLACK_FLAG);
}
inline bool is_under_promotion(int move) {
    return move_kind(move) == MOVE_PROMOTION && move_promote_piece(move) != PROMOTE_QUEEN;
}
// Builds a move from square numbers (16x16) and kind bits.
inline move_t make_move_value(int from, int to, int kind_bits = MOVE_NORMAL) {
    return static_cast<move_t>((index_of_square[from] << 6) | index_of_square[to] | kind_bits);
}
inline move_t make_promotion(int from, int to, int piece) {
    return make_move_value(from, to, MOVE_PROMOTION | (piece << PROMOTE_SHIFT));
}

struct undo_rec {
    bool is_capture;
    int capture_square;
    int capture_piece;
    int capture_index;
    int pawn_index;
    int saved_turn;
    int saved_castle_flags;
    int saved_en_passant_square;
    int saved_halfmove_clock;
    int saved_history_size;
    int saved_capture_square;
    int saved_last_moved_piece;
    int saved_pst_opening;
    int saved_pst_endgame;
    uint64_t saved_key;
    uint64_t saved_pawn_key;
    uint64_t saved_material_key;
};

// Plays a pseudo-legal move of the side to move (never 0 or MOVE_NULL).
void make_move(board_rec& board, int move, undo_rec& undo);
// Takes back the last move made on this board with this undo record.
void unmake_move(board_rec& board, int move, const undo_rec& undo);

// The null move: passes the turn (never in check). The undo record keeps the
// saved fields; castling rights, lists, sums, pawn and material keys are untouched.
void make_null_move(board_rec& board, undo_rec& undo);
void unmake_null_move(board_rec& board, const undo_rec& undo);

// The key make_move will give the position, for loading the child's table
// entries early: exact for plain moves and captures, which change only the men
// on from and to, castling rights and the en-passant square they clear (a
// double step that allows en passant, en passant itself, promotions and
// castling come out wrong, which only wastes the prefetch).
uint64_t move_prefetch_key(const board_rec& board, int move);

// The longest move text ("e7e8q") and its terminator.
constexpr int MOVE_TEXT_SIZE = 6;

// Writes the move in UCI coordinate notation ("e2e4", "e7e8q", "null"; castling as
// the king's two-square move, or king takes rook in Chess960; en passant as the
// pawn's move), zero-terminated; false (nothing written) when size is below
// MOVE_TEXT_SIZE.
bool move_text(int move, char* buffer, int size);
// Reads a move text against the board: four characters (files a-h, ranks 1-8,
// lower case) and an optional promotion letter n/b/r/q, followed by a blank or the
// end of the text. The kind comes from the board: en passant for a pawn moving
// onto en_passant_square, castling for a king moving two files (in Chess960: a
// king moving onto a rook of its own, a two-file step being a king move). Returns MOVE_NONE
// when the text does not parse; the move is not checked in any other way.
// *length (when not null) receives the characters consumed.
int move_from_text(const board_rec& board, const char* text, int* length);

// Full consistency check of the record against a computation from scratch: cells
// and border, lists and list_index in both directions, counts, pawn bits,
// material, piece-square sums, the three keys, castling rights and en-passant
// square against the cells. Checked under assert after every make and unmake.
bool board_is_ok(const board_rec& board);
