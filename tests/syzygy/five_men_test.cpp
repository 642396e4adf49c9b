// The Syzygy library over real five-men tables, which are too large for the
// repository: KRPvKR and the four tables its pawn promotes into, in the folder
// that OSTRA_TEST_SYZYGY5 names, beside every table of three and four men in
// OSTRA_TEST_SYZYGY. make's five-men stage names both and runs the tests named
// FiveMen*; without the two the tests skip. Values against Debian's stockfish
// given the same tables (Linux), known positions, materials without a table,
// and probes from many threads of a fresh load, with nothing written.
#include "syzygy_support.h"
#include "table_folder.h"

#ifndef _WIN32
#include "engine_process.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string syzygy_library = OSTRA_EGBB_SYZYGY_FILE;

std::string environment(const char* name) {
    const char* text = getenv(name);
    return text != nullptr ? text : "";
}

struct FiveMen : ::testing::Test {
    std::string small_tables = environment("OSTRA_TEST_SYZYGY");
    std::string five_men_tables = environment("OSTRA_TEST_SYZYGY5");
    std::string folders = small_tables + FOLDER_LIST_SEPARATOR + five_men_tables;

    void SetUp() override {
        if (small_tables.empty() || five_men_tables.empty())
            GTEST_SKIP() << "no five-men tables named (make's five-men stage names them)";
    }
};

// The men of the five-men tables (besides the kings), in FEN letters, the
// first side White: the rook ending with the pawn on either side and what its
// promotion leaves.
const std::vector<std::string> five_men_materials = {"RPr", "Rrp", "QRr", "RRr", "BRr", "NRr"};

} // namespace

// The outcomes were checked with Debian's stockfish given the same tables.
TEST_F(FiveMen, KnownPositions) {
    struct row {
        const char* what;
        const char* fen;
        outcome expected;
    };
    const row rows[] = {
        {"Lucena, White to move", "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1", WIN},
        {"Lucena, Black to move", "1K1k4/1P6/8/8/8/8/r7/2R5 b - - 0 1", LOSS},
        {"Philidor, Black to move", "4k3/8/r7/4PK2/8/8/8/7R b - - 0 1", DRAW},
        {"Philidor, White to move", "4k3/8/r7/4PK2/8/8/8/7R w - - 0 1", DRAW},
        {"rook pawn", "6k1/8/6KP/8/8/8/r7/7R w - - 0 1", DRAW},
        {"Black takes the rook", "8/8/1k6/8/8/1K6/1P6/R6r b - - 0 1", WIN},
        {"a pawn on the seventh, Black to move", "8/1P6/8/8/1k6/8/r7/1K2R3 b - - 0 1", LOSS},
        {"no table: KQPvKQ", "4k3/4q3/8/8/8/8/4P3/3QK3 w - - 0 1", NONE},
        {"no table: KRRvKB", "4k3/4b3/8/8/8/8/8/R3K2R w - - 0 1", NONE},
        {"no table: KRPPvK", "4k3/8/8/8/8/8/3PP3/R3K3 w - - 0 1", NONE},
    };
    library_handle library(syzygy_library);
    ASSERT_EQ(library.load_from(folders), 1);
    for (const row& r : rows)
        EXPECT_EQ(outcome_of(library.probe(args_of_fen(r.fen))), r.expected) << r.what;
    int wdl =
        files_with_suffix(small_tables, ".rtbw") + files_with_suffix(five_men_tables, ".rtbw");
    int dtz =
        files_with_suffix(small_tables, ".rtbz") + files_with_suffix(five_men_tables, ".rtbz");
    EXPECT_EQ(library.tables(), (std::array<int, 3>{wdl, dtz, 0}));
    EXPECT_EQ(files_with_suffix(five_men_tables, ".rtbw"), 5);
}

#ifndef _WIN32
namespace {

// Stockfish's outcome for the side to move, from the last score of a search to
// depth 1 at a root it finds in the tables: a table win scores thousands of
// centipawns, a draw (also by the 50-move rule) a few at most.
outcome stockfish_outcome(engine_process& stockfish, const std::string& fen) {
    stockfish.send("position fen " + fen);
    stockfish.send("go depth 1");
    std::vector<std::string> lines = stockfish.read_until("bestmove", 30000);
    std::string kind, value;
    for (const std::string& line : lines) {
        std::vector<std::string> words = split_words(line);
        auto score = std::find(words.begin(), words.end(), "score");
        if (words.end() - score >= 3) {
            kind = score[1];
            value = score[2];
        }
    }
    int v = std::atoi(value.c_str());
    if (kind == "mate") return v > 0 ? WIN : v == 0 ? MATED : LOSS;
    if (kind != "cp") return NONE;
    return v > 1000 ? WIN : v < -1000 ? LOSS : std::abs(v) < 100 ? DRAW : NONE;
}

} // namespace

TEST_F(FiveMen, OutcomesAreStockfishsWithTheSameTables) {
    library_handle library(syzygy_library);
    ASSERT_EQ(library.load_from(folders), 1);
    std::vector<random_position> positions =
        random_positions(library, five_men_materials, 25, 20260102);
    engine_process stockfish("/usr/games/stockfish");
    stockfish.send("uci");
    ASSERT_FALSE(stockfish.read_until("uciok", 30000).empty()) << "no stockfish";
    stockfish.send("setoption name Threads value 1");
    stockfish.send("setoption name SyzygyPath value " + folders);
    stockfish.sync(30000);
    int outcomes[NONE + 1] = {};
    int mismatches = 0;
    for (const random_position& p : positions) {
        outcome ours = outcome_of(library.probe(p.args));
        outcome theirs = stockfish_outcome(stockfish, p.fen);
        outcomes[ours]++;
        if (ours != theirs && ++mismatches <= 10)
            ADD_FAILURE() << p.fen << ": ours " << outcome_name(ours) << ", stockfish's "
                          << outcome_name(theirs);
    }
    stockfish.send("quit");
    EXPECT_EQ(mismatches, 0) << "of " << positions.size();
    EXPECT_GT(outcomes[WIN], 20);
    EXPECT_GT(outcomes[DRAW], 10);
    EXPECT_GT(outcomes[LOSS], 20);
}
#endif

// Eight threads probe positions of every five-men material in their own orders
// on a fresh load: every answer is the one a single thread got, and neither
// the load nor the probes write anything.
TEST_F(FiveMen, ConcurrentProbesOfAFreshLoadGetTheSequentialAnswersAndWriteNothing) {
    constexpr int THREADS = 8;
    library_handle library(syzygy_library);
    ASSERT_EQ(library.load_from(folders), 1);
    std::vector<random_position> positions =
        random_positions(library, five_men_materials, 60, 20260103);
    ASSERT_EQ(library.load_from(folders), 1); // an empty cache
    std::vector<int> expected;
    for (const random_position& p : positions) expected.push_back(library.probe(p.args));

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int loaded = library.load_from(folders);
    std::vector<int> mismatches(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < positions.size(); k++) {
                size_t n = positions.size(), at = (k + 45 * t) % n;
                size_t i = t % 2 == 0 ? at : n - 1 - at;
                if (library.probe(positions[i].args) != expected[i]) mismatches[t]++;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded, 1);
    for (int t = 0; t < THREADS; t++) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}
