// Perft counts of the suite positions: move generation, legality and
// make/unmake together. Every depth up to PERFT_TEST_MAX_NODES leaves runs (the
// sanitizer build, which checks the board after every make and unmake, stops
// earlier); the deep counts are the benchmark of `ostra-tool perft --suite`.
#include "board/perft.h"

#include "board_support.h"

#include <sstream>

namespace {

struct PerftTest : BoardTest, ::testing::WithParamInterface<std::string> {};

} // namespace

TEST_P(PerftTest, CountsMatchTheSuite) {
    static board_rec board;
    std::string line = GetParam();
    std::string fen = line.substr(0, line.find(';'));
    fen_board(fen.c_str(), board);
    std::stringstream fields(line.substr(line.find(';') + 1));
    int depths = 0;
    for (std::string field; std::getline(fields, field, ';');) {
        int depth = 0;
        unsigned long long expected = 0;
        ASSERT_EQ(sscanf(field.c_str(), " D%d %llu", &depth, &expected), 2) << field;
        if (expected > PERFT_TEST_MAX_NODES) continue;
        EXPECT_EQ(perft(board, depth), expected) << fen << " depth " << depth;
        depths++;
    }
    EXPECT_GE(depths, 3);
    EXPECT_TRUE(board_is_ok(board));
    EXPECT_EQ(perft(board, 0), 1u);
}

INSTANTIATE_TEST_SUITE_P(Suite, PerftTest, ::testing::ValuesIn(data_lines("perft.epd")),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             return "position" + std::to_string(param.index + 1);
                         });
