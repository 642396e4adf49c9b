// The two options for players through the real binary: "UCI_ShowWDL" (the
// "wdl" field of the score lines) and "UCI_LimitStrength" with "UCI_Elo"
// (legal moves in time, other choices than full strength at a low level, the
// multi-PV lines asked for, and the same search as without them when off).
#include "book_file.h"
#include "protocol_support.h"
#include "temp_path.h"

#include "board/fen.h"
#include "board/move.h"
#include "board/movegen.h"
#include "core/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

struct StrengthProtocol : ::testing::Test {
    static void SetUpTestSuite() {
        options_reset();
        static_tables_build();
    }
};

const char* const positions[] = {
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB1QBPPP/2R2RK1 w - - 0 12",
    "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/2KR3R w - - 0 11",
    "3r1rk1/p4ppp/1qp1b3/4p3/4P3/1PN1Q2P/1PP3P1/3R1RK1 b - - 0 20",
    "r3r1k1/ppq2ppp/2p5/4Pb2/2P5/2B4P/PP3PP1/R2QR1K1 w - - 0 18",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

// The lines of a search that do not depend on the machine's speed: the
// iteration and multi-PV lines without their time figures, and "bestmove".
std::vector<std::string> steady(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        std::vector<std::string> w = split_words(line);
        if (w.empty() || w[0] == "bestmove") {
            kept.push_back(line);
            continue;
        }
        if (w.size() < 2 || w[0] != "info" || (w[1] != "depth" && w[1] != "multipv")) continue;
        std::string text;
        for (size_t i = 0; i < w.size(); i++) {
            if (w[i] == "time" || w[i] == "nps") {
                i++;
                continue;
            }
            text += (text.empty() ? "" : " ") + w[i];
        }
        kept.push_back(text);
    }
    return kept;
}

// The line without its "wdl W D L".
std::string without_wdl(const std::string& line) {
    std::vector<std::string> w = split_words(line);
    auto at = std::find(w.begin(), w.end(), "wdl");
    if (w.end() - at >= 4) w.erase(at, at + 4);
    std::string text;
    for (const std::string& word : w) text += (text.empty() ? "" : " ") + word;
    return text;
}

// Every line with a score carries "wdl W D L" right after the score and its
// bound word, three figures that add up to 1000, certain for mates and values
// beyond 3000.
void expect_wdl_fields(const std::vector<std::string>& lines) {
    int scored = 0;
    for (const std::string& line : lines) {
        std::vector<std::string> w = split_words(line);
        auto score = std::find(w.begin(), w.end(), "score");
        if (score == w.end()) continue;
        scored++;
        ASSERT_GE(w.end() - score, 7) << line;
        auto wdl = score + 3;
        if (*wdl == "lowerbound" || *wdl == "upperbound") ++wdl;
        ASSERT_GE(w.end() - wdl, 4) << line;
        ASSERT_EQ(*wdl, "wdl") << line;
        int win = std::stoi(wdl[1]), draw = std::stoi(wdl[2]), loss = std::stoi(wdl[3]);
        EXPECT_TRUE(win >= 0 && draw >= 0 && loss >= 0) << line;
        EXPECT_EQ(win + draw + loss, 1000) << line;
        int value = std::stoi(score[2]);
        if ((score[1] == "mate" && value > 0) || (score[1] == "cp" && value > 3000)) {
            EXPECT_EQ(win, 1000) << line;
        }
        if ((score[1] == "mate" && value < 0) || (score[1] == "cp" && value < -3000)) {
            EXPECT_EQ(loss, 1000) << line;
        }
        EXPECT_EQ(wdl[4], "time") << line;
    }
    EXPECT_GT(scored, 0);
}

// The bestmove of a search, or "".
std::string best_of(const std::vector<std::string>& lines) {
    if (lines.empty()) return "";
    std::vector<std::string> w = split_words(lines.back());
    return w.size() >= 2 && w[0] == "bestmove" ? w[1] : "";
}

void set(engine_process& engine, const std::string& name, const std::string& value) {
    engine.send("setoption name " + name + " value " + value);
}

} // namespace

TEST_F(StrengthProtocol, ShowWdlAddsTheFieldAndChangesNothingElse) {
    const char* fens[] = {
        positions[0],
        positions[6],
        "6k1/5p1p/6p1/8/8/8/1Q3PPP/1R4K1 w - - 0 1", // White mates in 3
        "8/8/8/8/8/1k6/2q4P/K7 w - - 0 1",           // White is mated
        "8/8/8/4k3/8/8/3QK3/8 w - - 0 1",
    };
    engine_process plain, shown;
    prepare(plain);
    prepare(shown);
    set(shown, "UCI_ShowWDL", "true");
    shown.sync();
    for (const char* fen : fens) {
        std::vector<std::string> without = search(plain, fen, "go depth 6");
        std::vector<std::string> with = search(shown, fen, "go depth 6");
        ASSERT_FALSE(with.empty()) << fen;
        expect_wdl_fields(with);
        for (const std::string& line : without) EXPECT_EQ(line.find(" wdl "), std::string::npos);
        std::vector<std::string> stripped;
        for (const std::string& line : with) stripped.push_back(without_wdl(line));
        EXPECT_EQ(steady(stripped), steady(without)) << fen;
    }
    // Off again: no field.
    set(shown, "UCI_ShowWDL", "false");
    for (const std::string& line : search(shown, fens[0], "go depth 3"))
        EXPECT_EQ(line.find(" wdl "), std::string::npos) << line;
    EXPECT_EQ(shown.error_text(), "");
}

