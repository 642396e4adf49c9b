// Chess960 through the real binaries: the option, both FEN forms, castling written
// king-takes-rook in the "position" moves, "searchmoves", "currmove", "pv" and
// "bestmove", the castling field's errors, and standard chess unchanged with the
// option off.
#include "protocol_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string bad_fen(size_t pos) {
    return "board_from_fen(): bad FEN (pos=" + std::to_string(pos) + ")\n";
}

// The key line of "ostra-tool key TEXT", read as Chess960 or not.
std::string key_of(const std::string& text, bool chess960) {
    std::vector<std::string> args = {"key", text};
    if (chess960) args.push_back("--chess960");
    tool_result result = run_tool(args);
    EXPECT_EQ(result.status, 0) << text << "\n" << result.err;
    return result.out.empty() ? "" : result.out[0];
}

} // namespace

TEST(Chess960Protocol, CastlingIsWrittenAndReadKingTakesRook) {
    engine_process engine;
    prepare(engine);
    engine.send("setoption name UCI_Chess960 value true");
    // Each castling searched alone is the best move, its current move (shown at
    // the iterations that start once a search has run a second) and its line.
    const std::string both = "rk2r3/pppb1ppp/2nqpn2/3p4/3P4/2NQPN2/PPPB1PPP/RK2R3 w KQkq - 0 1";
    for (const std::string move : {"b1e1", "b1a1"}) {
        engine.send("position fen " + both);
        engine.send("go infinite searchmoves " + move);
        std::vector<std::string> lines = engine.read_until("info currmove", SEARCH_TIMEOUT_MS);
        ASSERT_FALSE(lines.empty()) << move;
        EXPECT_EQ(lines.back(), "info currmove " + move + " currmovenumber 1");
        engine.send("stop");
        std::vector<std::string> rest = engine.read_until("bestmove", SEARCH_TIMEOUT_MS);
        ASSERT_FALSE(rest.empty()) << move;
        EXPECT_EQ(split_words(rest.back())[1], move);
        lines.insert(lines.end(), rest.begin(), rest.end());
        std::vector<std::string> pv = pv_of(last_main_line(lines));
        ASSERT_FALSE(pv.empty()) << move;
        EXPECT_EQ(pv[0], move);
    }
    // The king already on g1: castling is g1h1, the king's step e1g1 elsewhere no castling.
    std::vector<std::string> lines =
        search(engine, "4k3/8/8/8/8/8/8/R5KR w HA - 0 1", "go depth 2 searchmoves g1h1");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(split_words(lines.back())[1], "g1h1");

    // A game's moves, Shredder-FEN: White castles by swapping king f1 and rook g1,
    // then Black may castle the same way (f8g8 is legal only with Black to move
    // and both of its men at home).
    engine.send("position fen bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1 moves "
                "g2g3 g7g6 f1g1");
    engine.send("go depth 2 searchmoves f8g8");
    lines = engine.read_until("bestmove", SEARCH_TIMEOUT_MS);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(split_words(lines.back())[1], "f8g8");
    EXPECT_EQ(engine.error_text(), "");
}

// "position" reads the option each time: the same FEN is standard chess with it
// off (Shredder letters are bad FEN there), Chess960 with it on; a second right
// for one side is bad FEN at its index.
TEST(Chess960Protocol, TheOptionDecidesHowTheFenIsRead) {
    const std::string placement = "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w ";
    struct row {
        bool chess960;
        std::string castling;
        std::string message; // "" when the engine goes on
    } rows[] = {
        {false, "EAea", bad_fen(placement.size())},
        {true, "EAea", ""},
        {true, "KQkq", ""},
        {true, "KE", bad_fen(placement.size() + 1)},
        {true, "Qa-", bad_fen(placement.size() + 2)},
    };
    for (const row& r : rows) {
        engine_process engine;
        engine.send(std::string("setoption name UCI_Chess960 value ") +
                    (r.chess960 ? "true" : "false"));
        engine.send("position fen " + placement + r.castling + " - 0 1");
        if (r.message.empty()) {
            engine.sync();
            engine.send("quit");
            EXPECT_EQ(engine.wait_exit(10000), 0) << r.castling;
        } else {
            EXPECT_EQ(engine.wait_exit(10000), 1) << r.castling;
        }
        EXPECT_EQ(engine.error_text(), r.message) << r.castling;
    }
}

// The "position" command's move list through the tool: castling king-takes-rook
// reaches the position its FEN describes, a king's two-square step in Chess960
// is a king move (and so no legal move), and a standard game castles to the
// same key in both modes.
TEST(Chess960Protocol, MoveListsReachTheirPositions) {
    struct row {
        std::string moves, fen;
    } rows[] = {
        {"fen bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - 0 1 moves g2g3 g7g6 f1g1",
         "bqnbrkrn/pppppp1p/6p1/8/8/6P1/PPPPPP1P/BQNBRRKN b ge - 0 2"},
        {"fen 4k3/8/8/8/8/8/8/R3K2R w HA - 0 1 moves e1a1", "4k3/8/8/8/8/8/8/2KR3R b - - 1 1"},
        // a king's step of two files, no move at all: the list ends there
        {"fen 4k3/8/8/8/8/8/8/R3K2R w HA - 0 1 moves e1g1", "4k3/8/8/8/8/8/8/R3K2R w HA - 0 1"},
        {"fen rk5r/8/8/8/8/8/8/4K3 b ah - 0 1 moves b8a8", "2kr3r/8/8/8/8/8/8/4K3 w - - 1 2"},
    };
    for (const row& r : rows) EXPECT_EQ(key_of(r.moves, true), key_of(r.fen, true)) << r.moves;
    const std::string game = "startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 ";
    EXPECT_EQ(key_of(game + "e1h1", true), key_of(game + "e1g1", false));
    EXPECT_NE(key_of(game + "e1h1", true), key_of(game + "e1h1", false)); // no castling there
}
