// The conventions that match managers, testing frameworks, bots and GUIs rely
// on, through the real binary: "Threads" beside "Number of Threads" (and
// threads made after the first "isready"), "Clear Hash", a "Hash" table
// resident at "readyok", "go perft" and the command-line bench.
#include "book_file.h"
#include "engine_process.h"
#include "platform/platform.h"
#include "protocol_support.h"
#include "temp_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

constexpr int REPLY_MS = 10000;
constexpr const char* middlegame =
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";
constexpr const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* kiwipete =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// The announced line of an option, from a fresh "uci".
std::string announced(engine_process& engine, const std::string& name) {
    engine.send("uci");
    for (const std::string& line : engine.read_until("uciok", REPLY_MS))
        if (line.rfind("option name " + name + " type ", 0) == 0) return line;
    return "";
}

// The "uci" lines of both names, each with its own stored text.
std::string thread_lines(const std::string& number_of_threads, const std::string& threads) {
    return "option name Number of Threads type spin default " + number_of_threads +
           " min 1 max 16\n" + "option name Threads type spin default " + threads +
           " min 1 max 1024";
}

std::string both_thread_options(engine_process& engine) {
    return announced(engine, "Number of Threads") + "\n" + announced(engine, "Threads");
}

// The engine's process has this many threads (checked on Linux, not under Wine
// and not under ThreadSanitizer, whose runtime has a thread of its own).
void expect_process_threads(const engine_process& engine, int expected) {
#if defined(_WIN32) || defined(__SANITIZE_THREAD__)
    (void)engine;
    (void)expected;
#else
    if (getenv("OSTRA_TEST_WINDOWS_BUILD") != nullptr) return;
    std::ifstream status("/proc/" + std::to_string(engine.pid) + "/status");
    std::string word;
    while (status >> word && word != "Threads:") {
    }
    ASSERT_TRUE(status >> word);
    EXPECT_EQ(word, std::to_string(expected));
#endif
}

// The engine's resident memory in kB (VmRSS), or -1 where it cannot be read
// (Windows, and under Wine, where the process started is Wine's launcher).
long long process_resident_kb(const engine_process& engine) {
#ifdef _WIN32
    (void)engine;
    return -1;
#else
    if (getenv("OSTRA_TEST_WINDOWS_BUILD") != nullptr) return -1;
    std::ifstream status("/proc/" + std::to_string(engine.pid) + "/status");
    std::string word;
    while (status >> word && word != "VmRSS:") {
    }
    long long kb = -1;
    status >> kb;
    return kb;
#endif
}

// The nodes of the final statistics line of a search of fen to depth.
long long search_nodes(engine_process& engine, const std::string& fen, int depth) {
    std::vector<std::string> lines = search(engine, fen, "go depth " + std::to_string(depth));
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->rfind("info time ", 0) == 0) return std::stoll(info_field(*it, "nodes").value());
    return -1;
}

#ifndef _WIN32
// A one-record book for the start position that plays move (a new file under
// the name: an open stream keeps reading the old one).
void write_book(const std::string& path, const char* move) {
    ASSERT_TRUE(book_file_write(path + ".new", {{START_POSITION_KEY, book_move(move), 1}}));
    ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
}
#endif

} // namespace

