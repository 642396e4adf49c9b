// The "position" command on the global board: FEN and start position, move
// lists with every kind of move text, the stop at the first bad move, the keys
// reached, and the bounded key history of very long games.
#include "board/fen.h"

#include "board_support.h"
#include "search/search.h"
#include "shell/uci.h"

#include <algorithm>
#include <cstring>

namespace {

struct PositionTest : BoardTest {};

void run_position(const std::string& line) {
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    position_command(buffer.data());
}

// The global board holds the position of fen (cells, side, rights, en passant, clock, key).
void expect_position(const char* fen, const std::string& line) {
    static board_rec expected;
    fen_board(fen, expected);
    EXPECT_EQ(std::memcmp(global_board.square, expected.square, sizeof expected.square), 0) << line;
    EXPECT_EQ(global_board.turn, expected.turn) << line;
    EXPECT_EQ(global_board.castle_flags, expected.castle_flags) << line;
    EXPECT_EQ(global_board.en_passant_square, expected.en_passant_square) << line;
    EXPECT_EQ(global_board.halfmove_clock, expected.halfmove_clock) << line;
    EXPECT_EQ(global_board.key, expected.key) << line;
    EXPECT_TRUE(board_is_ok(global_board)) << line;
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; i++) out += text;
    return out;
}

} // namespace

TEST_F(PositionTest, MoveLists) {
    const char* after_e4_e5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
    struct row {
        std::string line;
        const char* fen;
    } rows[] = {
        {"position startpos", START_FEN},
        {"position startpos moves e2e4 e7e5", after_e4_e5},
        {"position startpos moves  e2e4   e7e5 ", after_e4_e5},
        {"position fen 4k3/8/8/8/8/8/8/4K3 b - - 7 30", "4k3/8/8/8/8/8/8/4K3 b - - 7 30"},
        {"position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8q",
         "k3Q3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8n a8a7",
         "4N3/k7/8/8/8/8/8/4K3 w - - 1 2"},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8",
         "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2"},
        {"position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6",
         "rnbqkbnr/1pp1pppp/p2P4/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"},
        {"position startpos moves e2e4 e7e5 g1f3 g8f6 f3e5",
         "rnbqkb1r/pppp1ppp/5n2/4N3/4P3/8/PPPP1PPP/RNBQKB1R b KQkq - 0 3"},
        // The first move that does not parse or is not legal ends the list.
        {"position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8Q",
         "k7/4P3/8/8/8/8/8/4K3 w - - 0 1"},
        {"position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8",
         "k7/4P3/8/8/8/8/8/4K3 w - - 0 1"},
        {"position startpos moves e2e4 e7e5 e1e3 g1f3", after_e4_e5},  // not a king move
        {"position startpos moves e2e4 e7e5 e2e4 g1f3", after_e4_e5},  // empty from-square
        {"position startpos moves e2e4 e7e5 e8e7 g1f3", after_e4_e5},  // the other side's man
        {"position startpos moves e2e4 e7e5 e1g1 g1f3", after_e4_e5},  // castling through men
        {"position startpos moves e2e4 e7e5 d1h5x g8f6", after_e4_e5}, // trailing letter
        {"position startpos moves e2e4 e7e5 e2 g1f3", after_e4_e5},
        {"position startpos moves e2e4 e7e5 e4e5 g1f3", after_e4_e5}, // pawn onto a man
        {"position fen 4k3/8/8/8/8/8/8/R3K3 w - - 0 1 moves e1c1",
         "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"},
        {"position fen 4k3/8/8/8/8/8/8/4K2r w - - 0 1 moves e1f2 h1h2 e1e2",
         "4k3/8/8/8/8/8/5K1r/8 w - - 2 2"},     // the king left e1
        {"position startpos moves", START_FEN}, // no blank: no move list
    };
    for (const row& r : rows) {
        run_position(r.line);
        expect_position(r.fen, r.line);
    }
}

