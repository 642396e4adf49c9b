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
#include "egbb/egbbdll.h"
#include "core/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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

namespace {

// The root probe of a position through the binding, and its move of a text.
struct root_moves {
    std::vector<egbb_root_move> moves;
    explicit root_moves(const std::string& fen) {
        static board_rec board;
        board_from_fen(board, fen.c_str());
        moves.resize(EGBB_ROOT_MOVES_MAX);
        int count = bitbases_probe_root(board, moves.data(), EGBB_ROOT_MOVES_MAX);
        moves.resize(count > 0 ? static_cast<size_t>(count) : 0);
    }
    const egbb_root_move* of(const std::string& fen, const std::string& text) const {
        static board_rec board;
        board_from_fen(board, fen.c_str());
        int move = move_from_text(board, text.c_str(), nullptr);
        for (const egbb_root_move& m : moves)
            if (move != MOVE_NONE && m.from == move_from_index(move) && m.to == move_to_index(move))
                return &m;
        return nullptr;
    }
};

std::string bestmove_of(const std::vector<std::string>& lines) {
    return lines.empty() ? "" : split_words(lines.back())[1];
}

// The "tbhits" of the last line that has them, or -1.
int last_tbhits(const std::vector<std::string>& lines) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        std::vector<std::string> words = split_words(*line);
        auto hits = std::find(words.begin(), words.end(), "tbhits");
        if (hits != words.end() && hits + 1 != words.end()) return std::atoi(hits[1].c_str());
    }
    return -1;
}

// The centipawns of a score, "cp V"; INT_MIN for any other.
int centipawns_of(const std::string& score) {
    return score.rfind("cp ", 0) == 0 ? std::atoi(score.c_str() + 3) : INT_MIN;
}

// The centipawns of the last main line's score.
int cp_of(const std::vector<std::string>& lines) {
    return centipawns_of(score_of(last_main_line(lines)));
}

} // namespace

// A root in the tables plays one of the moves that convert soonest, so a win
// stays a win however high the half-move clock: here the quickest conversion
// comes at the 100th ply since the last one, and slower wins would be too
// late. One ply later every win is too late: a draw under
// "Syzygy50MoveRule", still the win without it. The score is the table's.
TEST_F(SyzygySearch, ARootInTheTablesConvertsWithinTheFiftyMoveRule) {
    const std::string position = "8/8/4k3/8/8/3QK3/8/6r1 w - - ";
    const std::string start = position + "0 1";
    root_moves root(start);
    int shortest = 1 << 20, longest = 0;
    for (const egbb_root_move& m : root.moves)
        if (m.outcome == EGBB_WIN) {
            shortest = std::min(shortest, m.distance);
            longest = std::max(longest, m.distance);
        }
    ASSERT_LT(shortest, longest) << "some wins take longer";
    const int clock = 100 - shortest;
    engine_session session;
    ASSERT_TRUE(session.use(engine_syzygy_test_dir()));
    struct row {
        const char* rule;
        int clock;
        int score;
    };
    const row rows[] = {
        {"true", clock, TABLE_WIN - shortest},
        {"true", clock + 1, 0},
        {"false", clock + 1, TABLE_WIN - shortest},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string("Syzygy50MoveRule ") + r.rule + ", clock " +
                     std::to_string(r.clock));
        session.engine.send(std::string("setoption name Syzygy50MoveRule value ") + r.rule);
        const std::string fen = position + std::to_string(r.clock) + " 60";
        std::vector<std::string> lines = session.search(fen, "go depth 8");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(cp_of(lines), r.score);
        const egbb_root_move* played = root.of(start, bestmove_of(lines));
        ASSERT_NE(played, nullptr) << bestmove_of(lines);
        EXPECT_EQ(played->distance, shortest) << bestmove_of(lines);
    }
}

