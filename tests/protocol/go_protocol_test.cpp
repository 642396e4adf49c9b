// Playing under the protocol: time limits, infinite and ponder searches with
// "stop" and "ponderhit", commands during a search, the ways the process ends
// during a search, and several search threads. Every wait has a timeout.
// Tests named *Concurrent* run several search threads and also run under
// ThreadSanitizer.
#include "protocol_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

const char* const middlegame =
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";

int elapsed_ms(clock_type::time_point since) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - since).count());
}

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
    return n;
}

// Depth of the last iteration summary ("info depth D seldepth ...").
int last_completed_depth(const std::vector<std::string>& lines) {
    int depth = 0;
    for (const std::string& line : lines) {
        std::vector<std::string> w = split_words(line);
        if (w.size() > 4 && w[1] == "depth" && w[3] == "seldepth") depth = std::stoi(w[2]);
    }
    return depth;
}

} // namespace

TEST(GoProtocol, MovetimeIsKept) {
    engine_process engine;
    prepare(engine);
    engine.send("position fen " + std::string(middlegame));
    clock_type::time_point start = clock_type::now();
    engine.send("go movetime 300");
    std::vector<std::string> lines = engine.read_until("bestmove", 5000);
    int ms = elapsed_ms(start);
    ASSERT_FALSE(lines.empty());
    EXPECT_GE(ms, 250);
    EXPECT_LT(ms, 1200);
}

TEST(GoProtocol, ClockBudgetAnswersWellWithinTheClock) {
    engine_process engine;
    prepare(engine);
    engine.send("position fen " + std::string(middlegame));
    clock_type::time_point start = clock_type::now();
    engine.send("go wtime 3000 btime 3000 winc 0 binc 0");
    ASSERT_FALSE(engine.read_until("bestmove", 5000).empty());
    EXPECT_LT(elapsed_ms(start), 1500);
}

TEST(GoProtocol, InfiniteRunsUntilStop) {
    engine_process engine;
    prepare(engine);
    engine.send("position fen " + std::string(middlegame));
    engine.send("go infinite");
    EXPECT_EQ(count_prefix(engine.read_for(1500), "bestmove"), 0);
    engine.send("isready");
    clock_type::time_point start = clock_type::now();
    EXPECT_FALSE(engine.read_until("readyok", 1000).empty())
        << "isready is answered during a search";
    EXPECT_LT(elapsed_ms(start), 1000);
    engine.send("stop");
    std::vector<std::string> lines = engine.read_until("bestmove", 2000);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(count_prefix(engine.read_for(300), "bestmove"), 0);
}

TEST(GoProtocol, StopInTheFirstIterationStillGivesAMove) {
    engine_process engine;
    prepare(engine);
    engine.send("position startpos");
    engine.send("go infinite");
    engine.send("stop");
    std::vector<std::string> lines = engine.read_until("bestmove", 5000);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back(), "bestmove 0000");
    EXPECT_GE(last_completed_depth(lines), 1);
}

TEST(GoProtocol, FinishedInfiniteSearchHoldsItsMoveUntilStop) {
    engine_process engine;
    prepare(engine);
    // One legal move, and a mate right after: every iteration is tiny, so the
    // search reaches its last depth at once.
    engine.send("position fen 8/8/7P/8/8/1k6/2q5/K7 w - - 0 1");
    engine.send("go infinite");
    std::vector<std::string> lines = engine.read_for(3000);
    EXPECT_EQ(last_completed_depth(lines), 63);
    EXPECT_EQ(count_prefix(lines, "bestmove"), 0);
    // Commands that need a free engine are dropped while the move is pending.
    engine.send("position startpos");
    engine.send("go depth 1");
    EXPECT_EQ(count_prefix(engine.read_for(300), "bestmove"), 0);
    engine.send("stop");
    lines = engine.read_until("bestmove", 2000);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("bestmove h6h7", 0), 0u) << "the held move of the first position";
    EXPECT_EQ(count_prefix(engine.read_for(300), "bestmove"), 0);
}

TEST(GoProtocol, PonderhitSwitchesToTheClock) {
    engine_process engine;
    prepare(engine);
    engine.send("position fen " + std::string(middlegame));
    engine.send("go ponder wtime 2000 btime 2000");
    EXPECT_EQ(count_prefix(engine.read_for(1000), "bestmove"), 0);
    clock_type::time_point start = clock_type::now();
    engine.send("ponderhit");
    // The pondering second counts against the budget: the move comes at once.
    ASSERT_FALSE(engine.read_until("bestmove", 3000).empty());
    EXPECT_LT(elapsed_ms(start), 1000);
}

TEST(GoProtocol, PositionAndGoDuringASearchAreDropped) {
    engine_process engine;
    prepare(engine);
    engine.send("position startpos");
    engine.send("go infinite");
    engine.read_for(300);
    // A position with a single legal move: it would show if it were searched.
    engine.send("position fen 8/8/7P/8/8/1k6/2q5/K7 w - - 0 1");
    engine.send("go depth 1");
    engine.send("setoption name MultiPV value 4");
    engine.send("stop");
    std::vector<std::string> lines = engine.read_until("bestmove", 5000);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(count_prefix(engine.read_for(500), "bestmove"), 0) << "the go was not queued";
    // The old position, with one line only.
    engine.send("go depth 2");
    lines = engine.read_until("bestmove", 5000);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().rfind("bestmove h6h7", 0), 0u);
    EXPECT_EQ(count_prefix(lines, "info multipv 2"), 0);
}

