// Difference tables, reach lists, attack, check and pin tests, and the static
// exchange evaluator.
#include "board/attack.h"

#include "board_support.h"

namespace {

struct AttackTest : BoardTest {};

} // namespace

TEST_F(AttackTest, DifferenceTables) {
    EXPECT_EQ(attack_flags(16), ORTHOGONAL_FLAG | KING_FLAG);
    EXPECT_EQ(attack_flags(17), WHITE_PAWN_FLAG | DIAGONAL_FLAG | KING_FLAG);
    EXPECT_EQ(attack_flags(-15), BLACK_PAWN_FLAG | DIAGONAL_FLAG | KING_FLAG);
    EXPECT_EQ(attack_flags(33), KNIGHT_FLAG);
    EXPECT_EQ(attack_flags(32), ORTHOGONAL_FLAG);
    EXPECT_EQ(attack_flags(0), 0);
    EXPECT_EQ(attack_flags(8), 0);
    EXPECT_EQ(attack_step(33), 33);
    EXPECT_EQ(line_step(33), 0);
    EXPECT_EQ(line_step(119), 17);
    EXPECT_EQ(line_step(-112), -16);
    EXPECT_EQ(line_step(7), 1);
    EXPECT_EQ(line_step(8), 0);
    EXPECT_EQ(slider_flags(-17), DIAGONAL_FLAG);
    EXPECT_EQ(slider_flags(1), ORTHOGONAL_FLAG);
    EXPECT_EQ(slider_flags(33 - 16), DIAGONAL_FLAG);
    EXPECT_EQ(slider_flags(2), 0);
}

// Every offset of a reach list is a move of its kind on an empty board that
// lands next to the target, and a list holds at most two distinct offsets.
TEST_F(AttackTest, ReachListsHoldMovesLandingNextToTheTarget) {
    EXPECT_EQ(reach_kind[W_KNIGHT], 0);
    EXPECT_EQ(reach_kind[B_QUEEN], 3);
    EXPECT_EQ(reach_kind[W_KING], -1);
    EXPECT_EQ(reach_kind[W_PAWN], -1);
    const int* const steps[REACH_KINDS] = {knight_steps, bishop_steps, rook_steps, queen_steps};
    for (int kind = 0; kind < REACH_KINDS; kind++)
        for (int d = -DIFF_OFFSET; d <= DIFF_OFFSET; d++) {
            const int* list = reach_list(kind, d);
            int count = reach_count(kind, d);
            ASSERT_LE(count, REACH_MAX);
            EXPECT_EQ(list[count], 0);
            if (count == 2) {
                EXPECT_NE(list[0], list[1]);
            }
            for (int i = 0; i < count; i++) {
                int r = list[i];
                EXPECT_EQ(king_distance(d - r), 1) << kind << " " << d << " " << r;
                bool is_move = false;
                for (const int* s = steps[kind]; *s; s++)
                    for (int k = 1; k <= (kind == 0 ? 1 : 7); k++) is_move |= k * *s == r;
                EXPECT_TRUE(is_move) << kind << " " << d << " " << r;
            }
        }
    // A rook one file left of its target could go down, up or two files right; the
    // first pair met (target b1, origin a1) offers the last two, and they stay.
    EXPECT_EQ(reach_count(2, 1), 2);
    EXPECT_EQ(reach_list(2, 1)[0], 2);
    EXPECT_EQ(reach_list(2, 1)[1], 16);
    EXPECT_EQ(reach_count(0, 0), 0); // a knight never lands next to its own square
    EXPECT_EQ(reach_count(1, 1), 2);
}

TEST_F(AttackTest, SquareAttackedBy) {
    static board_rec board;
    fen_board("4k3/8/8/3p4/8/n7/8/R3K2B w - - 0 1", board);
    struct row {
        int square, colour;
        bool attacked;
    } rows[] = {
        {C4, BLACK, true}, {E4, BLACK, true},  {D4, BLACK, false}, // pawn: diagonals only
        {B1, BLACK, true}, {B5, BLACK, true},  {A1, BLACK, false}, // knight
        {A3, WHITE, true}, {A4, WHITE, false}, {D1, WHITE, true},  // rook up to the knight
        {D5, WHITE, true}, {C6, WHITE, false}, {E8, WHITE, false}, // bishop up to the pawn
        {F2, WHITE, true}, {D7, BLACK, true},  {E3, WHITE, false}, // king neighbours only
    };
    for (const row& r : rows)
        EXPECT_EQ(square_attacked_by(board, r.square, r.colour), r.attacked) << r.square;
}

