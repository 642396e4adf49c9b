// The extension rules and the questions they ask: checks (direct, discovered, by
// castling) and passed pawn pushes.
#include "board/fen.h"
#include "board/move.h"
#include "core/options.h"
#include "search/extensions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Extensions : public ::testing::Test {
  protected:
    void SetUp() override {
        options_reset();
        static_tables_build();
    }
    board_rec board;
    void set(const char* fen) { board_from_fen(board, fen); }
    int move(const char* text) {
        int length = 0;
        int m = move_from_text(board, text, &length);
        EXPECT_NE(m, 0) << text;
        return m;
    }
};

} // namespace

TEST_F(Extensions, GivesCheck) {
    struct {
        const char* fen;
        const char* move;
        bool check;
    } cases[] = {
        {"4k3/8/8/8/3p4/4P3/8/K3R3 w - - 0 1", "e3e4", false}, // stays on the rook's line
        {"4k3/8/8/8/3p4/4P3/8/K3R3 w - - 0 1", "e3d4", true},  // uncovers the rook
        {"4k3/8/8/8/8/8/8/K6R w - - 0 1", "h1e1", true},       // direct, along the file
        {"4k3/8/8/8/8/8/8/K2R4 w - - 0 1", "d1d8", true},      // direct, along the rank
        {"4k3/8/8/8/8/8/8/K2R4 w - - 0 1", "d1d7", false},
        {"4k3/8/8/8/8/8/4P3/K2R4 w - - 0 1", "e2e3", false},
        {"4k3/8/8/8/8/8/3P4/K7 w - - 0 1", "d2d4", false},
        {"4k3/8/8/8/8/8/8/KN6 w - - 0 1", "b1d2", false},
        {"4k3/8/3P4/8/8/8/8/K7 w - - 0 1", "d6d7", true}, // pawn check
        {"4k3/8/8/8/8/8/8/K1N5 w - - 0 1", "c1d3", false},
        {"4k3/8/8/8/8/8/8/K5N1 w - - 0 1", "g1f3", false},
        {"4k3/8/8/6N1/8/8/8/K7 w - - 0 1", "g5f7", false},
        {"4k3/8/8/5N2/8/8/8/K7 w - - 0 1", "f5d6", true}, // knight check
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true}, // the castled rook checks
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", false},
        {"4k3/1P6/8/8/8/8/8/K7 w - - 0 1", "b7b8q", true}, // promotion checks along the rank
        {"4k3/1P6/8/8/8/8/8/K7 w - - 0 1", "b7b8n", false},
        {"8/8/8/R2pP2k/8/8/8/K7 w - d6 0 1", "e5d6", true}, // en passant opens the rank
    };
    for (const auto& c : cases) {
        set(c.fen);
        EXPECT_EQ(move_gives_check(board, move(c.move)), c.check) << c.fen << " " << c.move;
    }
}

TEST_F(Extensions, PassedPawnPushes) {
    struct {
        const char* fen;
        const char* move;
        bool passed;
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", true},
        {"4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", false}, // enemy pawn ahead on the file
        {"4k3/5p2/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", false}, // enemy pawn ahead on the next file
        {"4k3/8/8/8/8/5p2/4P3/4K3 w - - 0 1", "e2e4", true},  // enemy pawn behind
        {"4k3/8/8/8/4P3/8/4P3/4K3 w - - 0 1", "e2e3", false}, // own pawn ahead
        {"4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1", "a1a5", false},  // not a pawn
        {"4k3/8/8/8/8/8/3p4/7K b - - 0 1", "d2d1q", true},
    };
    for (const auto& c : cases) {
        set(c.fen);
        EXPECT_EQ(pushes_passed_pawn(board, move(c.move)), c.passed) << c.fen << " " << c.move;
    }
}

TEST_F(Extensions, ExtensionRules) {
    struct {
        const char* fen;
        const char* move;
        bool single_reply, in_pv, capture_extended;
        int depth; // the child's depth from 5
        bool child_flag;
    } cases[] = {
        // A check that loses the rook: extended in a PV node only.
        {"4k3/8/8/8/8/2b5/7K/7R w - - 0 1", "h1e1", false, true, false, 5, false},
        {"4k3/8/8/8/8/2b5/7K/7R w - - 0 1", "h1e1", false, false, false, 4, false},
        {"4k3/8/8/8/8/8/7K/7R w - - 0 1", "h1e1", false, false, false, 5, false},
        {"4k3/8/8/8/8/8/7K/7R w - - 0 1", "h1h7", false, false, false, 4, false},
        // Passed pawn pushes: PV only.
        {"4k3/8/8/8/8/8/4P3/K7 w - - 0 1", "e2e4", false, true, false, 5, false},
        {"4k3/8/8/8/8/8/4P3/K7 w - - 0 1", "e2e4", false, false, false, 4, false},
        // A pawn capture in a PV node takes the capture extension, not twice in a row.
        {"4k3/2p5/8/3p4/4P3/8/8/K7 w - - 0 1", "e4d5", false, true, false, 5, true},
        {"4k3/2p5/8/3p4/4P3/8/8/K7 w - - 0 1", "e4d5", false, true, true, 4, false},
        {"4k3/2p5/8/3p4/4P3/8/8/K7 w - - 0 1", "e4d5", false, false, false, 4, false},
        // Capturing the last piece into a near-bare ending.
        {"4k3/8/8/3n4/8/8/8/K1BR4 w - - 0 1", "d1d5", false, true, false, 5, false},
        {"4k3/8/8/3n4/8/8/8/K2R4 w - - 0 1", "d1d5", false, true, false, 5, true},
        // A single reply is always extended.
        {"4k3/8/8/8/8/8/8/K6R w - - 0 1", "a1b2", true, false, false, 5, false},
        {"4k3/8/8/8/8/8/8/K6R w - - 0 1", "a1b2", false, true, false, 4, false},
    };
    for (const auto& c : cases) {
        set(c.fen);
        bool flag = !c.child_flag;
        const extension_node node = {.single_reply = c.single_reply,
                                     .in_pv = c.in_pv,
                                     .capture_extended = c.capture_extended};
        int d = extended_depth(5, move(c.move), board, node, &flag);
        EXPECT_EQ(d, c.depth) << c.fen << " " << c.move << " pv " << c.in_pv;
        EXPECT_EQ(flag, c.child_flag) << c.fen << " " << c.move;
    }
}

// A Chess960 castling's to-square holds its own rook, which it does not take:
// no capture extension for it; a castling that gives check loses nothing.
TEST_F(Extensions, CastlingTakesNothing) {
    struct {
        const char* fen;
        bool chess960;
        const char* move;
        bool in_pv;
        int depth;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K1R1 w G - 0 1", true, "e1g1", true, 4},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", false, "e1g1", true, 4},
        {"5k2/8/8/8/8/8/8/4K1R1 w G - 0 1", true, "e1g1", false, 5},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", false, "e1g1", false, 5},
    };
    for (const auto& c : cases) {
        board_from_fen(board, c.fen, c.chess960);
        int m = move(c.move);
        ASSERT_EQ(move_kind(m), MOVE_CASTLE) << c.fen;
        bool flag = true;
        const extension_node node = {
            .single_reply = false, .in_pv = c.in_pv, .capture_extended = false};
        EXPECT_EQ(extended_depth(5, m, board, node, &flag), c.depth) << c.fen;
        EXPECT_FALSE(flag) << c.fen;
    }
}