TEST_F(StrengthProtocol, TheBookMoveLineCarriesWdlToo) {
    const std::string path = temp_path("wdl-book.bin");
    ASSERT_TRUE(book_file_write(path, {{START_POSITION_KEY, book_move("e2e4"), 1}}));
    engine_process engine;
    set(engine, "Number of Threads", "1");
    set(engine, "BookFile", path);
    set(engine, "UCI_ShowWDL", "true");
    engine.sync();
    engine.send("position startpos");
    engine.send("go movetime 100");
    std::vector<std::string> lines = engine.read_until("bestmove", SEARCH_TIMEOUT_MS);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bestmove e2e4");
    expect_wdl_fields(lines);
    EXPECT_EQ(without_wdl(lines.front()),
              "info multipv 1 depth 1 seldepth 0 score cp 1 time 0 nodes 0 pv e2e4");
    remove(path.c_str());
}

// A game of the limited engine against itself, a low level against a higher
// one, on a short clock and with more threads than the limited search uses.
TEST_F(StrengthProtocol, LimitedPlayMakesLegalMovesInTime) {
    constexpr int CLOCK_MS = 3000;
    engine_process sides[2];
    const char* elos[2] = {"1350", "1800"};
    for (int i = 0; i < 2; i++) {
        prepare(sides[i], 4);
        set(sides[i], "UCI_LimitStrength", "true");
        set(sides[i], "UCI_Elo", elos[i]);
        sides[i].sync();
    }
    board_rec board;
    std::string moves;
    board_from_fen(board, positions[1]);
    for (int ply = 0; ply < 40; ply++) {
        move_list legal;
        generate_legal(legal, board);
        if (legal.size == 0) break;
        engine_process& engine = sides[ply % 2];
        engine.send("position fen " + std::string(positions[1]) +
                    (moves.empty() ? "" : " moves" + moves));
        auto start = std::chrono::steady_clock::now();
        engine.send("go wtime " + std::to_string(CLOCK_MS) + " btime " + std::to_string(CLOCK_MS) +
                    " winc 30 binc 30");
        std::vector<std::string> lines = engine.read_until("bestmove", SEARCH_TIMEOUT_MS);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
        EXPECT_LT(ms, CLOCK_MS) << "ply " << ply;
        std::string best = best_of(lines);
        int move = move_from_text(board, best.c_str(), nullptr);
        ASSERT_TRUE(std::find(legal.move, legal.move + legal.size, move) != legal.move + legal.size)
            << "ply " << ply << ": " << best;
        // The last line shown starts with the move played.
        std::vector<std::string> pv = pv_of(last_main_line(lines));
        ASSERT_FALSE(pv.empty());
        EXPECT_EQ(pv[0], best) << "ply " << ply;
        undo_rec undo;
        make_move(board, move, undo);
        moves += " " + best;
    }
    for (engine_process& engine : sides) EXPECT_EQ(engine.error_text(), "");
}

TEST_F(StrengthProtocol, ALowLevelChoosesOtherMovesThanFullStrength) {
    engine_process full, limited;
    prepare(full);
    prepare(limited);
    set(limited, "UCI_LimitStrength", "true");
    set(limited, "UCI_Elo", std::to_string(STRENGTH_ELO_MIN));
    limited.sync();
    // Its choices are drawn at random (from the clocks' seed), so each position
    // is searched three times: the count of other moves is then far from 0
    // whatever the draws.
    int differ = 0;
    for (const char* fen : positions) {
        std::string strong = best_of(search(full, fen, "go depth 8"));
        ASSERT_FALSE(strong.empty()) << fen;
        for (int i = 0; i < 3; i++) {
            std::string weak = best_of(search(limited, fen, "go depth 8"));
            ASSERT_FALSE(weak.empty()) << fen;
            differ += strong != weak;
        }
    }
    EXPECT_GE(differ, 5);
}