// One setting under two names, the last one set winning, each read in its own
// range ("Number of Threads" up to 16, "Threads" up to 1024) and each showing
// its own text; a larger count set after the first "isready" makes its threads
// before the next search, more threads than the machine has cores too.
// (Named Concurrent: the ThreadSanitizer build runs it too, 64 threads and all.)
TEST(ConventionsProtocol, ConcurrentThreadsAndNumberOfThreadsAreOneSetting) {
    engine_process engine;
    engine.send("setoption name OwnBook value false");
    engine.send("setoption name Threads value 1");
    engine.sync();
    EXPECT_EQ(both_thread_options(engine), thread_lines("2", "1"));
    expect_process_threads(engine, 1);

    engine.send("setoption name threads value 3");
    engine.sync();
    EXPECT_EQ(both_thread_options(engine), thread_lines("2", "3"));
    expect_process_threads(engine, 3); // the two missing helpers are made
    EXPECT_FALSE(search(engine, middlegame, "go depth 6").empty());

    engine.send("setoption name Number of Threads value 2");
    EXPECT_EQ(both_thread_options(engine), thread_lines("2", "3"));
    EXPECT_FALSE(search(engine, middlegame, "go movetime 200").empty());
    expect_process_threads(engine, 3); // a helper, once made, stays

    // 64 threads search as one: the move is one of the position's, its line
    // starts with it, and every thread stopped before "bestmove" (the next
    // search starts at once).
    engine.send("setoption name Threads value 64");
    for (const char* go : {"go depth 9", "go movetime 300"}) {
        std::vector<std::string> lines = search(engine, middlegame, go);
        ASSERT_FALSE(lines.empty()) << go;
        std::string move = lines.back().substr(std::string("bestmove ").size(), 4);
        EXPECT_EQ(pv_of(last_main_line(lines)).at(0), move) << go;
        tool_result legal = run_tool({"perft", middlegame, "1", "--divide"});
        EXPECT_NE(std::find_if(legal.out.begin(), legal.out.end(),
                               [&](const std::string& l) { return l.rfind(move + " ", 0) == 0; }),
                  legal.out.end())
            << move;
    }
    expect_process_threads(engine, 64);

    // Through "Number of Threads" a count above 16 is 16, and its line keeps
    // its range; the text each name shows is its own.
    engine.send("setoption name Number of Threads value 64");
    EXPECT_EQ(both_thread_options(engine), thread_lines("64", "64"));
    EXPECT_FALSE(search(engine, middlegame, "go depth 5").empty());
    EXPECT_EQ(engine.error_text(), "");
}

// A thread the system refuses (here: in an address space too small for 1024
// thread stacks) leaves the count at the threads that exist, says so in one
// line, and the engine searches on with them. Linux builds without a
// sanitizer only (the sanitizers reserve more address space than the limit).
TEST(ConventionsProtocol, ThreadsTheSystemRefusesLeaveThoseThatExist) {
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a Linux build without a sanitizer";
#else
    const char* prlimit = "/usr/bin/prlimit";
    if (getenv("OSTRA_TEST_WINDOWS_BUILD") != nullptr || access(prlimit, X_OK) != 0)
        GTEST_SKIP() << "a Linux engine and prlimit";
    engine_process engine(prlimit, {"--as=" + std::to_string(1LL << 30), engine_binary()});
    prepare(engine);
    engine.send("setoption name Threads value 1024");
    std::vector<std::string> said = engine.sync();
    ASSERT_EQ(said.size(), 1u);
    int refused = 0, searching = 0;
    ASSERT_EQ(sscanf(said[0].c_str(),
                     "info string Threads: the system refused thread %d; searching with %d threads",
                     &refused, &searching),
              2)
        << said[0];
    EXPECT_EQ(searching, refused - 1);
    EXPECT_GT(searching, 1);
    EXPECT_LT(searching, 1024);
    expect_process_threads(engine, searching);
    std::vector<std::string> lines = search(engine, middlegame, "go depth 7");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u);
    // Asked again, it tries again, and says so again.
    engine.send("setoption name Threads value 1024");
    EXPECT_EQ(engine.sync().size(), 1u);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(10000), 0);
    EXPECT_EQ(engine.error_text(), "");
#endif
}

// "Clear Hash" (with no value, or with one) empties the table exactly as
// "ucinewgame" does: the same search afterwards counts the same nodes, and a
// search on the full table counts fewer.
TEST(ConventionsProtocol, ClearHashEmptiesTheTableAsUcinewgameDoes) {
    std::vector<long long> second;
    for (const char* between :
         {"ucinewgame", "setoption name Clear Hash", "setoption name clear hash value true", ""}) {
        engine_process engine;
        prepare(engine);
        EXPECT_GT(search_nodes(engine, middlegame, 7), 0) << between;
        if (*between != '\0') engine.send(between);
        second.push_back(search_nodes(engine, middlegame, 7));
    }
    EXPECT_GT(second[0], 0);
    EXPECT_EQ(second[1], second[0]);
    EXPECT_EQ(second[2], second[0]);
    EXPECT_LT(second[3], second[0]) << "the kept table saves work";

    engine_process fresh;
    fresh.send("setoption name Clear Hash"); // before the table exists: nothing
    EXPECT_EQ(announced(fresh, "Clear Hash"), "option name Clear Hash type button");
    fresh.sync();
    EXPECT_EQ(fresh.error_text(), "");
}