// With more lines than one a root in the tables shows its best moves in the
// tables' order with the tables' values, each line legal; "searchmoves"
// still limits the choice; only the root is probed.
TEST_F(SyzygySearch, ARootInTheTablesShowsItsMovesInTheTablesOrder) {
    const std::string fen = "8/8/4k3/8/8/3QK3/8/6r1 w - - 0 1";
    root_moves root(fen);
    engine_session session;
    ASSERT_TRUE(session.use(engine_syzygy_test_dir()));
    session.engine.send("setoption name MultiPV value 3");
    std::vector<std::string> lines = session.search(fen, "go depth 6");
    std::vector<std::string> shown(3);
    for (const std::string& line : lines)
        for (int k = 0; k < 3; k++)
            if (line.rfind("info multipv " + std::to_string(k + 1) + " depth 6 ", 0) == 0)
                shown[k] = line;
    int last = TABLE_WIN;
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(shown[k]);
        std::vector<std::string> pv = pv_of(shown[k]);
        ASSERT_FALSE(pv.empty());
        const egbb_root_move* m = root.of(fen, pv[0]);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->outcome, EGBB_WIN);
        int value = centipawns_of(score_of(shown[k]));
        EXPECT_EQ(value, TABLE_WIN - m->distance);
        EXPECT_LE(value, last);
        last = value;
        static board_rec board;
        board_from_fen(board, fen.c_str());
        for (const std::string& text : pv) {
            int move = move_from_text(board, text.c_str(), nullptr);
            ASSERT_NE(move, MOVE_NONE) << text;
            undo_rec undo;
            make_move(board, move, undo);
        }
    }
    session.engine.send("setoption name MultiPV value 1");
    // A draw (the queen lost) and a slower win: the win, at its own distance.
    std::string draw, slow;
    int slowest = 0;
    for (const egbb_root_move& m : root.moves) {
        std::string text =
            std::string{static_cast<char>('a' + m.from % 8), static_cast<char>('1' + m.from / 8),
                        static_cast<char>('a' + m.to % 8), static_cast<char>('1' + m.to / 8)};
        if (m.outcome == EGBB_DRAW) draw = text;
        if (m.outcome == EGBB_WIN && m.distance > slowest) {
            slowest = m.distance;
            slow = text;
        }
    }
    ASSERT_FALSE(draw.empty());
    lines = session.search(fen, "go depth 6 searchmoves " + draw + " " + slow);
    EXPECT_EQ(bestmove_of(lines), slow);
    EXPECT_EQ(cp_of(lines), TABLE_WIN - slowest);
    for (const std::string& line : lines) {
        std::vector<std::string> words = split_words(line);
        auto hits = std::find(words.begin(), words.end(), "tbhits");
        if (hits != words.end()) {
            EXPECT_EQ(std::atoi(hits[1].c_str()), static_cast<int>(root.moves.size())) << line;
        }
    }
}

// Moves that the tables rank alike are told apart by the search, and the move
// played is the one of the line shown last, with one thread and with two.
TEST_F(SyzygySearch, TheMovePlayedAtARootInTheTablesIsTheLineShown) {
    const char* const fens[] = {
        "8/8/8/4k3/8/8/8/KR6 w - - 0 1",    "8/8/8/3k4/8/8/7Q/4K3 w - - 0 1",
        "8/8/4k3/8/8/3BK3/8/6N1 w - - 0 1", "3k4/3r4/8/3QK3/8/8/8/8 w - - 0 1",
        "8/8/2k5/8/8/1K6/8/R7 b - - 0 1",   "8/6k1/8/8/2K5/8/1R6/8 w - - 0 1",
    };
    for (int threads : {1, 2}) {
        engine_session session;
        ASSERT_TRUE(session.use(engine_syzygy_test_dir()));
        session.engine.send("setoption name Threads value " + std::to_string(threads));
        for (const char* fen : fens) {
            SCOPED_TRACE(std::string(fen) + ", threads " + std::to_string(threads));
            std::vector<std::string> lines = session.search(fen, "go depth 9");
            std::vector<std::string> pv = pv_of(last_main_line(lines));
            ASSERT_FALSE(pv.empty());
            EXPECT_EQ(bestmove_of(lines), pv[0]);
        }
    }
}

// Outside the tables the tree takes the outcome of the positions right after
// a capture or pawn move, up to "SyzygyProbeLimit" men and from
// "SyzygyProbeDepth" plies of depth left on; a limit of 0 probes nothing.
TEST_F(SyzygySearch, TheTreeProbesOutcomesAfterAConversion) {
    // Five men without a table of their own: the queen takes the rook into KQvKP.
    const std::string fen = "3r3k/p7/8/8/8/8/8/K2Q4 w - - 0 1";
    engine_session session;
    ASSERT_TRUE(session.use(engine_syzygy_test_dir()));
    struct row {
        const char* option;
        const char* value;
        bool hits;
    };
    const row rows[] = {
        {"SyzygyProbeLimit", "5", true}, {"SyzygyProbeLimit", "0", false},
        {"SyzygyProbeLimit", "5", true}, {"SyzygyProbeDepth", "100", false},
        {"SyzygyProbeDepth", "1", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.option) + " " + r.value);
        session.engine.send(std::string("setoption name ") + r.option + " value " + r.value);
        std::vector<std::string> lines = session.search(fen, "go depth 8");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(last_tbhits(lines) > 0, r.hits);
        EXPECT_EQ(cp_of(lines) > 20000, r.hits) << "the table's win after Qxd8+";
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
