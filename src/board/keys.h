// Position keys: the 781 constant 64-bit values of the published book key
// scheme (piece-square entries 64 * (kind ^ 1) + square, four castling entries,
// eight en-passant files, White to move), the castle keys built from them at
// start-up, and the three keys computed from scratch. The full key takes the
// en-passant file only when en_passant_square is set, which the board does only
// when a capture there is possible: exactly the published rule. The material key
// XORs entry 16 * kind + i for the i-th man of each kind, whatever its square.
// Set-up computes the keys from scratch; make_move keeps them up to date with a
// handful of XORs and unmake_move restores the saved values. Opening books are
// looked up by this key, so the table must never change.
#pragma once

#include "board/board.h"

#include <cstdint>

constexpr int RANDOM_KEY_COUNT = 781;
constexpr int KEY_CASTLE_BASE = 768;
constexpr int KEY_EN_PASSANT_BASE = 772;
constexpr int KEY_WHITE_TO_MOVE = 780;

extern const uint64_t random_key[RANDOM_KEY_COUNT];
extern uint64_t castle_key[16];

// Start-up: castle_key from the castling entries.
void keys_build_castle();

// Piece-square key of a piece code on a square (16x16 number).
inline uint64_t piece_square_key(int code, int sq) {
    return random_key[64 * (kind_index[code] ^ 1) + index_of_square[sq]];
}
inline uint64_t en_passant_key(int sq) {
    return random_key[KEY_EN_PASSANT_BASE + square_file(sq) - FILE_A];
}
inline uint64_t side_key() { return random_key[KEY_WHITE_TO_MOVE]; }
// Material entry of a 12-kind index and count position 0..15.
inline uint64_t material_entry(int kind, int count_position) {
    return random_key[16 * kind + count_position];
}

// From the cells and scalar fields of the board alone (not its lists or counts).
uint64_t compute_key(const board_rec& board);
uint64_t compute_pawn_key(const board_rec& board);
uint64_t compute_material_key(const board_rec& board);
