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
