// The static square, piece and bit tables.
#include "board/board.h"

#include <gtest/gtest.h>

namespace {

// Pins the static tables to hand-worked values, so a change of square numbering, piece codes or
// bit layout shows up here. The suite setup builds the tables once, before the first test reads
// them; after that the tests only read, so their order does not matter. Rows and columns of the
// playing area run from 4 to 11 inside a 16x16 grid, and the 8-bit set tables use the same 4 to 11
// numbering.
struct BoardTables : ::testing::Test {
    static void SetUpTestSuite() { static_tables_build(); }
};

} // namespace

TEST_F(BoardTables, SquareNumberingBothWays) {
    // A square is 16 * row + column: a1 is 16 * 4 + 4 = 68, h8 is 16 * 11 + 11 = 187.
    EXPECT_EQ(A1, 68);
    EXPECT_EQ(H1, 75);
    EXPECT_EQ(E1, 72);
    EXPECT_EQ(A8, 180);
    EXPECT_EQ(E8, 184);
    EXPECT_EQ(H8, 187);
    // Border cells, among them the direct neighbours of a1 (67), h1 (76) and h8 (188), and both
    // sides of the second rank (83, 92).
    for (int sq : {0, 16, 67, 76, 188, 255, 83, 92}) {
        EXPECT_EQ(index_of_square[sq], -1) << sq;
        EXPECT_FALSE(is_playing_square(sq)) << sq;
    }
    EXPECT_EQ(index_of_square[A1], 0);
    EXPECT_EQ(index_of_square[H8], 63);
    int playing = 0;
    for (int sq = 0; sq < BOARD_CELLS; sq++) {
        EXPECT_EQ(is_playing_square(sq), index_of_square[sq] >= 0) << sq;
        if (index_of_square[sq] >= 0) {
            playing++;
            // The round trip gives every playing square its own index; with the count of 64 below,
            // the mapping is one to one.
            EXPECT_EQ(square_of_index[index_of_square[sq]], sq);
            EXPECT_EQ(promotion_row[sq], square_row(sq) == 4 || square_row(sq) == 11);
        } else {
            EXPECT_FALSE(promotion_row[sq]);
        }
    }
    EXPECT_EQ(playing, 64);
    EXPECT_EQ(relative_row(square_row(E2), BLACK), ROW_SEVENTH);
    EXPECT_EQ(relative_row(square_row(E7), BLACK), ROW_SECOND);
}

TEST_F(BoardTables, PieceCodeTables) {
    EXPECT_EQ(piece_value[OFF_BOARD], 0);
    EXPECT_EQ(piece_value[EMPTY], 0);
    // A code that is no piece reads -1, while the empty and off-board codes read 0.
    EXPECT_EQ(piece_value[3], -1);
    EXPECT_EQ(kind_index[OFF_BOARD], -1);
    EXPECT_EQ(kind_index[EMPTY], -1);
    EXPECT_EQ(type_index[EMPTY], -1);
    struct row {
        int code, kind, type, value;
    };
    // The kind is 2 * type, plus 1 for Black: a black rook is 2 * 3 + 1 = 7.
    const row rows[] = {{W_PAWN, 0, 0, 100},   {B_PAWN, 1, 0, 100},    {W_KNIGHT, 2, 1, 325},
                        {B_KNIGHT, 3, 1, 325}, {W_BISHOP, 4, 2, 325},  {B_BISHOP, 5, 2, 325},
                        {W_ROOK, 6, 3, 500},   {B_ROOK, 7, 3, 500},    {W_QUEEN, 8, 4, 1000},
                        {B_QUEEN, 9, 4, 1000}, {W_KING, 10, 5, 10000}, {B_KING, 11, 5, 10000}};
    for (const row& r : rows) {
        EXPECT_EQ(kind_index[r.code], r.kind) << r.code;
        EXPECT_EQ(type_index[r.code], r.type) << r.code;
        EXPECT_EQ(piece_value[r.code], r.value) << r.code;
    }
    // Pointers are compared, so the entry must be the shared step array itself, not an equal copy.
    EXPECT_EQ(step_list[W_KNIGHT], knight_steps);
    EXPECT_EQ(step_list[B_QUEEN], queen_steps);
    EXPECT_EQ(step_list[W_KING], king_steps);
    EXPECT_EQ(step_list[W_PAWN], nullptr);
    EXPECT_EQ(step_list[OFF_BOARD], nullptr);
    EXPECT_TRUE(is_knight(W_KNIGHT));
    EXPECT_FALSE(is_knight(W_BISHOP));
    EXPECT_FALSE(is_colour(OFF_BOARD, WHITE));
    EXPECT_FALSE(is_colour(OFF_BOARD, BLACK));
}

