// The search through the real binary: forced mates found with their mate
// distance, roots without a legal move, multi-PV output, and the bench.
#include "book_file.h"
#include "protocol_support.h"
#include "temp_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The search's signature: the node count of the bench (its positions at the
// default depth, one thread), from the file BENCH. It changes only when the
// search or the evaluation is meant to change; the commit that changes it writes
// the new count into BENCH and says "Bench: N" (scripts/check-bench compares the
// builds with BENCH, and BENCH with the last such line).
constexpr long long BENCH_SIGNATURE = OSTRA_BENCH_SIGNATURE;
constexpr int BENCH_TIMEOUT_MS = 600000;

} // namespace

TEST(SearchProtocol, ForcedMatesAreFoundWithTheirDistance) {
    struct {
        const char* fen;
        int depth;
        const char* score;
        const char* first_move; // "" when several moves mate as fast
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 2, "mate 1", "d1d8"},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 3, "mate 1",
         "h5f7"},
        {"k7/8/1K6/8/8/8/8/6Q1 w - - 0 1", 2, "mate 1", ""},
        {"7k/8/5K2/8/8/8/8/R7 w - - 0 1", 4, "mate 2", ""},
        {"7k/8/8/6K1/8/8/8/R7 w - - 0 1", 4, "mate 2", "g5g6"},
        {"6k1/8/8/6K1/8/8/8/1R6 w - - 0 1", 6, "mate 3", ""},
        {"6k1/5p1p/6p1/8/8/8/1Q3PPP/1R4K1 w - - 0 1", 6, "mate 3", "b2f6"},
        // The side to move is mated: a negative distance.
        {"8/8/8/8/8/1k6/2q4P/K7 w - - 0 1", 3, "mate -1", ""},
    };
    engine_process engine;
    prepare(engine);
    for (const auto& c : cases) {
        std::vector<std::string> lines =
            search(engine, c.fen, "go depth " + std::to_string(c.depth));
        ASSERT_FALSE(lines.empty()) << c.fen;
        EXPECT_EQ(score_of(last_main_line(lines)), c.score) << c.fen;
        std::vector<std::string> best = split_words(lines.back());
        ASSERT_GE(best.size(), 2u);
        if (*c.first_move) {
            EXPECT_EQ(best[1], c.first_move) << c.fen;
        }
    }
    EXPECT_EQ(engine.error_text(), "");
}

TEST(SearchProtocol, IterationAndStatisticsLines) {
    engine_process engine;
    prepare(engine);
    std::vector<std::string> lines = search(
        engine, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "go depth 5");
    ASSERT_GE(lines.size(), 4u);
    int depth_lines = 0, summaries = 0;
    for (const std::string& line : lines) {
        std::vector<std::string> w = split_words(line);
        if (w.size() == 3 && w[0] == "info" && w[1] == "depth") {
            EXPECT_EQ(w[2], std::to_string(++depth_lines));
        }
        if (w.size() == 11 && w[1] == "depth" && w[3] == "seldepth") {
            summaries++;
            EXPECT_EQ(w[2], std::to_string(depth_lines));
            EXPECT_EQ(w[5], "time");
            EXPECT_EQ(w[7], "nodes");
            EXPECT_EQ(w[9], "nps");
        }
    }
    EXPECT_EQ(depth_lines, 5);
    EXPECT_EQ(summaries, 5);
    // The final statistics, the table's fill and the move with the line's second move.
    size_t n = lines.size();
    EXPECT_EQ(lines[n - 3].rfind("info time ", 0), 0u) << lines[n - 3];
    EXPECT_NE(lines[n - 3].find(" cpuload "), std::string::npos);
    EXPECT_EQ(lines[n - 2].rfind("info hashfull ", 0), 0u) << lines[n - 2];
    std::vector<std::string> best = split_words(lines[n - 1]);
    ASSERT_EQ(best.size(), 4u) << lines[n - 1];
    std::vector<std::string> pv = pv_of(last_main_line(lines));
    ASSERT_GE(pv.size(), 2u);
    EXPECT_EQ(best[1], pv[0]);
    EXPECT_EQ(best[2], "ponder");
    EXPECT_EQ(best[3], pv[1]);
}

