// Positions through the real binaries: malformed FEN and impossible positions
// end the engine with their messages; bad move lists leave it running; the
// developer tool's perft and key output formats, and keys reached by moves.
#include "protocol_support.h"
#include "temp_path.h"
#include "test_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::string bad_fen(size_t pos) {
    return "board_from_fen(): bad FEN (pos=" + std::to_string(pos) + ")\n";
}
const std::string illegal = "board_init_list(): illegal position\n";

} // namespace

TEST(BoardProtocol, MalformedFenAndImpossiblePositionsEndTheEngine) {
    const std::string cut_row = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1";
    const std::string no_clock = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq";
    struct row {
        std::string fen, message;
    } rows[] = {
        {"8/8/8/8/8/8/8/8 w - - 0 1", illegal},                                     // no kings
        {cut_row, bad_fen(cut_row.find(' '))},                                      // h1 left out
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", bad_fen(18)},  // the digit 9
        {"rnbqkbnr/pppppppp/p8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", bad_fen(19)}, // row too long
        {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", bad_fen(17)},
        {"rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", bad_fen(13)},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", bad_fen(44)},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRw KQkq - 0 1", bad_fen(43)},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR wKQkq - 0 1", bad_fen(45)},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w QKkq - 0 1", bad_fen(47)}, // out of order
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KKkq - 0 1", bad_fen(47)}, // repeated
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq- 0 1", bad_fen(50)},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w -- 0 1", bad_fen(47)},
        {no_clock, bad_fen(no_clock.size())}, // ends after castling
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", bad_fen(54)}, // e3, White
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e6 0 1", bad_fen(54)},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq i3 0 1", bad_fen(53)},
        {"", bad_fen(0)},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", bad_fen(43)},
        {"8/8/8/8/8/8/8/4Kk2 w - - 0 1", illegal},   // kings side by side
        {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", illegal}, // Black could take the king
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", illegal}, // pawn on the last rank
        {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", illegal},
        {"4k3/8/8/8/8/PPPPPPPP/P7/4K3 w - - 0 1", illegal},         // nine pawns
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", illegal},                // two kings
        {"4k3/8/8/8/8/NNNNNNNN/NNNNNNNN/QQ2K3 w - - 0 1", illegal}, // seventeen pieces
        {"4k3/8/8/8/PPPPPPPP/NNNNNNNN/8/4K3 w - - 0 1", illegal},   // seventeen men
    };
    for (const row& r : rows) {
        engine_process engine;
        engine.send("position fen " + r.fen);
        EXPECT_EQ(engine.wait_exit(10000), 1) << r.fen;
        EXPECT_EQ(engine.error_text(), r.message) << r.fen;
    }
}

TEST(BoardProtocol, TenWhiteBishopsWarnTwiceAndGoOn) {
    engine_process engine;
    engine.sync();
    engine.send("position fen 4k3/8/8/8/8/8/BBBBBBBB/BB2K3 w - - 0 1");
    std::vector<std::string> lines = engine.sync();
    EXPECT_EQ(lines, (std::vector<std::string>{"illegal position!", "illegal position!"}));
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(10000), 0);
    EXPECT_EQ(engine.error_text(), "");
}

// Lines the position command must survive without harm: bad and illegal moves
// (the list stops there), a list far longer than the key history, a huge clock.
TEST(BoardProtocol, BadMoveListsLeaveTheEngineRunning) {
    std::string shuffle;
    for (int i = 0; i < 3000; i++) shuffle += " g1f3 g8f6 f3g1 f6g8";
    const std::string lines[] = {
        "position startpos moves e2e4 e7e5 xx g1f3",
        "position startpos moves e2e4 e7e5 e2e4",
        "position startpos moves e7e5",
        "position startpos moves e2e5 e7e5",
        "position startpos moves e1g1",
        "position startpos moves a7a8q",
        "position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8 b7b8Q b7b8k",
        "position startpos moves" + shuffle,
        "position fen 4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 1 moves e1e2",
        "position startpos moves e2e4 e7e5",
    };
    engine_process engine;
    engine.sync();
    for (const std::string& line : lines) {
        engine.send(line);
        EXPECT_EQ(engine.sync(), std::vector<std::string>{}) << line.substr(0, 80);
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(10000), 0);
    EXPECT_EQ(engine.error_text(), "");
}

