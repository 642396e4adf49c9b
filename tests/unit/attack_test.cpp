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

// The threshold test gives exchange_eval's answer at every bound, right at the
// value and one off it, over every move of random games and of crowded
// positions where several men of one kind and men behind men fight over one
// square (which of them goes first decides what the exchange uncovers).
TEST_F(AttackTest, ExchangeThresholdAgreesWithTheValue) {
    static board_rec board;
    // Crowded positions where the order among men of one kind changes the value
    // of some move: among the men listed at the start (the first six), between
    // them and men uncovered during the exchange (the next seven), and among pawns.
    const char* crowded[] = {
        "5B2/1ppP2P1/1B1q2Pk/q1BP1q1r/4p3/3r3Q/pp3K2/1r2R3 w - - 0 1",
        "4R3/1K2q1R1/6P1/3r1Q1N/8/1P3qq1/2PP1Pk1/7r w - - 0 1",
        "2b2Bn1/2N2P1n/2pK1B1B/5k1b/q3rq2/6RP/1P1RQ1pp/5Q2 w - - 0 1",
        "1N3kq1/4P1n1/2R1R2K/Br4rp/3BP1q1/7B/3r2q1/6Q1 b - - 0 1",
        "3B2n1/1n1q1qR1/prN3pQ/np5b/7K/6R1/2BPq3/2k2B2 w - - 0 1",
        "1n6/3Q1pR1/k1b5/6B1/1p6/Pr1QbqPN/2qpqP1K/8 b - - 0 1",
        "4Q2r/1K6/RR2P2B/2BP1nkP/1qP3b1/1bR3n1/1PnPr1BQ/q1q4b b - - 0 1",
        "3k4/NK5p/1p2bR1b/B2P1qNq/6p1/NR1P1rn1/4Pp1B/2Qr2Q1 w - - 0 1",
        "b3N2n/1Pq1q1k1/1P4B1/3P1PB1/b3q2R/1n1QrB1R/KR5n/2b1Q3 b - - 0 1",
        "1Kb5/1b2r2Q/2B5/3qNBbk/1BP1Q2P/3n1PP1/qN2pn1R/1N5r b - - 0 1",
        "2Kq4/P3b1n1/4B3/pPN3bR/2qQ3p/2b2p1P/1BQqk1P1/R2rNn2 w - - 0 1",
        "r1K5/2Qb4/Qp1q3p/1b1n1Pr1/7k/3r1B2/NnP2q2/2R1BB2 w - - 0 1",
        "3K4/2p3r1/1q1PR3/3bp1pP/r1Q1Q3/2p1n2q/k2B4/3Q1B2 b - - 0 1",
        // Two pawns take on a last rank, each with men behind it.
        "8/q1pbpkp1/1r5b/2B1qrPP/2q1P2Q/5B2/1Pp1p3/R1R2K1B w - - 0 1",
        "4n3/k3q1r1/BNKQ3R/PQq3n1/5pP1/4p3/3qp1p1/n2Q4 w - - 0 1",
        "1K2R3/PnPqP3/3k1p2/b5pp/2Q1bP1R/2p2PR1/r3p2P/7q w - - 0 1",
        // A pawn that takes back on the last rank is worth a queen.
        "1N2k3/P7/8/8/8/8/7K/1r6 b - - 0 1",
        "1Nk5/P7/8/8/8/8/7K/1r6 b - - 0 1",
    };
    const int bounds[] = {-10000, -1000, -900, -325, -100, -1, 0, 1, 100, 325, 900};
    std::vector<std::string> fens(std::begin(crowded), std::end(crowded));
    int checked = 0;
    auto check_position = [&](const std::string& where) {
        move_list list;
        list.size = 0;
        generate_plain_moves(list, board);
        generate_ep_captures(list, board);
        for (int i = 0; i < list.size; i++) {
            int m = list.move[i];
            int value = exchange_eval(m, board);
            for (int t : {value - 1, value, value + 1})
                EXPECT_EQ(exchange_at_least(m, board, t), value >= t)
                    << where << " " << text_of(m) << " " << t;
            for (int t : bounds)
                EXPECT_EQ(exchange_at_least(m, board, t), value >= t)
                    << where << " " << text_of(m) << " " << t;
            checked++;
        }
    };
    for (const std::string& fen : fens) {
        fen_board(fen.c_str(), board);
        check_position(fen);
    }
    for (size_t start = 0; start < game_starts().size(); start++) {
        std::mt19937 random(static_cast<unsigned>(31 + start));
        fen_board(game_starts()[start].fen, board, game_starts()[start].chess960);
        for (int ply = 0; ply < 80 && !HasFailure(); ply++) {
            check_position(std::string(game_starts()[start].fen) + " ply " + std::to_string(ply));
            move_list legal;
            generate_legal(legal, board);
            if (legal.size == 0) break;
            undo_rec undo;
            make_move(board, legal.move[random() % legal.size], undo);
        }
    }
    EXPECT_GT(checked, 10000);
}