// A root without a legal move has one line, the score of its result (with
// "wdl" while UCI_ShowWDL is on), in place of any iteration, then the
// statistics and "bestmove 0000"; an infinite search holds that until "stop".
TEST(SearchProtocol, RootWithoutLegalMoveHasItsScoreAndTheNullMove) {
    constexpr const char* mated = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
    constexpr const char* stalemate = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
    const struct {
        const char* fen;
        const char* go;
        const char* wdl;
        const char* multipv;
        const char* line;
    } cases[] = {
        {mated, "go depth 5", "false", "1", "info depth 0 score mate 0"},
        {stalemate, "go depth 5", "false", "1", "info depth 0 score cp 0"},
        {mated, "go wtime 1000 btime 1000", "true", "3", "info depth 0 score mate 0 wdl 0 0 1000"},
        {stalemate, "go movetime 100", "true", "1", "info depth 0 score cp 0 wdl 0 1000 0"},
        {mated, "go infinite", "false", "1", "info depth 0 score mate 0"},
    };
    engine_process engine;
    prepare(engine, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + ", " + c.go + ", UCI_ShowWDL " + c.wdl);
        engine.send(std::string("setoption name UCI_ShowWDL value ") + c.wdl);
        engine.send(std::string("setoption name MultiPV value ") + c.multipv);
        engine.send("position fen " + std::string(c.fen));
        engine.send(c.go);
        std::vector<std::string> lines;
        if (std::string(c.go) == "go infinite") {
            lines = engine.read_until("info depth 0", 10000);
            EXPECT_EQ(engine.sync(), std::vector<std::string>{}) << "the move waits for stop";
            engine.send("stop");
            std::vector<std::string> rest = engine.read_until("bestmove", 10000);
            lines.insert(lines.end(), rest.begin(), rest.end());
        } else {
            lines = engine.read_until("bestmove", SEARCH_TIMEOUT_MS);
        }
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], c.line);
        EXPECT_EQ(lines[1].rfind("info time ", 0), 0u) << lines[1];
        EXPECT_EQ(lines[2].rfind("info hashfull ", 0), 0u) << lines[2];
        EXPECT_EQ(lines[3], "bestmove 0000");
    }
    // Still answering, and a following search of a normal position is unaffected.
    engine.send("setoption name UCI_ShowWDL value false");
    std::vector<std::string> lines =
        search(engine, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "go depth 3");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "info depth 1"), lines.end());
    EXPECT_NE(lines.back(), "bestmove 0000");
    EXPECT_EQ(engine.error_text(), "");
}

namespace {

// The figures of a line that carries "nodes": its time, nodes and nps (-1 when
// it has none).
struct shown_figures {
    long long time, nodes, nps;
};

shown_figures figures_of(const std::string& line) {
    auto number = [&line](const char* key) {
        std::optional<std::string> value = info_field(line, key);
        return value ? std::stoll(*value) : -1;
    };
    return {number("time"), number("nodes"), number("nps")};
}

} // namespace

// "nps" is the line's own nodes over its time as soon as that is above 0, also
// under a second (a line at time 0 shows 0): no GUI shows "0 nps" for a blitz
// move.
TEST(SearchProtocol, NpsIsTheLinesNodesOverItsTime) {
    engine_process engine;
    prepare(engine);
    std::vector<std::string> lines =
        search(engine, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
               "go movetime 300");
    int under_a_second = 0;
    for (const std::string& line : lines) {
        shown_figures f = figures_of(line);
        if (f.nps < 0) continue;
        ASSERT_GE(f.time, 0) << line;
        if (f.time == 0) {
            EXPECT_EQ(f.nps, 0) << line;
            continue;
        }
        EXPECT_NEAR(double(f.nps), double(f.nodes) * 1000 / double(f.time), 1.0) << line;
        if (f.time < 1000 && f.nps > 0) under_a_second++;
    }
    EXPECT_GT(under_a_second, 0) << "the search's statistics line at least";
}

