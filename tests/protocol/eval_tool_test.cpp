// "ostra-tool eval FEN": the breakdown other tools read.
#include "protocol_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tool run on fen (passed as separate words).
tool_result eval_tool(const std::string& fen) {
    std::vector<std::string> args = {"eval"};
    for (const std::string& word : split_words(fen)) args.push_back(word);
    return run_tool(args);
}

// The lines from the first "term" line on.
std::vector<std::string> from_terms(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].rfind("term ", 0) == 0) return {lines.begin() + i, lines.end()};
    return {};
}

} // namespace

TEST(EvalTool, Breakdown) {
    struct row {
        const char* fen;
        std::vector<std::string> tail;
    };
    const row rows[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
         {"term material 0 0", "term pst 0 0", "term pawns 0 0", "term tempo -20 -10",
          "term patterns 0 0", "term pieces 0 0", "term king_safety 0 0", "term passed_pawns 0 0",
          "scale 16 16", "eval 20"}},
        // Queen against a7 with the king beside the pawn: both scales drop to 1.
        {"8/PK6/8/8/4k3/8/8/7q w - - 0 1",
         {"term material -925 -905", "term pst 5 -24", "term pawns -20 -20", "term tempo 20 10",
          "term patterns 0 0", "term pieces -6 2", "term king_safety 0 0",
          "term passed_pawns 70 275", "scale 1 1", "eval -43"}},
        // A drawn material entry stops the evaluation after the cached terms.
        {"4k2r/8/8/8/8/8/8/R3K3 w - - 0 1",
         {"term material 0 0", "term pst 0 0", "term pawns 0 0", "term tempo 0 0",
          "term patterns 0 0", "term pieces 0 0", "term king_safety 0 0", "term passed_pawns 0 0",
          "scale 0 0", "eval 0"}},
    };
    for (const row& r : rows) {
        tool_result eval = eval_tool(r.fen);
        const std::vector<std::string>& lines = eval.out;
        EXPECT_EQ(eval.status, 0) << r.fen;
        ASSERT_GE(lines.size(), r.tail.size() + 2) << r.fen; // the two records first
        EXPECT_EQ(from_terms(lines), r.tail) << r.fen;
    }
}