TEST_F(AttackTest, FindCheckers) {
    static board_rec board;
    struct row {
        const char* fen;
        int count;
        int squares[2];
        int incs[2];
    } rows[] = {
        {START_FEN, 0, {0, 0}, {0, 0}},
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", 1, {D2, 0}, {0, 0}},
        {"4k3/8/8/8/8/5n2/8/4K3 w - - 0 1", 1, {F3, 0}, {0, 0}},
        {"4r3/8/8/8/8/8/8/r3K2k w - - 0 1", 2, {A1, E8}, {-1, 16}}, // pieces in list order
        {"4k3/8/8/b7/8/8/8/4K3 w - - 0 1", 1, {A5, 0}, {15, 0}},
        {"4k3/8/8/b7/8/2P5/8/4K3 w - - 0 1", 0, {0, 0}, {0, 0}},
        {"4k3/8/8/8/8/8/4p3/3nK3 w - - 0 1", 0, {0, 0}, {0, 0}}, // pawn ahead, knight beside
        {"4k3/8/8/8/8/3b4/8/4K2q w - - 0 1", 1, {H1, 0}, {1, 0}},
    };
    for (const row& r : rows) {
        fen_board(r.fen, board);
        attack_rec checkers;
        find_checkers(board, checkers);
        ASSERT_EQ(checkers.count, r.count) << r.fen;
        for (int i = 0; i < r.count; i++) {
            EXPECT_EQ(checkers.square[i], r.squares[i]) << r.fen;
            EXPECT_EQ(checkers.inc[i], r.incs[i]) << r.fen;
        }
        EXPECT_EQ(checkers.square[r.count], 0);
        EXPECT_EQ(checkers.inc[r.count], 0);
    }
}

TEST_F(AttackTest, PiecesPinnedToTheirKing) {
    static board_rec board;
    struct row {
        const char* fen;
        int square;
        bool pinned;
    } rows[] = {
        {"4k3/4r3/8/8/4N3/8/8/4K3 w - - 0 1", E4, true}, // rook pins along the file
        {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", D2, true}, // bishop pins along the diagonal
        {"4k3/8/8/8/8/8/8/q2RK3 w - - 0 1", D1, true},   // queen pins along the rank
        {"4k3/8/8/8/8/8/8/b2RK3 w - - 0 1", D1, false},  // a bishop does not move along ranks
        {"4k3/8/8/8/8/8/8/R2RK3 w - - 0 1", D1, false},  // own men never pin
        {"4k3/8/8/8/8/8/8/r1NRK3 w - - 0 1", D1, false}, // two men between: neither is pinned
        {"4k3/8/8/8/8/8/8/r1NRK3 w - - 0 1", C1, false},
        {"4k3/8/8/8/8/5n2/8/3RK3 w - - 0 1", D1, false}, // nothing behind the man
        {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", E4, false},
        {"3k4/3p4/8/8/8/8/8/3QK3 b - - 0 1", D7, true}, // the same for Black
    };
    for (const row& r : rows) {
        fen_board(r.fen, board);
        int colour = is_colour(board.square[r.square], WHITE) ? WHITE : BLACK;
        EXPECT_EQ(piece_is_pinned(board, r.square, colour), r.pinned) << r.fen << " " << r.square;
    }
}

TEST_F(AttackTest, ExchangeEvaluation) {
    static board_rec board;
    struct row {
        const char* fen;
        const char* move;
        int value;
    } rows[] = {
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 100 - 1000}, // pawn defends pawn
        {"4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "d1d5", 325},          // undefended knight
        {"4k3/8/8/1q1r4/4P3/8/8/4K3 w - - 0 1", "e4d5", 400},       // queen takes back
        {"r3k3/8/8/n7/8/8/R7/R3K3 w - - 0 1", "a2a5", 325},         // a1 rook behind a2
        {"4k3/8/8/8/8/1n6/3p4/4K3 w - - 0 1", "e1d2", 100 - 10000}, // king takes defended man
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", 100},           // king takes a free man
        {"4k3/8/2p5/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0},         // even trade
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a5", 0},              // quiet, safe
        {"4k3/8/8/1p6/8/8/8/R3K3 w - - 0 1", "a1a4", -500},         // quiet onto a pawn's square
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", 900 - 1000},  // promotion retaken
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", 900},          // promotion kept
        // The recapture a7xb8 is worth a queen and gains the promotion for White...
        {"1N2k3/P7/8/8/8/8/7K/1r6 b - - 0 1", "b1b8", 325 - 500 - 900},
        // ... unless the black king takes the new queen back.
        {"1Nk5/P7/8/8/8/8/7K/1r6 b - - 0 1", "b1b8", 325 - (1400 - 1000)},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100}, // en passant, free
        {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0}, // en passant, retaken
        // The rook behind the captured pawn attacks d6 once the pawn has gone.
        {"4k3/8/8/3pP3/8/8/8/3rK3 w - d6 0 1", "e5d6", 0},
    };
    for (const row& r : rows) {
        fen_board(r.fen, board);
        EXPECT_EQ(exchange_eval(text_move(board, r.move), board), r.value)
            << r.fen << " " << r.move;
    }
}
