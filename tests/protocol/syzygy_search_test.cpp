// The search with the Syzygy library and the test tables: a table win shows as
// a large centipawn score, the move played takes the shortest way to the next
// conversion, and one engine switches between the two libraries. The tables'
// values are read in-process through the engine's own binding (this build's
// library: the engine under test may be the Windows build).
#include "protocol_support.h"

#include "board/fen.h"
#include "board/move.h"
#include "board/movegen.h"
#include "egbb/egbb.h"
#include "core/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string syzygy_dir = OSTRA_SYZYGY_TEST_DIR; // this build's, for the binding
constexpr int TABLE_WIN = 25000; // the library's win z plies before its conversion: TABLE_WIN - z

struct SyzygySearch : ::testing::Test {
    static void SetUpTestSuite() {
        options_reset();
        static_tables_build();
    }
    void SetUp() override { ASSERT_TRUE(bitbases_load(syzygy_dir.c_str(), 16 << 20)); }
};

// The score words ("cp" or "mate", value) of the last main line before bestmove.
std::vector<std::string> last_score(const std::vector<std::string>& lines) {
    return split_words(score_of(last_main_line(lines)));
}

struct engine_session {
    engine_process engine;
    engine_session() { prepare(engine); }
    // Loads the library of folder; false when the engine warns.
    bool use(const std::string& folder) {
        engine.send("setoption name Bitbases Path value " + folder);
        return engine.sync().empty();
    }
    std::vector<std::string> search(const std::string& fen, const std::string& go) {
        return ::search(engine, fen, go);
    }
    ~engine_session() {
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(10000), 0);
        EXPECT_EQ(engine.error_text(), "");
    }
};

} // namespace

TEST_F(SyzygySearch, TheMovePlayedKeepsTheWinOnItsShortestWay) {
    const char* fens[] = {
        "8/8/4k3/8/8/3BK3/8/6N1 w - - 0 1", // bishop and knight
        "8/8/4k3/8/8/3QK3/8/6r1 w - - 0 1", // queen against rook
        "3k4/3r4/8/3QK3/8/8/8/8 w - - 0 1", // Philidor's position
    };
    engine_session session;
    ASSERT_TRUE(session.use(engine_syzygy_test_dir()));
    static board_rec board;
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        board_from_fen(board, fen);
        int root = 0;
        ASSERT_TRUE(bitbases_probe(board, &root));
        int distance = TABLE_WIN - root;
        ASSERT_GT(distance, 1);
        ASSERT_LE(distance, 100);

        std::vector<std::string> lines = session.search(fen, "go depth 7");
        ASSERT_FALSE(lines.empty());
        std::vector<std::string> score = last_score(lines);
        ASSERT_EQ(score.size(), 2u);
        EXPECT_EQ(score[0], "cp");
        int cp = std::atoi(score[1].c_str());
        EXPECT_GT(cp, TABLE_WIN - 2000);
        EXPECT_LT(cp, TABLE_WIN);

        std::string best = split_words(lines.back())[1];
        int move = move_from_text(board, best.c_str(), nullptr);
        ASSERT_NE(move, MOVE_NONE) << best;
        undo_rec undo;
        make_move(board, move, undo);
        int after = 0;
        ASSERT_TRUE(bitbases_probe(board, &after)) << best;
        EXPECT_EQ(after, -(TABLE_WIN - (distance - 1))) << best;
    }
}

TEST_F(SyzygySearch, AnEngineSwitchesBetweenTheLibraries) {
    const std::string fen = "8/8/8/3k4/8/8/7Q/4K3 w - - 0 1";
    const std::string& gaviota_dir = engine_egbb_dir();
    const std::string& engine_syzygy_dir = engine_syzygy_test_dir();
    engine_session session;
    for (const std::string& folder :
         {gaviota_dir, engine_syzygy_dir, gaviota_dir, engine_syzygy_dir}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(session.use(folder));
        std::vector<std::string> score = last_score(session.search(fen, "go depth 5"));
        ASSERT_EQ(score.size(), 2u);
        // Gaviota knows the mate's distance; Syzygy its win and the plies to the mate.
        EXPECT_EQ(score[0], folder == gaviota_dir ? "mate" : "cp");
    }
}
