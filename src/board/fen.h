// FEN reading and position set-up: the only way a position enters the engine
// (the start position at start-up, the "position" command, the developer tool).
//
// board_from_fen reads the cells and the scalar fields, then board_init_list
// derives everything else from scratch (lists in 64-index scan order with the
// non-pawn list sorted by type, king first; counts, pawn bits, material,
// piece-square sums from pst_table (board/pst.h), the three keys, an all-zero key history as
// long as the half-move clock) and rejects impossible positions. Both end the
// process through fatal_error on bad input; nothing is left half-built.
//
// The key history has KEY_HISTORY_SIZE entries. The set-up clock is capped at
// FEN_CLOCK_LIMIT and the "position" command trims the history with
// board_trim_history, so that a root position never holds more than
// HISTORY_TRIM_AT keys and a search of MAX_PLY plies always fits on top.
#pragma once

#include "board/board.h"

// A clock above DRAW_CLOCK is a draw whatever its value, so the cap changes nothing.
constexpr int FEN_CLOCK_LIMIT = 1000;
// The full-move number read is capped here (no game comes near it); a missing
// number, or 0, reads as 1.
constexpr int FEN_FULLMOVE_LIMIT = 1000000000;
// Room for any FEN board_to_fen writes, with its terminator.
constexpr int FEN_TEXT_SIZE = 128;
// The repetition test never looks back further than DRAW_CLOCK plies.
constexpr int HISTORY_KEEP = 128;
constexpr int HISTORY_TRIM_AT = 2048;
static_assert(DRAW_CLOCK < FEN_CLOCK_LIMIT && DRAW_CLOCK <= HISTORY_KEEP);
static_assert(FEN_CLOCK_LIMIT < HISTORY_TRIM_AT && HISTORY_TRIM_AT + MAX_PLY < KEY_HISTORY_SIZE);

// Sets board from a zero-terminated FEN string (its full-move number, when
// there is one, only into fullmove_number); "board_from_fen(): bad FEN
// (pos=%d)" with the index of the offending character, or an impossible
// position, ends the process. With chess960 the position is played as Chess960:
// its castling field is read in X-FEN and Shredder-FEN, its castling masks are
// made for it, and castling is written king-takes-rook (board/move.h).
void board_from_fen(board_rec& board, const char* fen, bool chess960 = false);
// Derives every other field from square, turn, castle_flags, en_passant_square
// and halfmove_clock; "board_init_list(): illegal position" ends the process.
void board_init_list(board_rec& board);
// When the history holds HISTORY_TRIM_AT keys or more, keeps only the last
// HISTORY_KEEP (all the repetition test can reach).
void board_trim_history(board_rec& board);
// Writes the FEN of board into text (FEN_TEXT_SIZE bytes): both move counters,
// the en-passant square only where a capture there is possible (as the reader
// keeps it), and in a Chess960 position the castling rights in X-FEN ("K" or
// "Q" for the outermost rook on that side, the rook's file letter otherwise).
// The reader gives back the same position from it.
void board_to_fen(const board_rec& board, char* text);
