// Move generation: the fixed orders, the legality cases, the stored-move check,
// the generators against brute force over random positions, checkmate, rule
// draws and the sort.
#include "board/movegen.h"

#include "board_support.h"

namespace {

struct MovegenTest : BoardTest {};

using texts = std::vector<std::string>;

texts generated(void (*generator)(move_list&, const board_rec&), const char* fen) {
    static board_rec board;
    fen_board(fen, board);
    move_list list;
    list.size = 0;
    generator(list, board);
    return list_texts(list);
}

texts legal_texts(const char* fen) {
    static board_rec board;
    fen_board(fen, board);
    move_list list;
    generate_legal(list, board);
    return list_texts(list);
}

std::set<std::string> as_set(const texts& t) { return std::set<std::string>(t.begin(), t.end()); }

bool own_king_attacked_after(board_rec& board, int move) {
    undo_rec undo;
    int me = board.turn;
    make_move(board, move, undo);
    bool attacked = square_attacked_by(board, king_square(board, me), me ^ 1);
    unmake_move(board, move, undo);
    return attacked;
}

bool gives_check(board_rec& board, int move) {
    undo_rec undo;
    make_move(board, move, undo);
    bool check = square_attacked_by(board, king_square(board, board.turn), board.turn ^ 1);
    unmake_move(board, move, undo);
    return check;
}

// Positions along seeded random games from every start position.
template <typename visit> void for_random_positions(int games, int plies, visit&& f) {
    static board_rec board;
    for (size_t start = 0; start < game_starts().size(); start++)
        for (int game = 0; game < games; game++) {
            std::mt19937 random(static_cast<unsigned>(77 + 100 * start + game));
            fen_board(game_starts()[start].fen, board, game_starts()[start].chess960);
            for (int ply = 0; ply < plies; ply++) {
                f(board);
                move_list list;
                generate_legal(list, board);
                if (list.size == 0) break;
                undo_rec undo;
                make_move(board, list.move[random() % list.size], undo);
            }
        }
}

} // namespace

TEST_F(MovegenTest, StartPositionOrder) {
    EXPECT_EQ(
        generated(generate_all, START_FEN),
        (texts{"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4",
               "d2d3", "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4"}));
}