// The button does nothing else: unlike any other "setoption", it does not
// reopen the book (a new file under its name is read only by the next one).
TEST(ConventionsProtocol, ClearHashDoesNotReopenTheBook) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows puts no new file under the name of an open one";
#else
    const std::string path = temp_path("clear-hash-book.bin");
    write_book(path, "e2e4");
    engine_process engine;
    engine.send("setoption name Number of Threads value 1");
    engine.send("setoption name BookFile value " + path);
    engine.sync();
    write_book(path, "d2d4");
    engine.send("setoption name Clear Hash");
    std::vector<std::string> lines = search(engine, start, "go movetime 100");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bestmove e2e4");
    engine.send("setoption name Delta Margin value 50");
    lines = search(engine, start, "go movetime 100");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bestmove d2d4");
    remove(path.c_str());
#endif
}

// The table is resident from "readyok" on, so that its page faults are paid
// before the first search and not inside its clock; a "Hash" within half the
// physical memory is taken as asked, without a line. (The clamp of a larger
// one is sized in the unit tests: half this machine would be resident here.)
TEST(ConventionsProtocol, HashTableIsResidentAtReadyok) {
    engine_process engine;
    prepare(engine);
    engine.send("setoption name Hash value 256");
    EXPECT_EQ(engine.sync(), std::vector<std::string>{});
    long long resident_kb = process_resident_kb(engine);
    if (resident_kb >= 0) {
        EXPECT_GE(resident_kb, 256 << 10);
    }
    EXPECT_FALSE(search(engine, middlegame, "go depth 5").empty());

    engine.send("setoption name Hash value 64");
    EXPECT_EQ(engine.sync(), std::vector<std::string>{});
    EXPECT_FALSE(search(engine, middlegame, "go depth 5").empty());
    EXPECT_EQ(engine.error_text(), "");
}

// "go perft N" prints each legal move's count in generation order (the tool's
// divide order), an empty line and the total, and no "bestmove".
TEST(ConventionsProtocol, GoPerftCountsEachMoveThenTheTotal) {
    const struct {
        const char* fen;
        const char* go;
        int depth; // as counted
        const char* total;
    } rows[] = {
        {start, "go perft 1", 1, "20"},
        {start, "go perft 3", 3, "8902"},
        {kiwipete, "go perft 2", 2, "2039"},
        {kiwipete, "go perft 0", 1, "48"}, // a depth below 1 counts as 1
        {kiwipete, "go perft -4", 1, "48"},
        {kiwipete, "go  perft 2 wtime 100 foo", 2, "2039"}, // other words are ignored
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "go perft 3", 3, "0"},
    };
    engine_process engine;
    prepare(engine);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.go);
        tool_result divide = run_tool({"perft", row.fen, std::to_string(row.depth), "--divide"});
        ASSERT_EQ(divide.status, 0);
        std::vector<std::string> expected;
        for (const std::string& line : divide.out) {
            std::vector<std::string> w = split_words(line);
            if (w.size() == 2 && w[0] != "nodes") expected.push_back(w[0] + ": " + w[1]);
        }
        expected.push_back("");
        expected.push_back(std::string("Nodes searched: ") + row.total);
        engine.send(std::string("position fen ") + row.fen);
        engine.send(row.go);
        std::vector<std::string> lines = engine.read_until("Nodes searched: ", REPLY_MS);
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(engine.sync(), std::vector<std::string>{}) << "no bestmove follows";
    }

    engine.send("go perft");
    EXPECT_EQ(engine.wait_exit(REPLY_MS), 1);
    EXPECT_EQ(engine.error_text(), "parse_go(): missing argument\n");
}

