/*
 * Fills the square-set tables that the header's inline attack functions look up, and derives a
 * position's colour and kind sets from its cells. The build walks outward from each square to make
 * its rays, joins those rays into whole lines, and fills the pattern tables last. It converts
 * squares through index_of_square, so that table has to be filled beforehand.
 */
#include "board/bitboard.h"

#include "board/attack.h"

bits_t ray_bits[RAY_DIRECTIONS][PLAYING_SQUARES];
bits_t bishop_lines[PLAYING_SQUARES];
bits_t rook_lines[PLAYING_SQUARES];
bits_t knight_bits[PLAYING_SQUARES];
bits_t king_bits[PLAYING_SQUARES];
bits_t between_bits[PLAYING_SQUARES][PLAYING_SQUARES];
int ray_direction_table[STEP_TABLE_SIZE];
bits_t line_fill[8][LINE_PATTERNS];
bits_t file_fill[8][LINE_PATTERNS];
bits_t diagonal_bits[PLAYING_SQUARES];
bits_t anti_diagonal_bits[PLAYING_SQUARES];
bits_t rank_bits[PLAYING_SQUARES];

namespace {

// The squares (bits 0..7) a slider on square 'at' of a line of eight reaches
// when the squares of 'men' (bits 0..7) are occupied.
int line_reach(int at, int men) {
    int reach = 0;
    for (int i = at + 1; i < 8; i++) {
        // The bit is set before the test, so the first man met is included whatever its colour,
        // and the squares behind it are not. With at = 3 and a man on 5 the result is squares 0,
        // 1, 2, 4 and 5.
        reach |= 1 << i;
        if (men & (1 << i)) break;
    }
    for (int i = at - 1; i >= 0; i--) {
        reach |= 1 << i;
        if (men & (1 << i)) break;
    }
    return reach;
}

// The line through index (both directions of a ray pair), index itself included.
bits_t line_through(int index, int lower, int raise) {
    return ray_bits[lower][index] | ray_bits[raise][index] | square_bit(index);
}

// The set of the playing squares reached from sq by each step of a 0-terminated list.
bits_t step_set(int sq, const int* steps) {
    bits_t set = 0;
    // The playing-square test has to come first: to_index gives -1 off the board, which is no
    // valid shift count.
    for (const int* step = steps; *step; step++)
        if (is_playing_square(sq + *step)) set |= square_bit(to_index(sq + *step));
    return set;
}

// The line patterns; the a-file pattern of a set of men is whatever the
// gathering multiplication makes of it.
void build_line_tables() {
    for (int at = 0; at < 8; at++)
        for (int pattern = 0; pattern < LINE_PATTERNS; pattern++) {
            int men = pattern << 1; // the inner squares 1..6
            // The reach fits in one byte, so the multiplication copies it onto all eight ranks
            // without carries.
            line_fill[at][pattern] = static_cast<bits_t>(line_reach(at, men)) * FILE_A_BITS;
            bits_t file_men = 0, reach = 0;
            int file_reach = line_reach(at, men);
            for (int rank = 0; rank < 8; rank++) {
                if (men & (1 << rank)) file_men |= square_bit(8 * rank);
                if (file_reach & (1 << rank)) reach |= square_bit(8 * rank);
            }
            // Each inner man puts one bit into the top six: a2 is bit 8, and 8 + 50 = 58 becomes
            // pattern bit 0. rook_attacks gathers with the same multiplication, so the two must
            // change together.
            file_fill[at][(file_men * DIAGONAL_C2_H7) >> PATTERN_SHIFT] = reach;
        }
}

} // namespace

void bitboard_tables_build() {
    for (int& d : ray_direction_table) d = -1;
    for (int d = 0; d < RAY_DIRECTIONS; d++) ray_direction_table[queen_steps[d] + STEP_OFFSET] = d;
    for (int index = 0; index < PLAYING_SQUARES; index++) {
        int sq = to_square(index);
        knight_bits[index] = step_set(sq, knight_steps);
        king_bits[index] = step_set(sq, king_steps);
        for (int d = 0; d < RAY_DIRECTIONS; d++) {
            bits_t ray = 0;
            for (int to = sq + queen_steps[d]; is_playing_square(to); to += queen_steps[d])
                ray |= square_bit(to_index(to));
            ray_bits[d][index] = ray;
        }
        bishop_lines[index] = ray_bits[RAY_DOWN_LEFT][index] | ray_bits[RAY_DOWN_RIGHT][index] |
                              ray_bits[RAY_UP_LEFT][index] | ray_bits[RAY_UP_RIGHT][index];
        rook_lines[index] = ray_bits[RAY_DOWN][index] | ray_bits[RAY_LEFT][index] |
                            ray_bits[RAY_RIGHT][index] | ray_bits[RAY_UP][index];
        diagonal_bits[index] = line_through(index, RAY_DOWN_LEFT, RAY_UP_RIGHT);
        anti_diagonal_bits[index] = line_through(index, RAY_DOWN_RIGHT, RAY_UP_LEFT);
        rank_bits[index] = line_through(index, RAY_LEFT, RAY_RIGHT);
        for (int other = 0; other < PLAYING_SQUARES; other++) {
            bits_t between = 0;
            // A step of 0 leaves the set empty. Any other step must lead exactly onto the other
            // square, where the loop ends: from a1 (68) to d4 (119) by 17 it collects 85 and 102,
            // b2 and c3.
            int step = line_step(to_square(other) - sq);
            if (step != 0)
                for (int to = sq + step; to != to_square(other); to += step)
                    between |= square_bit(to_index(to));
            between_bits[index][other] = between;
        }
    }
    build_line_tables();
}

void bitboard_compute(const board_rec& board, bits_t occupied[2], bits_t kinds[KIND_COUNT]) {
    occupied[WHITE] = occupied[BLACK] = 0;
    for (int k = 0; k < KIND_COUNT; k++) kinds[k] = 0;
    for (int index = 0; index < PLAYING_SQUARES; index++) {
        int code = board.square[to_square(index)];
        // kind_index is -1 for codes outside the twelve, which must not be used as a subscript of
        // kinds.
        if (code == EMPTY || kind_index[code] < 0) continue;
        occupied[is_colour(code, WHITE) ? WHITE : BLACK] |= square_bit(index);
        kinds[kind_index[code]] |= square_bit(index);
    }
}