TEST_F(MovegenTest, GeneratorOrders) {
    const char* promotion = "r6k/1P6/8/8/8/8/8/7K w - - 0 1";
    EXPECT_EQ(generated(generate_captures, promotion),
              (texts{"b7a8q", "b7a8n", "b7a8r", "b7a8b", "b7b8q", "b7b8n", "b7b8r", "b7b8b"}));
    EXPECT_EQ(generated(generate_quiets, promotion), (texts{"h1g1", "h1g2", "h1h2"}));
    EXPECT_EQ(generated(generate_all, promotion),
              (texts{"h1g1", "h1g2", "h1h2", "b7a8q", "b7a8n", "b7a8r", "b7a8b", "b7b8q", "b7b8n",
                     "b7b8r", "b7b8b"}));
    // King first, then the pieces by type; each by its steps; captures: lower file first.
    const char* mixed = "4k3/8/8/2p1p3/3P4/8/8/R2QK1N1 w - - 0 1";
    EXPECT_EQ(generated(generate_captures, mixed), (texts{"d4c5", "d4e5"}));
    EXPECT_EQ(generated(generate_quiets, mixed),
              (texts{"e1f1", "e1d2", "e1e2", "e1f2", "d1c1", "d1b1", "d1c2", "d1b3", "d1a4", "d1d2",
                     "d1d3", "d1e2", "d1f3", "d1g4", "d1h5", "a1b1", "a1c1", "a1a2", "a1a3", "a1a4",
                     "a1a5", "a1a6", "a1a7", "a1a8", "g1e2", "g1f3", "g1h3", "d4d5"}));
    EXPECT_EQ(generated(generate_ep_captures, "4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1"),
              (texts{"f5e6", "d5e6"}));
    EXPECT_EQ(generated(generate_castles, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"),
              (texts{"e8g8", "e8c8"}));
}

TEST_F(MovegenTest, Castling) {
    static board_rec board;
    struct row {
        const char* fen;
        texts castles;
    } rows[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1", "e1c1"}},
        {"4k3/8/8/8/8/3b4/8/4K2R w K - 0 1", {}},       // f1 attacked by the bishop
        {"4k3/8/8/8/8/8/4p3/R3K2R w KQ - 0 1", {}},     // a pawn attacks f1 and d1
        {"1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", {"e1c1"}}, // b1 attacked does not matter
        {"4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", {}},     // men in the way
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", {}},        // no rights
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", {"e8g8", "e8c8"}},
        {"r3k2r/8/4N3/8/8/8/8/4K3 b kq - 0 1", {}},       // the knight hits d8 and f8
        {"r3k2r/8/6N1/8/8/8/8/4K3 b kq - 0 1", {"e8c8"}}, // the knight hits f8
    };
    for (const row& r : rows) EXPECT_EQ(generated(generate_castles, r.fen), r.castles) << r.fen;

    // g1 attacked but f1 free: generated, and refused by the legality test.
    fen_board("4k3/8/8/8/8/4b3/8/4K2R w K - 0 1", board);
    EXPECT_EQ(generated(generate_castles, "4k3/8/8/8/8/4b3/8/4K2R w K - 0 1"), (texts{"e1g1"}));
    EXPECT_FALSE(keeps_king_safe(board, make_move_value(E1, G1, MOVE_CASTLE)));
    EXPECT_FALSE(as_set(legal_texts("4k3/8/8/8/8/4b3/8/4K2R w K - 0 1")).count("e1g1"));
    // In check no castling is offered at all.
    EXPECT_FALSE(as_set(legal_texts("4k3/8/8/8/8/8/8/R3K2r w Q - 0 1")).count("e1c1"));
}

// Chess960 castling, king takes rook: the squares between king, rook and their
// destinations empty but for those two, no square the king crosses or lands on
// attacked with both taken off (so a rook that shields its king's destination
// does not count), the rook itself and its destination free to be attacked.
TEST_F(MovegenTest, Chess960Castling) {
    static board_rec board;
    struct row {
        const char* fen;
        texts castles;
    } rows[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w HA - 0 1", {"e1h1", "e1a1"}},
        {"4k3/8/8/8/8/8/8/qRK5 w B - 0 1", {}},                // b1 shields c1
        {"4k3/8/8/8/8/8/8/R5KR w HA - 0 1", {"g1h1", "g1a1"}}, // the king stays on g1
        {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", {"e1f1"}},          // the rook stays on f1
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", {"f1g1"}},          // the two swap
        {"4k3/8/8/8/8/8/8/2RK4 w C - 0 1", {"d1c1"}},
        {"4k3/8/8/8/8/8/8/3K1R1R w H - 0 1", {}},                 // the f1 rook in the way
        {"4k3/8/8/8/8/8/8/RNK4R w HA - 0 1", {"c1h1"}},           // the knight in the rook's way
        {"4k2r/8/8/8/8/8/b7/1RK4R w BH - 0 1", {"c1h1", "c1b1"}}, // both rooks attacked
        {"4k3/8/8/8/8/3n4/8/1K5R w H - 0 1", {}},                 // c1 and e1 attacked
        {"rk6/8/8/8/8/8/8/3R2K1 b a - 0 1", {"b8a8"}},            // d8 attacked does not matter
        {"rk6/8/B7/8/8/8/8/6K1 b a - 0 1", {}},                   // c8 attacked
        {"4k3/8/8/8/8/8/8/RK1r2R1 w AG - 0 1", {}},               // in check
    };
    for (const row& r : rows) {
        fen_board(r.fen, board, true);
        move_list legal;
        generate_legal(legal, board);
        texts castles;
        for (int i = 0; i < legal.size; i++)
            if (move_kind(legal.move[i]) == MOVE_CASTLE) castles.push_back(text_of(legal.move[i]));
        EXPECT_EQ(castles, r.castles) << r.fen;
    }
}

TEST_F(MovegenTest, Evasions) {
    struct row {
        const char* fen;
        texts legal;
    } rows[] = {
        // Double check (rook and knight): only king moves, though the bishop could take the knight.
        {"4k3/8/8/8/8/5n2/6B1/r3K3 w - - 0 1", {"e1e2", "e1f2"}},
        // A rook along the rank: not d1 (attacked) and not f1 (behind the king, on the line).
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", {"e1d2", "e1e2", "e1f2"}},
        {"r3k3/8/8/8/8/8/1p6/R3K2r w - - 0 1", {"e1d2", "e1e2", "e1f2"}},
        // The checker taken by a promoting pawn.
        {"1b2k3/P7/8/8/8/8/7K/8 w - - 0 1",
         {"h2g1", "h2h1", "h2g2", "h2h3", "a7b8q", "a7b8n", "a7b8r", "a7b8b"}},
        // En passant removes the checking pawn.
        {"4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1",
         {"e4d3", "e4e3", "e4f3", "e4d4", "e4f4", "e4f5", "e4d5", "e5d6"}},
        // Taking the checking pawn en passant would open the bishop's diagonal through c5.
        {"4k3/4b3/8/1Pp5/1K6/8/8/8 w - c6 0 1", {"b4a3", "b4b3", "b4c3", "b4a4", "b4c4", "b4a5"}},
        // Blocks by a double push, a single push and a knight; the pinned knight on c6 may not.
        {"4k3/3b4/2N5/8/K6r/4P3/1P3N2/8 w - - 0 1",
         {"a4a3", "a4b3", "a4a5", "a4b5", "b2b4", "e3e4", "f2e4", "f2g4"}},
        // Triple check, possible only from a FEN: neither d6 (bishop's line) nor e6
        // (rook's line) may be entered although the king hides them now.
        {"8/8/8/4k3/3P4/8/7B/4R1K1 b - - 0 1", {"e5d4", "e5d5", "e5f5", "e5f6"}},
        // A capture of the checker by a bishop, blocks by a pawn and a knight.
        {"4k3/8/1B6/q7/8/8/2P1N3/4K3 w - - 0 1", {"e1d1", "e1f1", "e1f2", "b6a5", "c2c3", "e2c3"}},
    };
    for (const row& r : rows) EXPECT_EQ(as_set(legal_texts(r.fen)), as_set(r.legal)) << r.fen;
}

TEST_F(MovegenTest, PinnedMen) {
    static board_rec board;
    fen_board("4k3/4r3/8/8/4R3/8/8/4K3 w - - 0 1", board);
    EXPECT_TRUE(keeps_king_safe(board, text_move(board, "e4e7"))); // takes the pinner
    EXPECT_TRUE(keeps_king_safe(board, text_move(board, "e4e5"))); // along the line
    EXPECT_TRUE(keeps_king_safe(board, text_move(board, "e4e2")));
    EXPECT_FALSE(keeps_king_safe(board, text_move(board, "e4d4"))); // off the line
    // With a second man between, neither is pinned.
    fen_board("4k3/4r3/8/8/4R3/8/4N3/4K3 w - - 0 1", board);
    EXPECT_TRUE(keeps_king_safe(board, text_move(board, "e2c3")));
    EXPECT_TRUE(keeps_king_safe(board, text_move(board, "e4d4")));
    fen_board("4k3/4r3/8/8/4N3/8/8/4K3 w - - 0 1", board);
    for (const char* move : {"e4c3", "e4d2", "e4f6", "e4d6", "e4c5", "e4g5", "e4g3", "e4f2"})
        EXPECT_FALSE(keeps_king_safe(board, text_move(board, move))) << move;
    EXPECT_TRUE(keeps_king_safe(board, text_move(board, "e1d1")));
    // En passant that would leave both pawns' rank open to the rook.
    fen_board("8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", board);
    EXPECT_FALSE(keeps_king_safe(board, text_move(board, "e5d6")));
    EXPECT_TRUE(keeps_king_safe(board, text_move(board, "e5e6")));
}

TEST_F(MovegenTest, StoredMoves) {
    static board_rec board;
    fen_board("r3k2r/1P6/8/3p4/4P3/8/8/R3K2R w KQkq - 0 1", board);
    struct row {
        const char* move;
        bool hash, killer;
    } rows[] = {
        {"e4e5", true, true},   {"e4d5", true, false},  // a capture is no killer
        {"e1g1", true, true},   {"e1c1", true, true},   // castling through the generator
        {"b7b8q", true, false}, {"b7a8n", true, false}, // special kinds: hash moves only
        {"a1a8", true, false},  {"a1a7", true, true},   {"e4e6", false, false},
        {"e4f5", false, false}, {"d5d4", false, false}, // no man / not the side to move
        {"e1e3", false, false}, {"h1h8", true, false},
    };
    for (const row& r : rows) {
        int move = text_move(board, r.move);
        EXPECT_EQ(move_is_pseudo_legal(board, move, STORED_HASH_MOVE), r.hash) << r.move;
        EXPECT_EQ(move_is_pseudo_legal(board, move, STORED_KILLER), r.killer) << r.move;
    }
    // A pawn onto the last rank needs the promotion kind; garbage values are refused.
    EXPECT_FALSE(move_is_pseudo_legal(board, make_move_value(B7, B8), STORED_HASH_MOVE));
    EXPECT_FALSE(move_is_pseudo_legal(board, make_move_value(E1, G1), STORED_HASH_MOVE));
    EXPECT_FALSE(
        move_is_pseudo_legal(board, make_move_value(E4, E5, MOVE_EN_PASSANT), STORED_HASH_MOVE));
    EXPECT_FALSE(move_is_pseudo_legal(board, make_move_value(E4, E5) | (3 << PROMOTE_SHIFT),
                                      STORED_HASH_MOVE));
    EXPECT_FALSE(move_is_pseudo_legal(board, MOVE_NONE, STORED_HASH_MOVE));
    EXPECT_FALSE(move_is_pseudo_legal(board, MOVE_NULL, STORED_HASH_MOVE));
}

// Outside check, a normal-kind value passes exactly when it is a legal move; a
// killer besides must not capture.
TEST_F(MovegenTest, StoredMovesAgainstTheLegalList) {
    for_random_positions(1, 60, [](board_rec& board) {
        attack_rec checkers;
        find_checkers(board, checkers);
        if (checkers.count > 0) return;
        move_list legal;
        generate_legal(legal, board);
        std::set<int> moves = list_set(legal);
        for (int move = 0; move < 1 << 12; move++) {
            bool is_legal = moves.count(move) > 0;
            ASSERT_EQ(move_is_pseudo_legal(board, move, STORED_HASH_MOVE), is_legal)
                << text_of(move);
            bool quiet = is_legal && board.square[move_to(move)] == EMPTY;
            ASSERT_EQ(move_is_pseudo_legal(board, move, STORED_KILLER), quiet) << text_of(move);
        }
        for (int i = 0; i < legal.size; i++) {
            int move = legal.move[i];
            if (move_kind(move) == MOVE_NORMAL) continue;
            EXPECT_TRUE(move_is_pseudo_legal(board, move, STORED_HASH_MOVE)) << text_of(move);
            EXPECT_EQ(move_is_pseudo_legal(board, move, STORED_KILLER),
                      move_kind(move) == MOVE_CASTLE);
        }
    });
}

// The generators against brute force: legal moves by making every pseudo-legal
// move; the stage generators partition generate_all; quiet checks are quiet
// pseudo-legal checking moves and include every legal one; evasions without the
// legality filter are pseudo-legal and contain every legal evasion.
TEST_F(MovegenTest, GeneratorsAgainstBruteForce) {
    int positions = 0, in_check = 0;
    for_random_positions(3, 80, [&](board_rec& board) {
        positions++;
        move_list all, legal, part;
        generate_all(all, board);
        generate_legal(legal, board);
        std::set<int> all_set = list_set(all);
        ASSERT_EQ(static_cast<int>(all_set.size()), all.size) << "duplicates";
        std::set<int> expected;
        for (int i = 0; i < all.size; i++)
            if (!own_king_attacked_after(board, all.move[i])) expected.insert(all.move[i]);
        attack_rec checkers;
        find_checkers(board, checkers);
        if (checkers.count > 0) {
            in_check++;
            for (int i = 0; i < all.size; i++) // castling is never offered in check
                if (move_kind(all.move[i]) == MOVE_CASTLE) expected.erase(all.move[i]);
            generate_evasions(part, board, checkers, EVASIONS_PSEUDO_LEGAL);
            std::set<int> pseudo = list_set(part);
            for (int move : pseudo) EXPECT_TRUE(all_set.count(move)) << text_of(move);
            for (int move : expected) EXPECT_TRUE(pseudo.count(move)) << text_of(move);
        }
        ASSERT_EQ(list_set(legal), expected);
        ASSERT_EQ(static_cast<int>(expected.size()), legal.size) << "duplicates";
        EXPECT_EQ(is_checkmated(board), checkers.count > 0 && legal.size == 0);

        part.size = 0;
        generate_captures(part, board);
        int captures = part.size;
        generate_quiets(part, board);
        generate_ep_captures(part, board);
        generate_castles(part, board);
        ASSERT_EQ(part.size, all.size);
        ASSERT_EQ(list_set(part), all_set);
        for (int i = 0; i < part.size; i++) {
            int move = part.move[i];
            bool tactical =
                board.square[move_to(move)] != EMPTY || move_kind(move) == MOVE_PROMOTION;
            if (move_kind(move) == MOVE_NORMAL || move_kind(move) == MOVE_PROMOTION) {
                EXPECT_EQ(tactical, i < captures) << text_of(move);
            }
        }

        if (checkers.count > 0) return;
        move_list checks;
        checks.size = 0;
        generate_quiet_checks(checks, board);
        std::set<int> generated_checks = list_set(checks), legal_set = list_set(legal);
        ASSERT_EQ(static_cast<int>(generated_checks.size()), checks.size) << "duplicates";
        for (int move : generated_checks) {
            EXPECT_TRUE(all_set.count(move) && move_kind(move) == MOVE_NORMAL &&
                        board.square[move_to(move)] == EMPTY && gives_check(board, move))
                << text_of(move);
        }
        for (int move : legal_set) {
            bool quiet_check = move_kind(move) == MOVE_NORMAL &&
                               board.square[move_to(move)] == EMPTY && gives_check(board, move);
            EXPECT_EQ(generated_checks.count(move) > 0, quiet_check) << text_of(move);
        }
    });
    EXPECT_GT(positions, 1000);
    EXPECT_GT(in_check, 30);
}

TEST_F(MovegenTest, QuietChecksOrder) {
    // Discovered checks (the bishop uncovers the rook: all its quiet moves) ...
    EXPECT_EQ(
        generated([](move_list& l,
                     const board_rec& b) { generate_quiet_checks(l, const_cast<board_rec&>(b)); },
                  "4k3/8/8/8/8/8/3PB3/4RK1N w - - 0 1"),
        (texts{"e2d1", "e2d3", "e2c4", "e2b5", "e2a6", "e2f3", "e2g4", "e2h5"}));
    // ... direct checks by pieces, then pawn pushes (higher file first).
    EXPECT_EQ(
        generated([](move_list& l,
                     const board_rec& b) { generate_quiet_checks(l, const_cast<board_rec&>(b)); },
                  "8/8/8/3k4/8/2P1P3/8/1N2K2R w - - 0 1"),
        (texts{"h1h5", "e3e4", "c3c4"}));
}

TEST_F(MovegenTest, Checkmate) {
    static board_rec board;
    struct row {
        const char* fen;
        bool mated;
    } rows[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false},     // stalemate is no checkmate
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", true},   // back rank
        {"R5k1/5pp1/8/8/8/8/8/6K1 b - - 0 1", false},  // h7 to run to
        {"R5k1/5ppp/8/8/8/8/r7/6K1 b - - 0 1", false}, // the rook takes the checker
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", false},
    };
    for (const row& r : rows) EXPECT_EQ(is_checkmated(fen_board(r.fen, board)), r.mated) << r.fen;
}

TEST_F(MovegenTest, RuleDraws) {
    static board_rec board;
    struct row {
        const char* fen;
        bool draw;
    } rows[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 80", false}, // mated on the hundredth ply
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 101 80", true},
        {"6k1/5ppp/8/8/8/8/8/R5K1 b - - 100 80", true},
        {"6k1/5ppp/8/8/8/8/8/R5K1 b - - 99 80", false}, // the set-up history never matches
        {"6k1/5ppp/8/8/8/8/8/R5K1 b - - 0 1", false},
    };
    for (const row& r : rows) EXPECT_EQ(is_rule_draw(fen_board(r.fen, board)), r.draw) << r.fen;

    // Knights out and back: the position repeats after four plies.
    fen_board(START_FEN, board);
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int ply = 0; ply < 4; ply++) {
        EXPECT_FALSE(is_rule_draw(board)) << ply;
        play(board, shuffle[ply]);
    }
    EXPECT_TRUE(is_rule_draw(board));
    play(board, "e2e4"); // a pawn move resets the clock: the old positions are out of reach
    EXPECT_FALSE(is_rule_draw(board));

    // With the clock at 4 only the entry four plies back is compared.
    fen_board("4k3/8/8/8/8/8/8/4K3 w - - 4 1", board);
    board.key_history[board.history_size - 2] = board.key;
    board.key_history[board.history_size - 3] = board.key;
    EXPECT_FALSE(is_rule_draw(board));
    board.key_history[board.history_size - 4] = board.key;
    EXPECT_TRUE(is_rule_draw(board));
    board.halfmove_clock = 3;
    EXPECT_FALSE(is_rule_draw(board));
}

TEST_F(MovegenTest, SortIsStableAndDescending) {
    move_list list;
    const int16_t values[] = {5, -32767, 7, 5, 32767, 7, -1, 5};
    list.size = 8;
    for (int i = 0; i < list.size; i++) {
        list.move[i] = static_cast<move_t>(i + 1);
        list.value[i] = values[i];
    }
    move_list_sort(list);
    std::vector<int> order(list.move, list.move + list.size);
    EXPECT_EQ(order, (std::vector<int>{5, 3, 6, 1, 4, 8, 7, 2}));
    EXPECT_EQ(list.value[0], 32767);
    list.size = 0;
    move_list_sort(list);
    EXPECT_EQ(list.size, 0);
}