TEST(GoProtocol, QuitOrEndOfInputDuringASearchEndsAtOnce) {
    for (bool close_input : {false, true}) {
        engine_process engine;
        prepare(engine);
        engine.send("position fen " + std::string(middlegame));
        engine.send("go infinite");
        engine.read_for(500);
        if (close_input)
            engine.close_input();
        else
            engine.send("quit");
        EXPECT_EQ(engine.wait_exit(5000), 0) << close_input;
        EXPECT_EQ(count_prefix(engine.read_for(100), "bestmove"), 0);
    }
}

// A negative depth or mate distance counts as 0: the move comes after the
// first iteration, as with "go depth 0". (Read as "not given", such a search
// ran until "stop", and a GUI that computed a negative depth waited for ever.)
TEST(GoProtocol, NegativeDepthOrMateAnswersAfterTheFirstIteration) {
    engine_process engine;
    prepare(engine);
    for (const char* go : {"go depth 0", "go depth -5", "go mate -1", "go mate 0 depth -2"}) {
        std::vector<std::string> lines = search(engine, middlegame, go);
        ASSERT_FALSE(lines.empty()) << go << ": no move";
        EXPECT_EQ(last_completed_depth(lines), 1) << go;
    }
}

TEST(GoProtocol, SingleLegalMoveIsSearchedToDepthFour) {
    engine_process engine;
    prepare(engine);
    engine.send("position fen 8/8/7P/8/8/1k6/2q5/K7 w - - 0 1");
    engine.send("go movetime 20000");
    std::vector<std::string> lines = engine.read_until("bestmove", 10000);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(last_completed_depth(lines), 4);
    EXPECT_EQ(lines.back().rfind("bestmove h6h7", 0), 0u) << lines.back();
}

TEST(GoProtocol, LaterThreadCountIsClampedToTheThreadsCreated) {
    engine_process engine;
    prepare(engine, 1); // helpers are created for this count at the first isready
    engine.send("setoption name Number of Threads value 16");
    engine.send("position fen " + std::string(middlegame));
    engine.send("go depth 4");
    ASSERT_FALSE(engine.read_until("bestmove", 10000).empty());
    engine.send("go movetime 200");
    ASSERT_FALSE(engine.read_until("bestmove", 5000).empty());
}

TEST(GoProtocol, ConcurrentSearchesInARowWithFourThreads) {
    engine_process engine;
    prepare(engine, 4);
    for (const char* go : {"go depth 5", "go movetime 300", "go depth 4"}) {
        engine.send("position fen " + std::string(middlegame));
        engine.send(go);
        std::vector<std::string> lines = engine.read_until("bestmove", SEARCH_TIMEOUT_MS);
        ASSERT_FALSE(lines.empty()) << go;
        EXPECT_NE(lines.back(), "bestmove 0000");
    }
    engine.send("position startpos");
    engine.send("go infinite");
    engine.read_for(500);
    engine.send("stop");
    ASSERT_FALSE(engine.read_until("bestmove", 10000).empty());
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(10000), 0);
    EXPECT_EQ(engine.error_text(), "");
}

TEST(GoProtocol, ConcurrentSixteenThreadsAndQuitWhileHelpersSearch) {
    engine_process engine;
    prepare(engine, 16);
    engine.send("position fen " + std::string(middlegame));
    engine.send("go depth 4");
    ASSERT_FALSE(engine.read_until("bestmove", SEARCH_TIMEOUT_MS).empty());
    engine.send("go infinite");
    engine.read_for(300);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(10000), 0);
    EXPECT_EQ(engine.error_text(), "");
}

// Under about 50 ms on the clock the budget is zero: the move comes right after
// the first iteration, and the helpers, told to stop, must not go on for
// thousands of nodes first (that wait lost games on time at fast clocks). The
// fewest nodes of ten such moves stay far below what helpers polling every
// 10000 nodes reach.
TEST(GoProtocol, ConcurrentHelpersStopPromptlyAtAFastClock) {
    engine_process engine;
    prepare(engine, 4);
    long fewest = -1;
    for (int i = 0; i < 10; i++) {
        engine.send("position fen " + std::string(middlegame));
        engine.send("go wtime 40 btime 40 winc 10 binc 10");
        std::vector<std::string> lines = engine.read_until("bestmove", 10000);
        ASSERT_FALSE(lines.empty());
        long nodes = -1;
        for (const std::string& line : lines)
            if (std::optional<std::string> n = info_field(line, "nodes");
                n && line.find(" pv ") == std::string::npos)
                nodes = std::stol(*n);
        ASSERT_GE(nodes, 0);
        if (fewest < 0 || nodes < fewest) fewest = nodes;
    }
    EXPECT_LT(fewest, 10000);
}

