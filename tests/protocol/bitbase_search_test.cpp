// The search with the ready bitbase folder that make builds: values of small
// endings come from the tables, mate distances exactly as the tables give them.
// The expected distances are read in-process through the engine's own binding.
#include "protocol_support.h"

#include "board/fen.h"
#include "board/move.h"
#include "board/movegen.h"
#include "core/options.h"
#include "egbb/egbb.h"
#include "platform/file_names.h"
#include "temp_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// This process reads the expected values through its own build's library; the
// engine under test searches with the library of its build.
const std::string egbb_dir = std::string(OSTRA_EGBB_DIR) + "/";
constexpr int MATE = 30000;

struct BitbaseSearch : ::testing::Test {
    static void SetUpTestSuite() {
        options_reset();
        static_tables_build();
        ASSERT_TRUE(bitbases_load(egbb_dir.c_str(), 16 << 20));
    }
};

// The tables' value for the side to move of the position.
int table_value(const board_rec& board) {
    int value = 0;
    EXPECT_TRUE(bitbases_probe(board, &value));
    return value;
}

// A search in a fresh engine with the ready bitbase folder (or another).
std::vector<std::string> search_with_bitbases(const std::string& fen, const std::string& go,
                                              int threads = 1,
                                              const std::string& folder = engine_egbb_dir()) {
    engine_process engine;
    engine.send("setoption name Bitbases Path value " + folder);
    prepare(engine, threads);
    std::vector<std::string> lines = search(engine, fen, go);
    EXPECT_EQ(engine.error_text(), "");
    return lines;
}

// Plies of the moves of pv played from fen, each checked legal; 0 when a move
// is not legal. *mated tells whether the last one gives mate.
int play_line(board_rec& board, const char* fen, const std::vector<std::string>& pv, bool* mated) {
    board_from_fen(board, fen);
    int plies = 0;
    *mated = false;
    for (auto it = pv.begin(); it != pv.end(); ++it, ++plies) {
        int move = move_from_text(board, it->c_str(), nullptr);
        move_list legal;
        generate_legal(legal, board);
        if (std::find(legal.move, legal.move + legal.size, move) == legal.move + legal.size)
            return 0;
        undo_rec undo;
        make_move(board, move, undo);
    }
    *mated = is_checkmated(board);
    return plies;
}

} // namespace

TEST_F(BitbaseSearch, MateDistanceIsTheTablesOwnAndTheLineFollowsIt) {
    const char* fens[] = {
        "8/8/8/3k4/8/8/7Q/4K3 w - - 0 1", // queen
        "8/8/8/8/4k3/8/8/R3K3 w - - 0 1", // rook
        "7k/8/5K2/8/8/8/8/6R1 b - - 0 1", // the mated side to move
    };
    static board_rec board;
    for (const char* fen : fens) {
        board_from_fen(board, fen);
        int root = table_value(board);
        ASSERT_GT(std::abs(root), MATE - 256) << fen;
        int plies = MATE - std::abs(root);
        int moves = root > 0 ? (plies + 1) / 2 : -(plies / 2);

        std::vector<std::string> lines = search_with_bitbases(fen, "go depth 12");
        ASSERT_FALSE(lines.empty()) << fen;
        const std::string main_line = last_main_line(lines);
        EXPECT_EQ(score_of(main_line), "mate " + std::to_string(moves)) << fen;

        // Every line shown with "score mate N" is a mating line of its length
        // (2N - 1 plies, or 2|N| when the side to move is mated), as match
        // managers check: the search's line stops where the tables decide, and
        // the shown line goes on through them to the mate.
        for (const std::string& line : lines) {
            std::vector<std::string> words = split_words(line);
            auto mate = std::find(words.begin(), words.end(), "mate");
            if (words.size() < 2 || words[1] != "multipv" || mate == words.end()) continue;
            int n = std::stoi(mate[1]);
            bool mated = false;
            EXPECT_EQ(play_line(board, fen, pv_of(line), &mated), n > 0 ? 2 * n - 1 : -2 * n)
                << line;
            EXPECT_TRUE(mated) << line;
        }

        // The last line keeps to the shortest mate: after i plies the tables
        // give the mate (or the defence) i plies nearer.
        board_from_fen(board, fen);
        std::vector<std::string> pv = pv_of(main_line);
        ASSERT_FALSE(pv.empty()) << fen;
        int ply = 0;
        for (auto it = pv.begin(); it != pv.end(); ++it, ++ply) {
            int move = move_from_text(board, it->c_str(), nullptr);
            undo_rec undo;
            make_move(board, move, undo);
            if (is_checkmated(board)) break;
            int value = table_value(board);
            EXPECT_EQ(MATE - std::abs(value), plies - ply - 1) << fen << " after " << *it;
            EXPECT_EQ(value > 0, (ply % 2 == 0) != (root > 0)) << fen << " after " << *it;
        }
        EXPECT_EQ(ply + 1, plies) << fen;
        EXPECT_EQ(split_words(lines.back())[1], pv[0]) << fen;
    }
}