// Every line that carries "nodes" shows the nodes of all threads and thread
// 0's clock when it is printed, so neither runs backwards within a search,
// whichever thread found the line; with several lines, the lines printed again
// take the figures of that moment too. (Before, a line showed the nodes of the
// thread that found it, and 4 threads in KQK gave several lines with fewer
// nodes than the line before.) Named Concurrent: the ThreadSanitizer build runs
// it too.
TEST(SearchProtocol, ConcurrentNodesAndTimeNeverRunBackwards) {
    engine_process engine;
    prepare(engine, 4);
    for (const char* multipv : {"1", "3"}) {
        engine.send(std::string("setoption name MultiPV value ") + multipv);
        for (const char* fen :
             {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1",
              "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8"}) {
            SCOPED_TRACE(std::string(fen) + ", MultiPV " + multipv);
            // A depth, not a node count: thread 0 prints a line for each of its
            // iterations however far the helpers run ahead of it on a loaded machine.
            std::vector<std::string> lines = search(engine, fen, "go depth 5");
            ASSERT_FALSE(lines.empty());
            shown_figures last = {0, 0, 0};
            int shown = 0;
            for (const std::string& line : lines) {
                shown_figures f = figures_of(line);
                if (f.nodes < 0) continue;
                shown++;
                EXPECT_GE(f.nodes, last.nodes) << line;
                EXPECT_GE(f.time, last.time) << line;
                last = f;
            }
            EXPECT_GT(shown, 5);
        }
    }
    EXPECT_EQ(engine.error_text(), "");
}

TEST(SearchProtocol, MultiPvPrintsCompleteOrderedGroups) {
    engine_process engine;
    prepare(engine);
    engine.send("setoption name MultiPV value 3");
    std::vector<std::string> lines = search(
        engine, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "go depth 4");
    // Each printout starts at line 1; its lines are numbered upwards, the lines of
    // one iteration ordered by value (a new top line replaces line 1 above the
    // previous iteration's lines whatever their values), and start with different
    // moves. A line whose move another line shows already (a result of the
    // previous iteration) is left out.
    struct shown_line {
        int index, depth, value;
        std::string first_move;
    };
    std::vector<std::vector<shown_line>> printouts;
    for (const std::string& line : lines) {
        if (line.rfind("info multipv ", 0) != 0) continue;
        std::vector<std::string> w = split_words(line);
        // Words: info multipv I depth D seldepth S score cp V [bound] time T nodes N pv M ...
        ASSERT_EQ(w[8], "cp") << line;
        auto pv = std::find(w.begin(), w.end(), "pv");
        ASSERT_TRUE(pv != w.end() && pv + 1 != w.end()) << "a line without moves: " << line;
        shown_line shown{std::stoi(w[2]), std::stoi(w[4]), std::stoi(w[9]), pv[1]};
        if (shown.index == 1) printouts.emplace_back();
        ASSERT_FALSE(printouts.empty()) << line;
        printouts.back().push_back(shown);
    }
    int complete = 0;
    for (const std::vector<shown_line>& printout : printouts) {
        for (size_t i = 1; i < printout.size(); i++) {
            EXPECT_GT(printout[i].index, printout[i - 1].index);
            if (printout[i].depth == printout[i - 1].depth) {
                EXPECT_LE(printout[i].value, printout[i - 1].value);
            }
            for (size_t j = 0; j < i; j++)
                EXPECT_NE(printout[i].first_move, printout[j].first_move);
        }
        complete += printout.size() == 3;
    }
    EXPECT_GE(complete, 4);
    // Depth 1 is shown once, when all three lines are in: one group whose top line has depth 1.
    int depth_one_groups = 0;
    for (const std::string& line : lines) {
        std::vector<std::string> w = split_words(line);
        if (line.rfind("info multipv 1 ", 0) == 0 && w[4] == "1") depth_one_groups++;
    }
    EXPECT_EQ(depth_one_groups, 1);

    // With two legal moves only two lines are searched.
    lines = search(engine, "1r2k3/8/7P/8/8/8/8/K7 w - - 0 1", "go depth 3");
    for (const std::string& line : lines)
        if (line.rfind("info multipv ", 0) == 0) {
            EXPECT_NE(split_words(line)[2], "3") << line;
        }
}

