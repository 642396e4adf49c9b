// "d" and "eval" through the real binary: the board of the last "position" with
// its FEN (both move counters), key and checkers; the evaluation's trace as the
// developer tool prints it; both dropped while a search runs, and neither
// changing what the engine searches afterwards.
#include "protocol_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int REPLY_MS = 10000;

// The reply to "d": every line up to "Checkers:", or none.
std::vector<std::string> display(engine_process& engine) {
    engine.send("d");
    return engine.read_until("Checkers:", REPLY_MS);
}

std::string line_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) return line;
    return "";
}

} // namespace

TEST(DisplayProtocol, BoardFenKeyAndCheckersOfThePositionAsSet) {
    struct row {
        std::string position, fen, checkers;
    } rows[] = {
        {"startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Checkers:"},
        {"startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6",
         "r1bqkbnr/1ppp1ppp/p1B5/4p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 0 4", "Checkers:"},
        {"startpos moves e2e4 d7d5 e4e5 f7f5",
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "Checkers:"},
        {"fen 4k3/8/8/8/8/8/3r4/R3K2R b KQ - 3 40 moves d2d1", "4k3/8/8/8/8/8/8/R2rK2R w KQ - 4 41",
         "Checkers: d1"},
        {"fen 4k3/8/8/8/1b6/3n4/8/4K3 w - - 0 1", "4k3/8/8/8/1b6/3n4/8/4K3 w - - 0 1",
         "Checkers: b4 d3"},
        {"fen 8/8/8/8/8/8/8/K1k5 b - -", "8/8/8/8/8/8/8/K1k5 b - - 0 1", "Checkers:"},
    };
    engine_process engine;
    engine.sync(); // past the banner
    for (const row& r : rows) {
        engine.send("position " + r.position);
        std::vector<std::string> lines = display(engine);
        ASSERT_FALSE(lines.empty()) << r.position;
        EXPECT_EQ(line_starting(lines, "Fen: "), "Fen: " + r.fen) << r.position;
        EXPECT_EQ(lines.back(), r.checkers) << r.position;
        tool_result key = run_tool({"key", r.fen});
        ASSERT_FALSE(key.out.empty());
        EXPECT_EQ(line_starting(lines, "Key: "), "Key: " + key.out[0].substr(4)) << r.position;
        // Eight ranks between rules, rank 8 first, then the files.
        ASSERT_EQ(lines.size(), 21u) << r.position;
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(lines[2 * i], "   +---+---+---+---+---+---+---+---+");
            EXPECT_EQ(lines[2 * i + 1].substr(0, 4),
                      (std::string{' ', static_cast<char>('8' - i), ' ', '|'}));
        }
        EXPECT_EQ(lines[17], "     a   b   c   d   e   f   g   h");
    }
    engine.send("position startpos moves e2e4");
    std::vector<std::string> lines = display(engine);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[1], " 8 | r | n | b | q | k | b | n | r |");
    EXPECT_EQ(lines[9], " 4 |   |   |   |   | P |   |   |   |");
    EXPECT_EQ(lines[15], " 1 | R | N | B | Q | K | B | N | R |");
    // In Chess960 the rights are written in X-FEN.
    engine.send("setoption name UCI_Chess960 value true");
    engine.send("position fen 1r4kr/8/8/8/8/8/8/RK3R1R w AFb - 0 1");
    EXPECT_EQ(line_starting(display(engine), "Fen: "), "Fen: 1r4kr/8/8/8/8/8/8/RK3R1R w FQq - 0 1");
}

TEST(DisplayProtocol, EvalPrintsTheToolsTraceOfThePosition) {
    const std::string after = "r1bqkbnr/1ppp1ppp/p1B5/4p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 0 4";
    engine_process engine;
    engine.sync();
    for (const std::string& position :
         {std::string("startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6"), "fen " + after}) {
        engine.send("position " + position);
        engine.send("eval");
        std::vector<std::string> lines = engine.read_until("eval ", REPLY_MS);
        tool_result tool = run_tool({"eval", after});
        EXPECT_EQ(tool.status, 0);
        EXPECT_EQ(lines, tool.out) << position;
        EXPECT_GE(lines.size(), 5u);
    }
}

// Dropped while a search runs (as "position" is); before a search they answer
// without touching what it finds.
TEST(DisplayProtocol, NothingDuringASearchAndNoTraceInTheNextOne) {
    const std::string fen = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";
    engine_process plain, looked_at;
    prepare(plain);
    prepare(looked_at);
    long long expected = final_nodes(search(plain, fen, "go depth 7"));
    looked_at.send("position fen " + fen);
    EXPECT_FALSE(display(looked_at).empty());
    looked_at.send("eval");
    EXPECT_FALSE(looked_at.read_until("eval ", REPLY_MS).empty());
    looked_at.send("go depth 7");
    EXPECT_EQ(final_nodes(looked_at.read_until("bestmove", SEARCH_TIMEOUT_MS)), expected);

    looked_at.send("go infinite");
    ASSERT_FALSE(looked_at.read_until("info multipv 1 depth 2", SEARCH_TIMEOUT_MS).empty());
    looked_at.send("d");
    looked_at.send("eval");
    looked_at.send("stop");
    std::vector<std::string> during = looked_at.read_until("bestmove", SEARCH_TIMEOUT_MS);
    ASSERT_FALSE(during.empty());
    for (const std::string& line : looked_at.sync()) during.push_back(line);
    for (const std::string& line : during) {
        EXPECT_EQ(line.find("Fen: "), std::string::npos) << line;
        EXPECT_NE(line.rfind("eval ", 0), 0u) << line;
    }
}
