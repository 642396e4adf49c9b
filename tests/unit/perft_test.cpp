// Perft counts of the suite positions: move generation, legality and
// make/unmake together. Every depth up to PERFT_TEST_MAX_NODES leaves runs (the
// sanitizer build, which checks the board after every make and unmake, stops
// earlier); the deep counts are the benchmark of `ostra-tool perft --suite`.
// The Chess960 tables (castling cases in both FEN forms and positions after
// random games, to CHESS960_PERFT_MAX_NODES; the 960 start positions, to
// CHESS960_STARTS_MAX_NODES) hold reference counts made by
// scripts/chess960-perft-table.
#include "board/perft.h"

#include "board_support.h"

#include <sstream>

namespace {

struct perft_case {
    std::string line; // "FEN;D1 n;D2 n;..."
    bool chess960;
    unsigned long long max_nodes;
};

// Test names show the line.
void PrintTo(const perft_case& c, std::ostream* out) { *out << c.line; }

struct PerftTest : BoardTest, ::testing::WithParamInterface<perft_case> {};

// Checks every depth of the line up to max_nodes leaves; returns how many ran.
int check_line(const std::string& line, bool chess960, unsigned long long max_nodes) {
    static board_rec board;
    std::string fen = line.substr(0, line.find(';'));
    fen_board(fen.c_str(), board, chess960);
    std::stringstream fields(line.substr(line.find(';') + 1));
    int depths = 0;
    for (std::string field; std::getline(fields, field, ';');) {
        int depth = 0;
        unsigned long long expected = 0;
        EXPECT_EQ(sscanf(field.c_str(), " D%d %llu", &depth, &expected), 2) << field;
        if (expected > max_nodes) continue;
        EXPECT_EQ(perft(board, depth), expected) << fen << " depth " << depth;
        depths++;
    }
    EXPECT_TRUE(board_is_ok(board));
    EXPECT_EQ(perft(board, 0), 1u);
    return depths;
}

std::vector<perft_case> cases(const std::string& name, bool chess960,
                              unsigned long long max_nodes) {
    std::vector<perft_case> all;
    for (const std::string& line : data_lines(name)) all.push_back({line, chess960, max_nodes});
    return all;
}

std::string case_name(const ::testing::TestParamInfo<perft_case>& param) {
    return "position" + std::to_string(param.index + 1);
}

struct PerftStarts : BoardTest {};

} // namespace

TEST_P(PerftTest, CountsMatchTheSuite) {
    const perft_case& c = GetParam();
    EXPECT_GE(check_line(c.line, c.chess960, c.max_nodes), 3);
}

INSTANTIATE_TEST_SUITE_P(Suite, PerftTest,
                         ::testing::ValuesIn(cases("perft.epd", false, PERFT_TEST_MAX_NODES)),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Chess960, PerftTest,
                         ::testing::ValuesIn(cases("chess960_perft.epd", true,
                                                   CHESS960_PERFT_MAX_NODES)),
                         case_name);

// The 960 starts, each at least to depth 2, in one test (one process, not 960).
TEST_F(PerftStarts, Chess960StartPositions) {
    std::vector<std::string> lines = data_lines("chess960_starts.epd");
    EXPECT_EQ(lines.size(), 960u);
    for (const std::string& line : lines) {
        EXPECT_GE(check_line(line, true, CHESS960_STARTS_MAX_NODES), 2) << line;
        if (HasFailure()) return;
    }
}

namespace {

// The poll of a polled count: asks to stop at its call number stop_at (0 the
// first), or never when stop_at is negative.
int polls_made = 0;
int stop_at = -1;
bool counting_poll() { return polls_made++ == stop_at; }

struct PerftPolled : BoardTest {};

} // namespace

// Never stopped, the polled count is perft_divide's. Stopped at any poll, the
// moves before the stop keep their full counts, the leaves counted so far lie
// between their sum and the whole, and the board is left as it was.
TEST_F(PerftPolled, StopsAtAnyPollWithTheCountsSoFar) {
    constexpr int depth = 5; // 674624 leaves in 14 trees
    static board_rec board;
    fen_board("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", board);
    const uint64_t key = board.key;
    perft_move full[MAX_MOVES];
    const int count = perft_divide(board, depth, full);
    uint64_t total = 0;
    for (int i = 0; i < count; i++) total += full[i].leaves;
    ASSERT_EQ(total, 674624u);

    for (int stop : {-1, 0, 1, 12, 19}) {
        SCOPED_TRACE("stop at poll " + std::to_string(stop));
        polls_made = 0;
        stop_at = stop;
        perft_move moves[MAX_MOVES];
        perft_progress progress = perft_divide_polled(board, depth, moves, counting_poll, 20000);
        EXPECT_EQ(board.key, key);
        EXPECT_TRUE(board_is_ok(board));
        EXPECT_EQ(progress.stopped, stop >= 0);
        uint64_t finished = 0;
        for (int i = 0; i < progress.finished; i++) {
            EXPECT_EQ(moves[i].move, full[i].move);
            EXPECT_EQ(moves[i].leaves, full[i].leaves);
            finished += moves[i].leaves;
        }
        if (stop < 0) {
            EXPECT_EQ(progress.finished, count);
            EXPECT_EQ(progress.leaves, total);
            EXPECT_GE(polls_made, 20); // a poll about every 20000 leaves
        } else {
            EXPECT_EQ(polls_made, stop + 1);
            EXPECT_LT(progress.finished, count);
            EXPECT_GE(progress.leaves, finished);
            EXPECT_LT(progress.leaves, total);
            EXPECT_GE(progress.leaves, static_cast<uint64_t>(stop) * 20000);
        }
    }
}