// More lines asked than root moves: every root move is shown once. With more
// than ten lines (REPORT_REPEATED_LINES), each line is printed when it changes,
// not with every other line's change: the output grows with the lines, not
// their square.
TEST(SearchProtocol, MultiPvOfManyLinesShowsEveryRootMoveOnce) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    constexpr int DEPTH = 5, ROOT_MOVES = 20;
    engine_process engine;
    prepare(engine);
    engine.send("setoption name MultiPV value 100");
    std::vector<std::string> lines = search(engine, start, "go depth " + std::to_string(DEPTH));
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> last(ROOT_MOVES + 1); // the last line shown of each number
    int printed = 0;
    for (const std::string& line : lines) {
        if (line.rfind("info multipv ", 0) != 0) continue;
        printed++;
        int number = std::stoi(split_words(line)[2]);
        ASSERT_GE(number, 1) << line;
        ASSERT_LE(number, ROOT_MOVES) << line;
        last[number] = line;
    }
    std::set<std::string> moves;
    for (int n = 1; n <= ROOT_MOVES; n++) {
        ASSERT_FALSE(last[n].empty()) << "line " << n << " never shown";
        EXPECT_EQ(info_field(last[n], "depth"), std::to_string(DEPTH)) << last[n];
        moves.insert(pv_of(last[n]).at(0));
    }
    EXPECT_EQ(moves.size(), static_cast<size_t>(ROOT_MOVES));
    // Every printout of all lines would be some ROOT_MOVES^2 lines an iteration.
    EXPECT_LT(printed, 3 * ROOT_MOVES * DEPTH) << printed << " lines printed";
    EXPECT_EQ(lines.back().rfind("bestmove " + pv_of(last[1]).at(0), 0), 0u) << lines.back();
}

// With several lines, a later line can score above line 0 and be shown on top;
// the move played (and the ponder move) is then that line's. In these positions
// the top line of the last printout once differed from "bestmove".
TEST(SearchProtocol, MultiPvPlaysTheLineShownFirst) {
    const char* fens[] = {
        "rnbqkbnr/p1p1ppp1/1p5p/3p4/8/PPN5/2PPPPPP/R1BQKBNR w KQkq - 0 4",
        "rnbqkbnr/p1pp1p1p/1p2p1p1/8/8/N3PN2/PPPP1PPP/R1BQKB1R w KQkq - 0 4",
        "rnbqkbnr/pp3ppp/8/2ppp3/2P4P/3P4/PP2PPP1/RNBQKBNR w KQkq - 0 4",
        "rnbqkbnr/pppp3p/6p1/4pp2/8/2PPP3/PP3PPP/RNBQKBNR w KQkq - 0 4",
    };
    engine_process engine;
    prepare(engine);
    engine.send("setoption name MultiPV value 3");
    for (const char* fen : fens) {
        engine.send("ucinewgame");
        std::vector<std::string> lines = search(engine, fen, "go depth 7");
        ASSERT_FALSE(lines.empty()) << fen;
        std::vector<std::string> pv = pv_of(last_main_line(lines));
        ASSERT_GE(pv.size(), 2u) << fen;
        EXPECT_EQ(lines.back(), "bestmove " + pv[0] + " ponder " + pv[1]) << fen;
    }
}