TEST_F(BoardTables, BitTables) {
    // The empty set yields the opposite ends, lowest 11 and highest 4, so lowest > highest marks
    // it.
    EXPECT_EQ(set8_lowest[0], 11);
    EXPECT_EQ(set8_highest[0], 4);
    EXPECT_EQ(set8_popcount[255], 8);
    EXPECT_EQ(set8_mirror[1], 128);
    // 0x90 has bits 4 and 7 set, which are positions 8 and 11.
    EXPECT_EQ(set8_lowest[0x90], 8);
    EXPECT_EQ(set8_highest[0x90], 11);
    EXPECT_EQ(set8_mirror[0x03], 0xC0);
    for (int i = 4; i <= 11; i++) {
        EXPECT_EQ(set8_bit[i], 1 << (i - 4));
        EXPECT_EQ(set8_below[i] | set8_bit[i] | set8_above[i], 255);
        EXPECT_EQ(set8_upto[i], set8_below[i] | set8_bit[i]);
        EXPECT_EQ(set8_from[i], set8_above[i] | set8_bit[i]);
        EXPECT_EQ(set8_popcount[set8_mirror[set8_bit[i]]], 1);
    }
    EXPECT_EQ(set8_next1[11], 0);
    EXPECT_EQ(set8_next1[4], 2);
    EXPECT_EQ(set8_next2[10], 128);
    EXPECT_EQ(set8_next3[5], 0x1C);
    // Positions past 11 are cut off: from 9 only 10 and 11 remain, bits 6 and 7.
    EXPECT_EQ(set8_next3[9], 0xC0);
    for (int i : {0, 3, 12, 15}) {
        // The OR is 0 only if all eight tables hold 0 at a position outside 4 to 11.
        EXPECT_EQ(set8_bit[i] | set8_below[i] | set8_upto[i] | set8_above[i] | set8_from[i] |
                      set8_next1[i] | set8_next2[i] | set8_next3[i],
                  0);
    }
}

TEST_F(BoardTables, KingDistanceAndCastleKeep) {
    EXPECT_EQ(king_distance(17), 1);
    EXPECT_EQ(king_distance(34), 2);
    EXPECT_EQ(king_distance(119), 7);
    EXPECT_EQ(king_distance(-119), 7);
    EXPECT_EQ(king_distance(0), 0);
    // No two playing squares differ by 8, since columns differ by at most 7, hence -1.
    EXPECT_EQ(king_distance(8), -1);
    EXPECT_EQ(king_distance(-8), -1);
    EXPECT_EQ(square_distance(A1, H8), 7);
    EXPECT_EQ(square_distance(E4, F6), 2);
    // Read as a bit mask, a king square clears both bits its rooks clear singly: 14 & 13 = 12.
    EXPECT_EQ(castle_keep[E1], 12);
    EXPECT_EQ(castle_keep[H1], 14);
    EXPECT_EQ(castle_keep[A1], 13);
    EXPECT_EQ(castle_keep[E8], 3);
    EXPECT_EQ(castle_keep[H8], 11);
    EXPECT_EQ(castle_keep[A8], 7);
    EXPECT_EQ(castle_keep[D4], 15);
}