// The published key vectors, reached by playing the moves from the start.
TEST_F(PositionTest, KeysReachedByMoves) {
    std::vector<std::string> lines = data_lines("keys.epd");
    ASSERT_EQ(lines.size(), 9u);
    const char* moves[] = {
        "",
        "e2e4",
        "e2e4 d7d5",
        "e2e4 d7d5 e4e5",
        "e2e4 d7d5 e4e5 f7f5", // en passant possible: the file key enters
        "e2e4 d7d5 e4e5 f7f5 e1e2",
        "e2e4 d7d5 e4e5 f7f5 e1e2 e8f7",
        "a2a4 b7b5 h2h4 b5b4 c2c4", // en passant possible on c3
        "a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3",
    };
    for (size_t i = 0; i < lines.size(); i++) {
        uint64_t expected = std::stoull(lines[i].substr(lines[i].find(';') + 1), nullptr, 16);
        run_position(std::string("position startpos moves ") + moves[i]);
        EXPECT_EQ(global_board.key, expected) << moves[i];
        int plies =
            *moves[i] ? static_cast<int>(std::count(moves[i], moves[i] + strlen(moves[i]), ' ')) + 1
                      : 0;
        EXPECT_EQ(global_board.history_size, plies) << moves[i];
    }
}

// A game far longer than the key history: the history is trimmed, the board
// stays whole, repetitions are still found, and a search's worth of plies fits
// on top of it.
TEST_F(PositionTest, LongGamesKeepTheHistoryBounded) {
    const std::string white_first = " g1f3 g8f6 f3g1 f6g8", black_first = " g8f6 g1f3 f6g8 f3g1";
    std::string line = "position startpos moves e2e4 e7e5" + repeat(white_first, 1000) + " d2d4";
    run_position(line + black_first.substr(0, 15));
    EXPECT_LE(global_board.history_size, HISTORY_TRIM_AT);
    EXPECT_EQ(global_board.halfmove_clock, 3);
    EXPECT_FALSE(is_rule_draw(global_board));
    run_position(line + black_first);
    expect_position("rnbqkbnr/pppp1ppp/8/4p3/3PP3/8/PPP2PPP/RNBQKBNR b KQkq - 4 5", line);
    EXPECT_TRUE(is_rule_draw(global_board)); // the repetition is found across the trims

    line = "position startpos moves" + repeat(white_first, 2250); // 9000 plies
    ASSERT_LT(line.size(), static_cast<size_t>(LINE_BUFFER_SIZE));
    run_position(line);
    EXPECT_EQ(global_board.halfmove_clock, 9000);
    EXPECT_LE(global_board.history_size, HISTORY_TRIM_AT);
    EXPECT_GE(global_board.history_size, HISTORY_KEEP);
    EXPECT_TRUE(is_rule_draw(global_board)); // clock far above 100
    uint64_t key = global_board.key;
    int size = global_board.history_size;
    static undo_rec undo[MAX_PLY];
    for (int ply = 0; ply < MAX_PLY; ply++) make_null_move(global_board, undo[ply]);
    EXPECT_LE(global_board.history_size, KEY_HISTORY_SIZE);
    for (int ply = MAX_PLY - 1; ply >= 0; ply--) unmake_null_move(global_board, undo[ply]);
    EXPECT_EQ(global_board.key, key);
    EXPECT_EQ(global_board.history_size, size);
    EXPECT_EQ(global_board.halfmove_clock, 9000);
    EXPECT_TRUE(board_is_ok(global_board));
}

TEST_F(PositionTest, HugeFenClock) {
    run_position("position fen 4k3/8/8/8/8/8/8/4K3 w - - 2000000000000 1 moves e1e2 e8e7");
    EXPECT_EQ(global_board.halfmove_clock, FEN_CLOCK_LIMIT + 2);
    EXPECT_EQ(global_board.history_size, FEN_CLOCK_LIMIT + 2);
    EXPECT_TRUE(is_rule_draw(global_board));
}