TEST_F(StrengthProtocol, LimitedPlayShowsTheLinesAskedFor) {
    engine_process engine;
    prepare(engine);
    set(engine, "UCI_LimitStrength", "true");
    // A level whose budget completes a few iterations of the three lines.
    set(engine, "UCI_Elo", std::to_string(STRENGTH_ELO_MAX - 50));
    for (int multipv : {1, 3}) {
        set(engine, "MultiPV", std::to_string(multipv));
        engine.sync();
        for (const char* fen : {positions[2], positions[4]}) {
            std::vector<std::string> lines = search(engine, fen, "go depth 20");
            int highest = 0;
            for (const std::string& line : lines)
                if (line.rfind("info multipv ", 0) == 0)
                    highest = std::max(highest, std::stoi(split_words(line)[2]));
            EXPECT_EQ(highest, multipv) << fen;
            EXPECT_EQ(pv_of(last_main_line(lines)).front(), best_of(lines)) << fen;
        }
    }
}

TEST_F(StrengthProtocol, WithTheLimitOffTheSearchIsTheFullOne) {
    engine_process plain, elo_set, toggled;
    prepare(plain);
    prepare(elo_set);
    prepare(toggled);
    set(elo_set, "UCI_Elo", std::to_string(STRENGTH_ELO_MIN));
    set(toggled, "UCI_LimitStrength", "true");
    set(toggled, "UCI_Elo", std::to_string(STRENGTH_ELO_MIN));
    ASSERT_FALSE(search(toggled, positions[0], "go depth 5").empty());
    set(toggled, "UCI_LimitStrength", "false");
    for (int multipv : {1, 2}) {
        for (engine_process* engine : {&plain, &elo_set, &toggled}) {
            set(*engine, "MultiPV", std::to_string(multipv));
            engine->send("ucinewgame");
            engine->sync();
        }
        for (const char* fen : positions) {
            std::vector<std::string> expected = steady(search(plain, fen, "go depth 7"));
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(steady(search(elo_set, fen, "go depth 7")), expected) << fen;
            EXPECT_EQ(steady(search(toggled, fen, "go depth 7")), expected) << fen;
        }
    }
    // The limit at the top of the scale is full strength.
    set(elo_set, "UCI_LimitStrength", "true");
    set(elo_set, "UCI_Elo", std::to_string(STRENGTH_ELO_MAX));
    set(elo_set, "MultiPV", "2");
    elo_set.send("ucinewgame");
    plain.send("ucinewgame");
    for (const char* fen : positions)
        EXPECT_EQ(steady(search(elo_set, fen, "go depth 7")),
                  steady(search(plain, fen, "go depth 7")))
            << fen;
}

// Pondering keeps the level: the node budget counts the nodes searched while
// pondering, and a ponder search ends at it as the search without pondering
// does, holding its move until "ponderhit". Both searches count the same nodes
// (one thread, a fresh table, a clock far from any time rule) whether
// "ponderhit" comes before the budget is spent or after. (Before, the ponder
// search went on, and after a second of pondering at 1350 the move came from 3
// million nodes and depth 12; GoLimits.ALimitedStrengthPonderSearchEndsAtItsBudget
// checks the rule itself, without a race with the search.)
TEST_F(StrengthProtocol, APonderSearchKeepsTheLevelsBudget) {
    engine_process engine;
    prepare(engine);
    set(engine, "UCI_LimitStrength", "true");
    const char* const go = " wtime 600000 btime 600000";
    for (const char* elo : {"1350", "1800"}) {
        set(engine, "UCI_Elo", elo);
        for (const char* fen : {positions[3], positions[8]}) {
            SCOPED_TRACE(std::string(elo) + ": " + fen);
            engine.send("ucinewgame");
            std::vector<std::string> plain = search(engine, fen, std::string("go") + go);
            ASSERT_FALSE(plain.empty());
            // The lines of the search (a line of the move chosen may follow them).
            int shown = 0;
            for (const std::string& line : plain)
                shown += line.rfind("info depth ", 0) == 0 || line.rfind("info multipv ", 0) == 0;

            engine.send("ucinewgame");
            engine.send("position fen " + std::string(fen));
            engine.send(std::string("go ponder") + go);
            std::vector<std::string> pondered;
            for (int seen = 0; seen < shown - 1;) {
                std::optional<std::string> line = engine.read_line(SEARCH_TIMEOUT_MS);
                ASSERT_TRUE(line.has_value()) << "the ponder search showed fewer lines";
                pondered.push_back(*line);
                seen += line->rfind("info depth ", 0) == 0 || line->rfind("info multipv ", 0) == 0;
                ASSERT_NE(line->rfind("bestmove", 0), 0u) << "no move before ponderhit";
            }
            // The search goes on meanwhile, unless it has ended at its budget.
            std::vector<std::string> during = engine.sync();
            pondered.insert(pondered.end(), during.begin(), during.end());
            engine.send("ponderhit");
            std::vector<std::string> rest = engine.read_until("bestmove", SEARCH_TIMEOUT_MS);
            ASSERT_FALSE(rest.empty());
            pondered.insert(pondered.end(), rest.begin(), rest.end());
            EXPECT_EQ(final_nodes(pondered), final_nodes(plain));
            EXPECT_GT(final_nodes(plain), 0);
        }
    }
}
