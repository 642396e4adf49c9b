// Position keys: the 781 constant 64-bit values of the published book key
// scheme, the castle keys built from them at start-up, and the full key computed
// from scratch. make_move keeps the three keys of the board up to date with
// these entries (a handful of XORs per move).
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
inline uint64_t en_passant_key(int sq) { return random_key[KEY_EN_PASSANT_BASE + square_file(sq) - FILE_A]; }
inline uint64_t side_key() { return random_key[KEY_WHITE_TO_MOVE]; }
// Material entry of a 12-kind index and count position 0..15.
inline uint64_t material_entry(int kind, int count_position) { return random_key[16 * kind + count_position]; }

uint64_t compute_key(const board_rec& board);
uint64_t compute_pawn_key(const board_rec& board);
uint64_t compute_material_key(const board_rec& board);