// A long "go perft" reads its input as a search does: "isready" is answered
// during the count and "position" dropped; "stop" ends it with the moves
// counted in full and every leaf counted so far, marked "(stopped)"; "quit"
// ends the process. (It read nothing before the end: "go perft 7" ran a minute
// or more, deaf to all of them.)
TEST(ConventionsProtocol, GoPerftReadsItsInputAsASearchDoes) {
    engine_process engine;
    prepare(engine);
    engine.send("position startpos");
    engine.send("go perft 7"); // 3195901860 leaves
    engine.send("position fen " + std::string(kiwipete));
    engine.send("isready");
    std::vector<std::string> lines = engine.read_until("readyok", REPLY_MS);
    ASSERT_FALSE(lines.empty()) << "isready unanswered during the count";
    engine.send("stop");
    std::vector<std::string> rest = engine.read_until("Nodes searched: ", REPLY_MS);
    ASSERT_FALSE(rest.empty()) << "stop did not end the count";
    lines.pop_back(); // readyok
    lines.insert(lines.end(), rest.begin(), rest.end());
    ASSERT_GE(lines.size(), 2u);
    std::vector<std::string> last = split_words(lines.back());
    ASSERT_EQ(last.size(), 4u) << lines.back();
    EXPECT_EQ(last[3], "(stopped)");
    EXPECT_GT(std::stoll(last[2]), 0);
    EXPECT_LT(std::stoll(last[2]), 3195901860LL);
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_LT(lines.size(), 22u) << "the moves counted in full only";
    for (size_t i = 0; i + 2 < lines.size(); i++)
        EXPECT_EQ(split_words(lines[i]).size(), 2u) << lines[i];

    // The position of the "position" sent during the count was dropped.
    engine.send("go perft 1");
    EXPECT_EQ(engine.read_until("Nodes searched: ", REPLY_MS).back(), "Nodes searched: 20");
    engine.send("go perft 7");
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(REPLY_MS), 0);
    EXPECT_EQ(engine.error_text(), "");
}

// "ostra bench [DEPTH]" runs the tool's bench and ends with "N nodes" and
// "N nps" without reading its input (left open here) and before any bitbase
// is loaded (no "EgbbProbe not Loaded!"); other arguments are ignored.
TEST(ConventionsProtocol, CommandLineBench) {
    tool_result tool = run_tool({"bench", "4"});
    ASSERT_EQ(tool.status, 0);
    ASSERT_GE(tool.out.size(), 2u);
    std::string tool_nodes = split_words(tool.out[tool.out.size() - 2]).back();

    engine_process bench(engine_binary(), {"bench", "4"});
    std::vector<std::string> lines = bench.read_for(SEARCH_TIMEOUT_MS);
    EXPECT_EQ(bench.wait_exit(REPLY_MS), 0) << bench.error_text();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], tool_nodes + " nodes");
    std::vector<std::string> nps = split_words(lines.back());
    ASSERT_EQ(nps.size(), 2u) << lines.back();
    EXPECT_EQ(nps[1], "nps");
    EXPECT_EQ(nps[0].find_first_not_of("0123456789"), std::string::npos) << lines.back();
    for (const std::string& line : lines) EXPECT_NE(line, "EgbbProbe not Loaded!");

    engine_process bad(engine_binary(), {"bench", "-3"});
    EXPECT_EQ(bad.wait_exit(REPLY_MS), 2);
    EXPECT_EQ(bad.error_text(), "usage: ostra bench [DEPTH]\n");

    engine_process other(engine_binary(), {"--uci", "bench"});
    EXPECT_EQ(announced(other, "Threads"),
              "option name Threads type spin default 2 min 1 max 1024");
}

// With its default depth the command-line bench gives the recorded signature.
TEST(ConventionsProtocol, CommandLineBenchGivesTheSignature) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the whole bench takes minutes where every make and unmake is checked";
#endif
    engine_process bench(engine_binary(), {"bench"});
    std::vector<std::string> lines = bench.read_for(600000);
    EXPECT_EQ(bench.wait_exit(REPLY_MS), 0) << bench.error_text();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], std::to_string(OSTRA_BENCH_SIGNATURE) + " nodes");
}
