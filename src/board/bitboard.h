// Square sets beside the mailbox: a 64-bit word per set, bit i for the square of
// 64-index i (a1 = bit 0 .. h8 = bit 63). The board keeps one set per colour and
// one per kind of man (board_rec.occupied, board_rec.kind_bits), so that
// questions whose answer does not depend on any order (is a square attacked,
// how many squares does a piece reach) take a few word operations instead of a
// walk over the cells. Where an order matters (move generation, the exchange
// lists) the callers still go through the piece lists in their fixed order and
// use the sets only to skip the walks.
//
// Slider attacks come from tables by square: the men on the squares the
// slider's lines cross, times the square's own number, give in their top bits
// the entry of the squares reached (see slider_magic). The tables are built
// once by bitboard_tables_build (from static_tables_build) and never written
// again.
#pragma once

#include "board/board.h"

#include <cstdint>

using bits_t = uint64_t;

// Ray directions, in the order of queen_steps: a direction below 4 lowers the index.
constexpr int RAY_DIRECTIONS = 8;
constexpr int RAY_FIRST_RAISING = 4;

extern bits_t ray_bits[RAY_DIRECTIONS]
                      [PLAYING_SQUARES];     // squares beyond the square, board edge included
extern bits_t bishop_lines[PLAYING_SQUARES]; // the four diagonal rays together
extern bits_t rook_lines[PLAYING_SQUARES];   // the four orthogonal rays together
extern bits_t knight_bits[PLAYING_SQUARES];
extern bits_t king_bits[PLAYING_SQUARES];
extern bits_t between_bits[PLAYING_SQUARES]
                          [PLAYING_SQUARES];     // strictly between two squares on a line
extern int ray_direction_table[STEP_TABLE_SIZE]; // by step of the 16x16 board; -1 for no queen step

// 12-kind indexes (board.cpp's kind order) of White's men; Black's are one more.
constexpr int KIND_PAWN = 2 * PAWN_TYPE, KIND_KNIGHT = 2 * KNIGHT_TYPE,
              KIND_BISHOP = 2 * BISHOP_TYPE, KIND_ROOK = 2 * ROOK_TYPE, KIND_QUEEN = 2 * QUEEN_TYPE,
              KIND_KING = 2 * KING_TYPE;
static_assert(KIND_KING + BLACK == KIND_COUNT - 1);

inline bits_t square_bit(int index) { return bits_t{1} << index; }
// The bit of a playing square of the 16x16 board, for sets that are constants.
constexpr bits_t cell_bit(int sq) {
    return bits_t{1} << (8 * (square_row(sq) - ROW_FIRST) + square_file(sq) - FILE_A);
}
inline int bits_lowest(bits_t set) { return __builtin_ctzll(set); }       // set must not be empty
inline int bits_highest(bits_t set) { return 63 - __builtin_clzll(set); } // set must not be empty
inline int bits_count(bits_t set) {
#ifdef __POPCNT__
    return __builtin_popcountll(set);
#else
    set = set - ((set >> 1) & 0x5555555555555555ull);
    set = (set & 0x3333333333333333ull) + ((set >> 2) & 0x3333333333333333ull);
    set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((set * 0x0101010101010101ull) >> 56);
#endif
}

// The ray direction of a step of the 16x16 board (one of queen_steps).
inline int ray_direction(int step) { return ray_direction_table[step + STEP_OFFSET]; }

// Directions of bishop_steps and rook_steps.
constexpr int RAY_DOWN_LEFT = 0, RAY_DOWN = 1, RAY_DOWN_RIGHT = 2, RAY_LEFT = 3;
constexpr int RAY_RIGHT = 4, RAY_UP_LEFT = 5, RAY_UP = 6, RAY_UP_RIGHT = 7;

// Slider attacks by multiplication ("magic" sets): the men on the squares a
// slider's lines cross (the board's edges left out, they block nothing beyond
// them) times the square's number give in their top bits the index of the
// squares reached, in a table of the square's own. The numbers were found by a
// search for ones that never send two patterns with different reaches to one
// entry (the tests go through every pattern of every square).
struct slider_magic {
    bits_t mask;           // the squares whose men matter
    bits_t number;         // the multiplier
    const bits_t* reached; // the square's table
    int shift;             // 64 less the number of squares of mask
};
extern slider_magic bishop_magics[PLAYING_SQUARES];
extern slider_magic rook_magics[PLAYING_SQUARES];

inline bits_t magic_attacks(const slider_magic& m, bits_t occupied) {
    return m.reached[((occupied & m.mask) * m.number) >> m.shift];
}
inline bits_t bishop_attacks(int index, bits_t occupied) {
    return magic_attacks(bishop_magics[index], occupied);
}
inline bits_t rook_attacks(int index, bits_t occupied) {
    return magic_attacks(rook_magics[index], occupied);
}

// The squares a knight, bishop, rook or queen of code on index reaches (a king
// or pawn code reaches nothing here).
inline bits_t piece_attacks(int code, int index, bits_t occupied) {
    if (code & KNIGHT_FLAG) return knight_bits[index];
    bits_t set = 0;
    if (code & DIAGONAL_FLAG) set |= bishop_attacks(index, occupied);
    if (code & ORTHOGONAL_FLAG) set |= rook_attacks(index, occupied);
    return set;
}

// The squares the pawns of colour attack.
constexpr bits_t FILE_A_BITS = 0x0101010101010101ull;
constexpr bits_t NOT_FILE_A_BITS = ~FILE_A_BITS, NOT_FILE_H_BITS = ~(FILE_A_BITS << 7);
inline bits_t pawn_capture_targets(bits_t pawns, int colour) {
    return colour == WHITE ? ((pawns & NOT_FILE_A_BITS) << 7) | ((pawns & NOT_FILE_H_BITS) << 9)
                           : ((pawns & NOT_FILE_A_BITS) >> 9) | ((pawns & NOT_FILE_H_BITS) >> 7);
}
// A colour's seventh rank, from which its pawns promote.
constexpr bits_t seventh_rank_bits[2] = {0x00FF000000000000ull, 0x000000000000FF00ull};

// Both colours' men.
inline bits_t board_occupied(const board_rec& board) {
    return board.occupied[WHITE] | board.occupied[BLACK];
}
// A colour's men of a 12-kind index pair: bishops and queens, rooks and queens.
inline bits_t diagonal_sliders(const board_rec& board, int colour) {
    return board.kind_bits[KIND_BISHOP + colour] | board.kind_bits[KIND_QUEEN + colour];
}
inline bits_t orthogonal_sliders(const board_rec& board, int colour) {
    return board.kind_bits[KIND_ROOK + colour] | board.kind_bits[KIND_QUEEN + colour];
}

// Start-up: every table above (reads the board's square and kind tables).
void bitboard_tables_build();
// The two sets of occupied squares and the twelve kind sets from the cells.
void bitboard_compute(const board_rec& board, bits_t occupied[2], bits_t kinds[KIND_COUNT]);
