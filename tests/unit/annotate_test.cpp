// From figures to annotations: the loss of a move, its mark at the thresholds,
// the accuracy, the text of a value, a known blunder with its better move,
// and the parts a file is split into.
#include "analyse/analyse.h"
#include "analyse/annotate.h"
#include "analyse/pgn.h"

#include "board_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct AnnotateTest : BoardTest {};

// A position whose side to move expects score (in per mille) with no draws.
position_eval expecting(int score) {
    position_eval e;
    e.known = true;
    e.win = score;
    e.loss = PER_MILLE - score;
    return e;
}

position_eval with_value(int value, bool mate = false) {
    position_eval e;
    e.known = true;
    e.value = value;
    e.mate = mate;
    return e;
}

} // namespace

TEST(Annotate, MarksFollowTheThresholds) {
    struct row {
        int before, after; // the mover's expected score before and after, per mille
        double loss;
        int mark;
    };
    const row rows[] = {
        {600, 600, 0.0, 0},
        {600, 700, 0.0, 0}, // a move that gains loses nothing
        {600, 501, 9.9, 0},
        {600, 500, 10.0, NAG_INACCURACY},
        {600, 401, 19.9, NAG_INACCURACY},
        {600, 400, 20.0, NAG_MISTAKE},
        {600, 301, 29.9, NAG_MISTAKE},
        {600, 300, 30.0, NAG_BLUNDER},
        {1000, 0, 100.0, NAG_BLUNDER},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.before) + " -> " + std::to_string(r.after));
        // After the move the opponent is to move and expects the rest.
        double loss = move_loss(expecting(r.before), expecting(PER_MILLE - r.after));
        EXPECT_NEAR(loss, r.loss, 1e-9);
        EXPECT_EQ(mark_of_loss(loss), r.mark);
    }
    // A draw counts half: 0.5 expected from all draws, as from even chances.
    position_eval drawn;
    drawn.draw = PER_MILLE;
    EXPECT_DOUBLE_EQ(expected_score(drawn), 0.5);
    EXPECT_DOUBLE_EQ(move_loss(expecting(500), drawn), 0.0);
    EXPECT_DOUBLE_EQ(accuracy_of(0), 100.0);
    EXPECT_NEAR(accuracy_of(ACCURACY_SCALE), 100.0 / 2.718281828459045, 1e-9);
    EXPECT_LT(accuracy_of(10), accuracy_of(5));
}

TEST(Annotate, ValuesAreWrittenInPawnsFromWhitesSide) {
    struct row {
        position_eval eval;
        int turn;
        const char* text;
    };
    const row rows[] = {
        {with_value(35), WHITE, "0.35"},     {with_value(35), BLACK, "-0.35"},
        {with_value(-5), WHITE, "-0.05"},    {with_value(0), BLACK, "0.00"},
        {with_value(1234), BLACK, "-12.34"}, {with_value(3, true), WHITE, "#3"},
        {with_value(3, true), BLACK, "#-3"}, {with_value(-2, true), BLACK, "#2"},
        {eval_of_mated(), BLACK, "#0"},
    };
    for (const row& r : rows) EXPECT_EQ(eval_text(r.eval, r.turn), r.text) << r.text;
}

TEST_F(AnnotateTest, KnownBlunderGetsItsMarkAndTheBetterMove) {
    // 3... Nf6?? allows mate; the engine would have played 3... g6.
    std::vector<pgn_game> games = pgn_read_games("[White \"Kim\"]\n[Black \"Lou\"]\n\n"
                                                 "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0\n");
    ASSERT_EQ(games.size(), 1u);
    pgn_game& game = games[0];
    std::vector<position_eval> evals(game.moves.size() + 1, expecting(500));
    evals[5] = with_value(-20);
    evals[5].win = 300;
    evals[5].draw = 400;
    evals[5].loss = 300;
    evals[5].best = "g7g6";
    evals[6] = with_value(1, true); // White mates in one
    evals[6].win = PER_MILLE;
    evals[6].best = "h5f7"; // the mate: the engine's own move is never marked
    evals[7] = eval_of_mated();
    game_analysis a = annotate_game(game, evals);
    EXPECT_EQ(a.marks, (std::vector<int>{0, 0, 0, 0, 0, NAG_BLUNDER, 0}));
    EXPECT_DOUBLE_EQ(a.losses[5], 50.0);
    EXPECT_EQ(a.better[5], "g6");
    EXPECT_EQ(a.players[BLACK].blunders, 1);
    EXPECT_EQ(a.players[WHITE].blunders, 0);
    std::string text = pgn_write_game(game);
    std::replace(text.begin(), text.end(), '\n', ' ');
    EXPECT_NE(text.find("3... Nf6 $4 {[%eval #1]} (3... g6 {[%eval 0.20]}) 4. Qxf7#"
                        " {[%eval #0]} 1-0"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[BlackBlunders \"1\"]"), std::string::npos);
    EXPECT_NE(text.find("[BlackAverageLoss \"16.7\"]"), std::string::npos) << text;
    EXPECT_NE(text.find("[BlackAccuracy \"43.5\"]"), std::string::npos) << text;
    EXPECT_NE(text.find("[WhiteAccuracy \"100.0\"]"), std::string::npos) << text;
}

TEST(Annotate, ShardsAreConsecutivePartsOfTheFile) {
    for (int games = 0; games <= 20; games++) {
        for (int shards = 1; shards <= 7; shards++) {
            int expected_first = 0;
            for (int k = 1; k <= shards; k++) {
                int first = -1, last = -1;
                shard_range(games, k, shards, &first, &last);
                EXPECT_EQ(first, expected_first) << games << " " << k << "/" << shards;
                EXPECT_GE(last - first, games / shards);
                EXPECT_LE(last - first, games / shards + 1);
                expected_first = last;
            }
            EXPECT_EQ(expected_first, games);
        }
    }
}