TEST(BoardProtocol, ToolKeysOfPositionsAndMoveLists) {
    tool_result start = run_tool({"key", start_fen});
    EXPECT_EQ(start.status, 0);
    EXPECT_EQ(start.out,
              (std::vector<std::string>{"key 463b96181691fc9c", "pawn_key 37fc40da841e1692",
                                        "material_key 1ea43784af0788ab"}));
    struct row {
        std::string text, fen;
    } rows[] = {
        {"startpos", start_fen},
        {"startpos moves e2e4 d7d5 e4e5 f7f5",
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"},
        {"startpos moves e2e4 d7d5 e4e5 f7f5 e1e2 e8f7",
         "rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4"},
        {"startpos moves a2a4 b7b5 h2h4 b5b4 c2c4",
         "rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3"},
        {"startpos moves a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3",
         "rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4"},
        {"fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1 moves e5d6", "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1"},
        {"startpos moves e2e4 e7e5 e1e3",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
    };
    for (const row& r : rows) {
        tool_result by_moves = run_tool({"key", r.text});
        tool_result by_fen = run_tool({"key", r.fen});
        EXPECT_EQ(by_moves.status, 0) << r.text;
        EXPECT_EQ(by_moves.out, by_fen.out) << r.text;
        ASSERT_EQ(by_moves.out.size(), 3u) << r.text;
    }
    // The published vectors, each by its FEN.
    std::ifstream keys(test_data_file("keys.epd"));
    int count = 0;
    for (std::string line; std::getline(keys, line); count++) {
        size_t cut = line.find(';');
        tool_result key = run_tool({"key", line.substr(0, cut)});
        ASSERT_FALSE(key.out.empty());
        EXPECT_EQ(key.out[0], "key " + line.substr(cut + 1)) << line;
    }
    EXPECT_EQ(count, 9);
    // The silent cases: rights without their king and rook, en passant without a capturer.
    EXPECT_EQ(run_tool({"key", "r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1"}).out,
              run_tool({"key", "r3k2r/8/8/8/8/8/8/R3K3 w Qkq - 0 1"}).out);
    EXPECT_EQ(run_tool({"key", "4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1"}).out,
              run_tool({"key", "4k3/8/8/3p4/8/8/8/4K3 w - - 0 1"}).out);
    tool_result bad = run_tool({"key", "8/8/8/8/8/8/8/8 w - - 0 1"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, illegal);
}

TEST(BoardProtocol, ToolPerft) {
    tool_result divide = run_tool({"perft", start_fen, "2", "--divide"});
    EXPECT_EQ(divide.status, 0);
    ASSERT_EQ(divide.out.size(), 21u);
    EXPECT_EQ(divide.out[0], "b1a3 20");
    EXPECT_EQ(divide.out[13], "e2e4 20");
    EXPECT_EQ(divide.out[19], "h2h4 20");
    EXPECT_EQ(divide.out[20], "nodes 400");
    EXPECT_EQ(divide.err.rfind("time_ms ", 0), 0u) << divide.err;
    EXPECT_NE(divide.err.find(" nps "), std::string::npos);

    tool_result kiwipete = run_tool(
        {"perft", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "3"});
    EXPECT_EQ(kiwipete.out, std::vector<std::string>{"nodes 97862"});
    EXPECT_EQ(run_tool({"perft", start_fen, "0"}).out, std::vector<std::string>{"nodes 1"});
    EXPECT_EQ(run_tool({"perft", start_fen}).status, 2);
}

// Chess960 through the tool: castling listed king-takes-rook, the two FEN forms
// alike, and the castling field's errors at their index.
TEST(BoardProtocol, ToolPerftChess960) {
    const std::string king_g1 = "4k3/8/8/8/8/8/8/R5KR w HA - 0 1";
    tool_result divide = run_tool({"perft", king_g1, "1", "--divide", "--chess960"});
    EXPECT_EQ(divide.status, 0);
    std::set<std::string> lines(divide.out.begin(), divide.out.end());
    EXPECT_TRUE(lines.count("g1h1 1") && lines.count("g1a1 1")) << divide.out.size();
    EXPECT_EQ(divide.out.back(), "nodes 25");
    // Without the flag the same position reads as standard chess: no rights, no castling.
    EXPECT_EQ(run_tool({"perft", "4k3/8/8/8/8/8/8/R5KR w - - 0 1", "1"}).out,
              std::vector<std::string>{"nodes 23"});
    EXPECT_EQ(run_tool({"perft", "4k3/8/8/8/8/8/8/R5KR w KQ - 0 1", "1", "--chess960"}).out,
              std::vector<std::string>{"nodes 25"});

    const std::string placement = "rk2r3/8/8/8/8/8/8/RK2R3 w ";
    struct row {
        std::string castling;
        size_t pos; // of the character at fault, within the field
    } rows[] = {
        {"KE", 1},    // "K" and "E" name one rook
        {"AQ", 1},    // "A" and "Q" likewise
        {"KQkqk", 4}, // a right repeated
        {"KX", 1},    // neither form
        {"K1", 1},    {"K-", 1},
    };
    for (const row& r : rows) {
        std::string fen = placement + r.castling + " - 0 1";
        tool_result bad = run_tool({"perft", fen, "1", "--chess960"});
        EXPECT_EQ(bad.status, 1) << fen;
        EXPECT_EQ(bad.err, bad_fen(placement.size() + r.pos)) << fen;
    }
    // The standard reader keeps its rules: Shredder letters are bad FEN there.
    EXPECT_EQ(run_tool({"perft", placement + "EA - 0 1", "1"}).err, bad_fen(placement.size()));
}

TEST(BoardProtocol, ToolPerftSuite) {
    tool_result suite =
        run_tool({"perft", "--suite", test_data_file("perft.epd"), "--max-nodes", "10000"});
    EXPECT_EQ(suite.status, 0);
    ASSERT_GE(suite.out.size(), 3u);
    EXPECT_EQ(suite.out[0], "position 1 depth 1 expected 20 found 20 ok");
    EXPECT_EQ(suite.out[2], "position 1 depth 3 expected 8902 found 8902 ok");
    EXPECT_EQ(suite.out[3], "position 2 depth 1 expected 48 found 48 ok"); // D4 is over the limit
    EXPECT_EQ(suite.out[suite.out.size() - 2].rfind("nps ", 0), 0u);
    EXPECT_EQ(suite.out.back(), "suite ok");

    const std::string path = temp_path("perft.epd");
    std::ofstream(path, std::ios::binary)
        << start_fen + ";D1 20;D2 401\n\n" + start_fen + ";D1 20\n";
    tool_result failed = run_tool({"perft", "--suite", path});
    remove(path.c_str());
    EXPECT_EQ(failed.status, 1);
    ASSERT_EQ(failed.out.size(), 5u);
    EXPECT_EQ(failed.out[1], "position 1 depth 2 expected 401 found 400 FAILED");
    EXPECT_EQ(failed.out[2], "position 2 depth 1 expected 20 found 20 ok");
    EXPECT_EQ(failed.out[4], "suite FAILED");
}
