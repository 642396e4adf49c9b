// "ostra-tool analyse" and "ostra-tool epd" with the real engine, each job an
// engine process of its own: the fixture annotated and read back, the output
// the same for any number of jobs, the shards that join into the whole run,
// the test-suite runner, the errors; and the child processes on pipes that the
// tool drives its engines through.
#include "analyse/pgn.h"
#include "platform/process.h"
#include "platform/platform.h"

#include "protocol_support.h"
#include "temp_path.h"
#include "test_data.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Few nodes: every build, the sanitizers' and Wine's too, runs the fixture in seconds.
const char* const TEST_NODES = "2000";

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_bytes(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string forms() { return test_data_file("analyse/forms.pgn"); }

// The tool's analysis of input into out with the extra words; its result.
tool_result analyse(const std::string& input, const std::string& out,
                    std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"analyse", input, "--nodes", TEST_NODES, "--out", out};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_tool(args);
}

bool has_nag(const pgn_move& m, int nag) {
    for (const pgn_item& item : m.items)
        if (item.kind == PGN_NAG && item.nag == nag) return true;
    return false;
}

const pgn_item* first_of(const pgn_move& m, pgn_item_kind kind) {
    for (const pgn_item& item : m.items)
        if (item.kind == kind) return &item;
    return nullptr;
}

struct AnalyseTool : ::testing::Test {
    static void SetUpTestSuite() { static_tables_build(); }
};

} // namespace

