// Helpers of the board tests: tables and weights built once, positions from FEN,
// moves from text, data files, and seeded random legal games.
#pragma once

#include "board/board.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "core/options.h"
#include "eval/weights.h"

#include "test_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

// Static tables and a default-weight piece-square table (so that the running
// sums are not trivially zero).
inline void board_test_setup() {
    static bool done = false;
    if (done) return;
    done = true;
    options_reset();
    static_tables_build();
    weights_load();
}

struct BoardTest : ::testing::Test {
    static void SetUpTestSuite() { board_test_setup(); }
};

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* KIWIPETE_FEN =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// board_rec is too large for the stack of every helper; tests keep theirs static.
inline board_rec& fen_board(const char* fen, board_rec& board, bool chess960 = false) {
    board = board_rec{};
    board_from_fen(board, fen, chess960);
    return board;
}

// The move of the text in this position; fails the test when it does not parse.
inline int text_move(const board_rec& board, const char* text) {
    int move = move_from_text(board, text, nullptr);
    EXPECT_NE(move, MOVE_NONE) << text;
    return move;
}

inline std::string text_of(int move) {
    char buffer[MOVE_TEXT_SIZE];
    return move_text(move, buffer, sizeof buffer) ? buffer : "?";
}

inline std::vector<std::string> list_texts(const move_list& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.size; i++) texts.push_back(text_of(list.move[i]));
    return texts;
}

// The squares of a 0-terminated piece or pawn list.
inline std::vector<int> list_of(const int* list) {
    std::vector<int> squares;
    for (; *list; list++) squares.push_back(*list);
    return squares;
}

inline std::set<int> list_set(const move_list& list) {
    return std::set<int>(list.move, list.move + list.size);
}

// Plays blank-separated legal moves; fails the test on one that is not legal.
inline void play(board_rec& board, const std::string& moves) {
    size_t pos = 0;
    while (pos < moves.size()) {
        size_t end = moves.find(' ', pos);
        if (end == std::string::npos) end = moves.size();
        std::string text = moves.substr(pos, end - pos);
        pos = end + 1;
        if (text.empty()) continue;
        int move = text_move(board, text.c_str());
        move_list legal;
        generate_legal(legal, board);
        ASSERT_TRUE(list_set(legal).count(move)) << text;
        undo_rec undo;
        make_move(board, move, undo);
    }
}

// The lines of tests/data/name, without empty lines and # comments.
inline std::vector<std::string> data_lines(const std::string& name) {
    std::ifstream in(test_data_file(name));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

// Start positions of the random games: quiet, tactical, promotion-heavy,
// en-passant and castling-rich; then two played as Chess960 (castling at once
// on both sides, and a double-Chess960 start).
struct game_start {
    const char* fen;
    bool chess960;
};
inline const std::vector<game_start>& game_starts() {
    static const std::vector<game_start> starts = {
        {START_FEN, false},
        {KIWIPETE_FEN, false},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},
        {"rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 3", false},
        {"rk2r3/pppb1ppp/2nqpn2/3p4/3P4/2NQPN2/PPPB1PPP/RK2R3 w KQkq - 0 1", true},
        {"nrbbkrqn/pppppppp/8/8/8/8/PPPPPPPP/RKRNBBQN w KQkq - 0 1", true},
    };
    return starts;
}