// The move played and the ponder move are the first two moves of the last line
// shown as line 1. With four threads, two threads' equally deep and good lines
// of different moves (often transpositions: shown g1f3 g8f6 d2d4, played d2d4
// ponder g8f6) once showed one move and played the other, in about one search
// in fifteen of 30 ms; with several lines shown, line 1 is the reference.
TEST(SearchProtocol, ConcurrentBestMoveIsTheLastLineShown) {
    const char* const fens[] = {
        // openings, where transpositions give equal lines of different moves
        "r1bqkbnr/ppp1pp1p/n2p2p1/8/P7/3P1N2/1PP1PPPP/RNBQKB1R w KQkq - 0 4",
        "rnbqkbnr/1ppppp2/p5p1/7p/5P2/3PP3/PPP3PP/RNBQKBNR w KQkq - 0 4",
        "r1bqkb1r/ppppp1pp/2n2n2/5p2/P2P4/2P5/1P2PPPP/RNBQKBNR w KQkq - 0 4",
        "r1bqk1nr/pppp1ppp/2n1p3/1B6/1b6/N3P3/PPPP1PPP/R1BQK1NR w KQkq - 0 4",
        "r1bqkbnr/1pp1pppp/p1n5/3p4/5P2/3P4/PPPBP1PP/RN1QKBNR w KQkq - 0 4",
        "rnbqkbnr/2pppppp/1p6/p7/P1P5/4P3/1P1P1PPP/RNBQKBNR w KQkq - 0 4",
        "rnbqkbnr/pp2p1pp/2pp4/5p2/8/2NP4/PPP1PPPP/1RBQKBNR w Kkq - 0 4",
        "rnbqkb1r/p1pp1ppp/1p2pn2/8/8/1P2P2P/P1PP1PP1/RNBQKBNR w KQkq - 0 4",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        // middlegames
        "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "2rq1rk1/pp1bppbp/3p1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 0 12",
        "r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - - 0 12",
        // endgames, a promotion, checks and mates
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "8/8/4k3/8/2p5/8/B2K4/8 w - - 0 1",
        "8/5P2/8/8/8/2k5/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1",
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
        "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
        "7k/8/6KQ/8/8/8/8/8 b - - 0 1",
    };
    constexpr int ROUNDS = 15; // 300 searches with one line, then 20 with three
    engine_process engine;
    prepare(engine, 4);
    std::vector<std::string> mismatches;
    auto check = [&](const char* fen, const std::vector<std::string>& lines) {
        ASSERT_FALSE(lines.empty()) << fen;
        const std::string shown = last_main_line(lines);
        std::vector<std::string> pv = pv_of(shown);
        std::string expected = pv.empty() ? "(no line)" : "bestmove " + pv[0];
        if (pv.size() >= 2) expected += " ponder " + pv[1];
        if (lines.back() != expected || score_of(shown).empty())
            mismatches.push_back(std::string(fen) + ": " + shown + " / " + lines.back());
    };
    for (int round = 0; round < ROUNDS; round++)
        for (const char* fen : fens) check(fen, search(engine, fen, "go movetime 30"));
    engine.send("setoption name MultiPV value 3");
    for (const char* fen : fens) check(fen, search(engine, fen, "go movetime 30"));
    EXPECT_EQ(mismatches, std::vector<std::string>{});
    EXPECT_EQ(engine.error_text(), "");
}

TEST(SearchProtocol, BenchSignatureIsStable) {
    std::string nodes[2];
    for (std::string& result : nodes) {
        engine_process tool(tool_binary(), {"bench", "4"});
        std::vector<std::string> lines = tool.read_until("nps ", SEARCH_TIMEOUT_MS);
        ASSERT_GE(lines.size(), 32u);
        result = lines[lines.size() - 2];
        EXPECT_EQ(result.rfind("nodes ", 0), 0u) << result;
        EXPECT_EQ(tool.wait_exit(10000), 0);
    }
    EXPECT_EQ(nodes[0], nodes[1]);
}

TEST(SearchProtocol, BenchNodeCountIsTheRecordedSignature) {
#ifdef __SANITIZE_ADDRESS__
    // The whole bench takes minutes here, where every make and unmake is checked:
    // make test's bench stage (scripts/check-bench) runs it on this build once.
    GTEST_SKIP() << "make check-bench compares this build's bench";
#endif
    tool_result bench = run_tool({"bench"}, BENCH_TIMEOUT_MS);
    EXPECT_EQ(bench.status, 0) << bench.err;
    ASSERT_GE(bench.out.size(), 2u);
    EXPECT_EQ(bench.out[bench.out.size() - 2], "nodes " + std::to_string(BENCH_SIGNATURE));
}

TEST(SearchProtocol, BookMoveIsAnsweredWithoutSearching) {
    const std::string path = temp_path("search-book.bin");
    ASSERT_TRUE(book_file_write(path, {{START_POSITION_KEY, book_move("e2e4"), 1}}));

    engine_process engine;
    engine.send("setoption name Number of Threads value 1");
    engine.send("setoption name BookFile value " + path);
    engine.sync();
    engine.send("position startpos");
    engine.send("go wtime 60000 btime 60000");
    std::vector<std::string> lines = engine.read_until("bestmove", 5000);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "info multipv 1 depth 1 seldepth 0 score cp 1 time 0 nodes 0 pv e2e4",
                  "info time 0 nodes 0 nps 0 cpuload 0", "info hashfull 0", "bestmove e2e4"}));
    // An infinite search does not ask the book.
    engine.send("go infinite");
    lines = engine.read_for(300);
    engine.send("stop");
    std::vector<std::string> rest = engine.read_until("bestmove", 5000);
    ASSERT_FALSE(rest.empty());
    lines.insert(lines.end(), rest.begin(), rest.end());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "info depth 1") << "searched";
    remove(path.c_str());
}