// Every thread follows the mate lines it shows through the tables on its own,
// outside the report's lock (and under ThreadSanitizer in the threaded tests).
TEST_F(BitbaseSearch, ConcurrentMateLinesOfFourThreadsAreWhole) {
    const char* fen = "8/8/8/4k3/8/8/8/KQ6 w - - 0 1";
    static board_rec board;
    std::vector<std::string> lines = search_with_bitbases(fen, "go depth 12", 4);
    ASSERT_FALSE(lines.empty());
    int mate_lines = 0;
    for (const std::string& line : lines) {
        std::vector<std::string> words = split_words(line);
        auto mate = std::find(words.begin(), words.end(), "mate");
        if (words.size() < 2 || words[1] != "multipv" || mate == words.end()) continue;
        mate_lines++;
        int n = std::stoi(mate[1]);
        bool mated = false;
        EXPECT_EQ(play_line(board, fen, pv_of(line), &mated), 2 * n - 1) << line;
        EXPECT_TRUE(mated) << line;
    }
    EXPECT_GT(mate_lines, 0);
}

// GUIs send the path of a folder named in any language in UTF-8: the engine
// loads the library from it, and the library its tables.
TEST_F(BitbaseSearch, MateScoreFromAFolderNamedInAnyLanguage) {
    namespace fs = std::filesystem;
    const std::string folder = non_ascii_temp_folder("egbb-");
    const fs::path where = platform_file_path(folder.c_str());
    for (const fs::directory_entry& entry : fs::directory_iterator(engine_egbb_dir()))
        fs::copy_file(entry.path(), where / entry.path().filename());
    const char* fen = "8/8/8/3k4/8/8/7Q/4K3 w - - 0 1";
    static board_rec board;
    board_from_fen(board, fen);
    int moves = (MATE - table_value(board) + 1) / 2;
    ASSERT_GT(moves, 5); // far beyond what a search to depth 3 sees alone
    std::vector<std::string> lines = search_with_bitbases(fen, "go depth 3", 1, folder);
    EXPECT_EQ(score_of(last_main_line(lines)), "mate " + std::to_string(moves));
    fs::remove_all(where);
}

TEST_F(BitbaseSearch, DrawnPawnEndingScoresZero) {
    const char* fen = "8/8/8/4k3/8/8/4P3/4K3 b - - 0 1";
    static board_rec board;
    board_from_fen(board, fen);
    ASSERT_EQ(table_value(board), 0);
    EXPECT_EQ(score_of(last_main_line(search_with_bitbases(fen, "go depth 10"))), "cp 0");
}

TEST_F(BitbaseSearch, PositionsWithoutTablesAreSearchedAsUsual) {
    // Four men: the folder holds the three-men tables only.
    std::vector<std::string> lines =
        search_with_bitbases("8/8/8/3k4/8/8/1r5Q/4K3 w - - 0 1", "go depth 6");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u);
    EXPECT_NE(lines.back(), "bestmove 0000");
}