// "go nodes N" alone gets a move once the threads together have counted N
// nodes: thread 0 checks the sum every 1000 of its nodes, so one thread stops
// less than 1000 nodes beyond N; the first iteration always completes. (Before,
// such a search ran on to depth 63 and the match managers' node-limited games
// never got a move.)
TEST(GoProtocol, ConcurrentNodeLimitEndsTheSearch) {
    const struct {
        int threads;
        long nodes, below;
    } rows[] = {
        {1, 50000, 51000}, {1, 12345, 13345}, {1, 0, 1000}, {1, -5, 1000}, {4, 200000, 400000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.threads) + " threads, go nodes " +
                     std::to_string(row.nodes));
        engine_process engine;
        prepare(engine, row.threads);
        engine.send("position fen " + std::string(middlegame));
        engine.send("go nodes " + std::to_string(row.nodes));
        std::vector<std::string> lines = engine.read_until("bestmove", SEARCH_TIMEOUT_MS);
        ASSERT_FALSE(lines.empty()) << "no move";
        EXPECT_NE(lines.back(), "bestmove 0000");
        EXPECT_GE(last_completed_depth(lines), 1);
        EXPECT_GE(final_nodes(lines), row.nodes);
        EXPECT_LT(final_nodes(lines), row.below);
    }
}

// A multi-PV search may end once the first line of its first iteration is
// done; the lines of depth 1 are printed together when the last is done, so a
// search cut before that prints the lines it has, and plays the top one. (The
// 3 lines here take about 1600 nodes, the first about 500; waiting for every
// line of depth 1 made a "stop" wait seconds with 10 lines in a position rich
// in captures, and before that the best move came without a line.)
TEST(GoProtocol, MultiPvSearchCutInItsFirstIterationShowsItsLines) {
    for (const char* go : {"go nodes 10", "go movetime 0"}) {
        SCOPED_TRACE(go);
        engine_process engine;
        prepare(engine);
        engine.send("setoption name MultiPV value 3");
        engine.send("position fen " + std::string(middlegame));
        engine.send(go);
        std::vector<std::string> lines = engine.read_until("bestmove", SEARCH_TIMEOUT_MS);
        ASSERT_FALSE(lines.empty()) << "no move";
        std::vector<std::string> pv = pv_of(last_main_line(lines));
        ASSERT_FALSE(pv.empty()) << "no line shown";
        std::vector<std::string> best = split_words(lines.back());
        ASSERT_GE(best.size(), 2u);
        EXPECT_EQ(best[1], pv[0]);
        EXPECT_LT(final_nodes(lines), 1500);
    }
}

// "go searchmoves m1 m2 ..." searches and shows only the listed legal moves;
// the list runs to the next keyword, and a list without a legal move means
// every move. One listed move is searched as deep as asked: only a position
// with one legal move is cut to depth 4.
TEST(GoProtocol, SearchmovesRestrictTheRoot) {
    const struct {
        const char* go;
        std::vector<std::string> allowed; // empty: any move
        int lines;                        // multi-PV lines shown, of 3
        int depth;                        // last depth completed; 0: not checked
    } rows[] = {
        {"go depth 4 searchmoves a2a3 h2h4", {"a2a3", "h2h4"}, 2, 4},
        {"go searchmoves g1f3 depth 4", {"g1f3"}, 1, 4},
        {"go searchmoves b1c3 e2e5 e7e5 b1c3 b1c3x movetime 300", {"b1c3"}, 1, 0},
        {"go depth 3 searchmoves e7e5 zz", {}, 3, 3},
        {"go depth 3 searchmoves", {}, 3, 3},
        {"go depth 8 searchmoves e2e4", {"e2e4"}, 1, 8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.go);
        engine_process engine;
        prepare(engine);
        engine.send("setoption name MultiPV value 3");
        engine.send("position startpos");
        engine.send(row.go);
        std::vector<std::string> lines = engine.read_until("bestmove", SEARCH_TIMEOUT_MS);
        ASSERT_FALSE(lines.empty());
        auto allowed = [&row](const std::string& move) {
            return row.allowed.empty() ||
                   std::find(row.allowed.begin(), row.allowed.end(), move) != row.allowed.end();
        };
        int most_lines = 0;
        for (const std::string& line : lines) {
            std::vector<std::string> w = split_words(line);
            auto pv = std::find(w.begin(), w.end(), "pv");
            if (line.rfind("info multipv ", 0) == 0 && pv + 1 < w.end()) {
                EXPECT_TRUE(allowed(pv[1])) << line;
                most_lines = std::max(most_lines, std::stoi(w[2]));
            }
            if (std::optional<std::string> move = info_field(line, "currmove")) {
                EXPECT_TRUE(allowed(*move)) << line;
            }
        }
        EXPECT_EQ(most_lines, row.lines);
        if (row.depth > 0) {
            EXPECT_EQ(last_completed_depth(lines), row.depth);
        }
        EXPECT_TRUE(allowed(split_words(lines.back())[1])) << lines.back();
    }
}