TEST_F(AnalyseTool, AnnotatesEveryMoveOfTheFixture) {
    const std::string out = temp_path("annotated.pgn");
    tool_result run = analyse(forms(), out, {"--jobs", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("ostra-tool: 7 games, 135 positions in "), std::string::npos) << run.err;
    std::vector<pgn_game> input = pgn_read_games(read_bytes(forms()));
    std::vector<pgn_game> games = pgn_read_games(read_bytes(out));
    ASSERT_EQ(games.size(), input.size());
    for (size_t g = 0; g < games.size(); g++) {
        const pgn_game& game = games[g];
        ASSERT_TRUE(pgn_game_is_read(game)) << game.error;
        ASSERT_EQ(game.moves.size(), input[g].moves.size());
        EXPECT_NE(pgn_tag_value(game, "WhiteAccuracy"), nullptr);
        EXPECT_NE(pgn_tag_value(game, "BlackBlunders"), nullptr);
        for (size_t ply = 0; ply < game.moves.size(); ply++) {
            EXPECT_EQ(game.moves[ply].move, input[g].moves[ply].move);
            const pgn_item* comment = first_of(game.moves[ply], PGN_COMMENT);
            ASSERT_NE(comment, nullptr) << g << " " << ply;
            EXPECT_EQ(comment->text.rfind("[%eval ", 0), 0u) << comment->text;
        }
    }
    // 3... Nf6?? allows 4. Qxf7#: the blunder, the better move, the mate.
    const pgn_game& blunder = games[5];
    EXPECT_TRUE(has_nag(blunder.moves[5], NAG_BLUNDER));
    const pgn_item* better = first_of(blunder.moves[5], PGN_VARIATION);
    ASSERT_NE(better, nullptr);
    EXPECT_EQ(better->tokens.at(1), "3...");
    EXPECT_NE(better->tokens.at(2), "Nf6");
    EXPECT_EQ(first_of(blunder.moves[5], PGN_COMMENT)->text, "[%eval #1]");
    EXPECT_EQ(first_of(blunder.moves[6], PGN_COMMENT)->text, "[%eval #0]");
    EXPECT_EQ(*pgn_tag_value(blunder, "BlackBlunders"), "1");
    // The comment a move had keeps its text behind the value.
    EXPECT_EQ(first_of(games[0].moves[4], PGN_COMMENT)->text.find("] the Spanish"),
              first_of(games[0].moves[4], PGN_COMMENT)->text.find(']'));
}

TEST_F(AnalyseTool, OutputDoesNotDependOnTheJobs) {
    std::string pgn[2], html[2];
    const char* const jobs[] = {"1", "3"};
    for (int i = 0; i < 2; i++) {
        const std::string out = temp_path(std::string("jobs-") + jobs[i] + ".pgn");
        const std::string page = temp_path(std::string("jobs-") + jobs[i] + ".html");
        tool_result run = analyse(forms(), out, {"--jobs", jobs[i], "--html", page});
        ASSERT_EQ(run.status, 0) << run.err;
        pgn[i] = read_bytes(out);
        html[i] = read_bytes(page);
    }
    EXPECT_FALSE(pgn[0].empty());
    EXPECT_EQ(pgn[0], pgn[1]);
    EXPECT_EQ(html[0], html[1]);
}

TEST_F(AnalyseTool, ShardsJoinIntoTheWholeRun) {
    // The fixture with a game that cannot be read among its games.
    std::string text = read_bytes(forms());
    size_t third = text.find("[Event \"Black first\"]");
    ASSERT_NE(third, std::string::npos);
    const std::string bad = "[Event \"Cannot be read\"]\n\n1. e4 e5 2. Ke3 *";
    text.insert(third, bad + "\n\n");
    const std::string input = temp_path("shards-input.pgn");
    write_bytes(input, text);
    tool_result whole = analyse(input, temp_path("shards-whole.pgn"), {"--jobs", "2"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_NE(whole.err.find("ostra-tool: game 3 cannot be read (move 2. Ke3 is not legal "
                             "here); copied unchanged"),
              std::string::npos)
        << whole.err;
    std::string joined;
    for (int k = 1; k <= 3; k++) {
        const std::string out = temp_path("shard-" + std::to_string(k) + ".pgn");
        tool_result part =
            analyse(input, out, {"--jobs", "2", "--shard", std::to_string(k) + "/3"});
        ASSERT_EQ(part.status, 0) << part.err;
        joined += read_bytes(out);
    }
    std::string all = read_bytes(temp_path("shards-whole.pgn"));
    EXPECT_NE(all.find(bad + "\n\n"), std::string::npos);
    EXPECT_EQ(joined, all);
}

TEST_F(AnalyseTool, EpdSuite) {
    const std::string suite = temp_path("suite.epd");
    write_bytes(suite, "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"mate.1\";\n"
                       "# a comment line\n"
                       "4k3/8/8/8/8/8/4q3/4K3 w - - 3 60 bm Kxe2; id \"only move\";\n"
                       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - am g2g4 f2f3;\n"
                       "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Kf1; id \"not the mate\";\n"
                       "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ke3; id \"no such move\";\n"
                       "8/8/8 w - - bm e4;\n"
                       "4k3/8/8/8/8/8/8/4K3 w - - id \"no bm or am\";\n");
    tool_result run = run_tool({"epd", suite, "--nodes", TEST_NODES, "--jobs", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const char* const expected[] = {
        "position 1 id \"mate.1\" bm Ra8# found Ra8# solved depth ",
        "position 2 id \"only move\" bm Kxe2 found Kxe2 solved depth ",
        "position 3 id \"\" am g2g4 f2f3 found ",
        "position 4 id \"not the mate\" bm Kf1 found Ra8# unsolved depth ",
    };
    ASSERT_EQ(run.out.size(), std::size(expected) + 1) << run.err;
    for (size_t i = 0; i < std::size(expected); i++)
        EXPECT_EQ(run.out[i].rfind(expected[i], 0), 0u) << run.out[i];
    EXPECT_NE(run.out[2].find(" solved depth "), std::string::npos) << run.out[2];
    EXPECT_NE(run.out[0].find(" time_ms "), std::string::npos);
    EXPECT_EQ(run.out.back(), "solved 3 of 4");
    EXPECT_NE(run.err.find("ostra-tool: line 6 skipped: bm Ke3 is no legal move"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("ostra-tool: line 7 skipped: board_from_fen(): bad FEN"),
              std::string::npos)
        << run.err;
}

TEST_F(AnalyseTool, ReportsItsErrors) {
    struct row {
        std::vector<std::string> args;
        int status;
        const char* text;
    };
    const std::string out = temp_path("errors.pgn");
    const row rows[] = {
        {{"analyse", temp_path("no-such.pgn")}, 1, "ostra-tool: cannot read "},
        {{"analyse"}, 2, "ostra-tool: no input file"},
        {{"analyse", forms(), "--nodes", "0"}, 2, "--nodes needs a number above 0"},
        {{"analyse", forms(), "--nodes", "10", "--depth", "3"}, 2, "one of --movetime, --nodes"},
        {{"analyse", forms(), "--shard", "4/3"}, 2, "--shard needs K/N"},
        {{"analyse", forms(), "--colour", "red"}, 2, "unknown option --colour"},
        {{"epd", forms(), "--out", out}, 2, "unknown option --out"},
        {{"analyse", forms(), "--out", out, "--engine", temp_path("no-engine")},
         1,
         "ostra-tool: cannot start the engine "},
    };
    for (const row& r : rows) {
        tool_result run = run_tool(r.args);
        EXPECT_EQ(run.status, r.status) << r.text << "\n" << run.err;
        EXPECT_NE(run.err.find(r.text), std::string::npos) << run.err;
    }
}

TEST(PlatformProcess, TalksToAChildOverPipes) {
    const char* no_arguments[] = {nullptr};
    platform_process* engine = platform_process_start(OSTRA_BINARY, no_arguments);
    ASSERT_NE(engine, nullptr) << platform_error_text();
    auto send = [engine](const std::string& line) {
        std::string text = line + "\n";
        return platform_process_write(engine, text.data(), text.size());
    };
    // Reads lines until one equals answer; false at the end of the output.
    auto wait_for = [engine](const char* answer) {
        char line[256];
        while (platform_process_read_line(engine, line, sizeof line, SEARCH_TIMEOUT_MS) == 1)
            if (strcmp(line, answer) == 0) return true;
        return false;
    };
    EXPECT_TRUE(send("uci"));
    EXPECT_TRUE(wait_for("uciok"));
    EXPECT_TRUE(send("isready"));
    EXPECT_TRUE(wait_for("readyok"));
    char line[8];
    EXPECT_EQ(platform_process_read_line(engine, line, sizeof line, 0), -1); // nothing comes
    // A line longer than the buffer comes in parts.
    EXPECT_TRUE(send("position startpos"));
    EXPECT_TRUE(send("go depth 1"));
    std::string joined;
    for (int r;
         (r = platform_process_read_line(engine, line, sizeof line, SEARCH_TIMEOUT_MS)) == 1;) {
        EXPECT_LE(strlen(line), sizeof line - 1);
        joined += line;
        if (joined.find("bestmove ") != std::string::npos) break;
    }
    EXPECT_NE(joined.find("info depth 1"), std::string::npos) << joined;
    EXPECT_TRUE(send("quit"));
    EXPECT_EQ(wait_for("no such line"), false); // the output ends with the engine
    EXPECT_EQ(platform_process_finish(engine, SEARCH_TIMEOUT_MS), 0);
    errno = 0;
    EXPECT_EQ(platform_process_start(temp_path("no-such-program").c_str(), no_arguments), nullptr);
    EXPECT_NE(errno, 0);
}
