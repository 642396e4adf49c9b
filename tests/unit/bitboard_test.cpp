// Square sets: slider attacks from the line tables against a walk over the
// 16x16 cells, and the board's sets kept by make and unmake.
#include "board/bitboard.h"
#include "board/fen.h"
#include "board/move.h"
#include "board/movegen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

// The squares reached from index along each step until the first set bit of occupied.
bits_t walk(int index, bits_t occupied, const int* steps) {
    bits_t set = 0;
    for (const int* step = steps; *step; step++)
        for (int sq = to_square(index) + *step; is_playing_square(sq); sq += *step) {
            set |= square_bit(to_index(sq));
            if (occupied & square_bit(to_index(sq))) break;
        }
    return set;
}

struct BitboardTest : ::testing::Test {
    static void SetUpTestSuite() { static_tables_build(); }
};

} // namespace

TEST_F(BitboardTest, SliderAttacksAgreeWithAWalkOnEveryOccupancy) {
    uint64_t state = 0x243F6A8885A308D3ull; // any sequence will do; this one is fixed
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int n = 0; n < 4000; n++) {
        // Sparse, dense and empty boards alike.
        bits_t occupied = n % 3 == 0   ? next()
                          : n % 3 == 1 ? next() & next() & next()
                                       : next() | next();
        if (n == 0) occupied = 0;
        for (int index = 0; index < PLAYING_SQUARES; index++) {
            ASSERT_EQ(bishop_attacks(index, occupied), walk(index, occupied, bishop_steps))
                << index << " " << occupied;
            ASSERT_EQ(rook_attacks(index, occupied), walk(index, occupied, rook_steps))
                << index << " " << occupied;
        }
    }
}

// Every pattern of men on the squares that matter to a slider, on every square:
// no two patterns with different reaches share a table entry.
TEST_F(BitboardTest, SliderTablesHoldEveryPatternOfEverySquare) {
    for (int index = 0; index < PLAYING_SQUARES; index++) {
        for (const auto& [magics, steps] :
             {std::pair{bishop_magics, bishop_steps}, std::pair{rook_magics, rook_steps}}) {
            bits_t mask = magics[index].mask;
            bits_t men = 0;
            do {
                ASSERT_EQ(magic_attacks(magics[index], men), walk(index, men, steps))
                    << index << " " << men;
                men = (men - mask) & mask;
            } while (men != 0);
        }
    }
}

TEST_F(BitboardTest, KindIndexesAndBoardSetsFollowEveryMove) {
    const int codes[] = {W_PAWN, W_KNIGHT, W_BISHOP, W_ROOK, W_QUEEN, W_KING};
    const int kinds[] = {KIND_PAWN, KIND_KNIGHT, KIND_BISHOP, KIND_ROOK, KIND_QUEEN, KIND_KING};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(kind_index[codes[i]], kinds[i]);
        EXPECT_EQ(
            kind_index[codes[i] ^ (WHITE_FLAG | BLACK_FLAG) ^ (is_pawn(codes[i]) ? PAWN_FLAGS : 0)],
            kinds[i] + 1);
    }
    // Castling both ways, en passant, promotions with and without capture.
    board_rec board;
    board_from_fen(board, "r3k2r/1P4P1/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
    move_list list;
    generate_legal(list, board);
    ASSERT_GT(list.size, 30);
    for (int i = 0; i < list.size; i++) {
        undo_rec undo;
        board_rec before = board;
        make_move(board, list.move[i], undo);
        bits_t occupied[2], kind_sets[KIND_COUNT];
        bitboard_compute(board, occupied, kind_sets);
        EXPECT_EQ(board.occupied[WHITE], occupied[WHITE]) << i;
        EXPECT_EQ(board.occupied[BLACK], occupied[BLACK]) << i;
        for (int k = 0; k < KIND_COUNT; k++)
            EXPECT_EQ(board.kind_bits[k], kind_sets[k]) << i << " " << k;
        unmake_move(board, list.move[i], undo);
        EXPECT_EQ(board.occupied[WHITE], before.occupied[WHITE]) << i;
        EXPECT_EQ(board.occupied[BLACK], before.occupied[BLACK]) << i;
        for (int k = 0; k < KIND_COUNT; k++)
            EXPECT_EQ(board.kind_bits[k], before.kind_bits[k]) << i;
    }
}
