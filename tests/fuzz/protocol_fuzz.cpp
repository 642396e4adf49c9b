// Protocol fuzzer: drives the real engine binary over pipes with generated UCI
// sessions for a fixed time, and fails on anything a well-behaved engine must
// never do with bad input: a sanitizer report or a crash, a hang (no "readyok"
// within a few seconds, no exit after end of input), an exit status other than 0,
// or status 1 with anything but one of the engine's own fatal messages, and
// output lines the protocol does not have.
//
// The generator knows the commands: valid and broken "uci"/"isready", every
// option with wrong types and odd blanks, legal, random and broken FENs with
// random and broken move lists, "go" with every keyword and wrong or missing
// values, "stop"/"ponderhit" at random moments, random bytes, over-long lines
// and end of input at random points. Sessions depend only on the seed, not on
// the engine's answers; a failing one is saved and can be run again (--replay).
//
//   ostra_protocol_fuzz --binary build-san/ostra --seconds 600 --jobs 2
#include "engine_process.h"
#include "fen_writer.h"
#include "fuzz_support.h"

#include "board/fen.h"
#include "board/move.h"
#include "board/movegen.h"
#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// ---- configuration ----

struct fuzz_config {
    std::string binary = OSTRA_BINARY;
    double seconds = 30.0;
    int jobs = 2;
    uint64_t seed = 0; // 0: from the clock
    std::string findings = "fuzz-findings";
    std::string replay;
    int ready_timeout_ms = 5000; // "a few seconds" for readyok and for the exit
    bool verbose = false;
};

constexpr int LINE_LIMIT = 65535; // longest command line the engine reads as one
constexpr int SEND_LIMIT = 4095;  // longest protocol line the engine writes
constexpr int WRITE_TIMEOUT_MS = 5000;

// ---- random choices ----

struct chooser {
    std::mt19937_64 engine;
    explicit chooser(uint64_t seed) : engine(seed) {}
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(engine() % static_cast<uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T> const T& pick(const std::vector<T>& items) {
        return items[below(static_cast<int>(items.size()))];
    }
};

// ---- positions ----

const std::vector<std::string> pool_fens = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/P6k/8/8/8/8/6Kp/8 w - - 99 80",
    "4k3/8/8/8/8/8/8/4K2Q w - - 0 1",   // bitbase material
    "8/8/4k3/8/8/3QK3/8/6r1 w - - 0 1", // four men: the Syzygy test tables
    "8/8/8/4k3/8/8/3PK3/8 w - - 0 1",
    "8/8/8/8/8/5k2/5p2/5K2 w - - 0 1",            // stalemate: no legal move at the root
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",             // stalemate, Black
    "6k1/5ppp/8/8/8/8/8/R5K1 b - - 0 1",          // Black is not mated yet: one reply
    "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1",          // checkmate
    "4k3/4r3/8/8/8/8/3PPP2/4K3 w - - 0 1",        // in check
    "1k6/1p6/8/8/8/8/8/BBBBBBKB w - - 0 1",       // many bishops
    "BBBBBBBB/BBBBBBBB/8/8/8/8/8/k1K5 w - - 0 1", // sixteen bishops: the warning line
    "8/8/8/8/8/8/8/k1K5 w - - 4095 1",
    "8/8/8/8/8/8/8/k1K5 b - - 999999999999 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    // Chess960, in both FEN forms (bad FEN in standard chess where Shredder letters stand)
    "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1",
    "rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1",
    "4k3/8/8/8/8/8/8/qRK5 w B - 0 1",
};

const char fen_alphabet[] = "pnbrqkPNBRQK0123456789/ -wbKQkqabcdefghABCDEFGH";

thread_local board_rec scratch; // too large for a thread's stack frames

// True when the engine accepts fen; the board then holds it.
bool fen_accepted(board_rec& board, const std::string& fen) {
    try {
        board_from_fen(board, fen.c_str());
        return true;
    } catch (const fuzz_fatal&) {
        return false;
    }
}

std::string move_string(int move) {
    char text[MOVE_TEXT_SIZE];
    move_text(move, text, sizeof text);
    return text;
}

// Plays up to count random legal moves on board and returns their texts.
std::vector<std::string> random_game(chooser& c, board_rec& board, int count) {
    std::vector<std::string> moves;
    move_list legal;
    for (int i = 0; i < count; i++) {
        generate_legal(legal, board);
        if (legal.size == 0) break;
        int move = legal.move[c.below(legal.size)];
        moves.push_back(move_string(move));
        undo_rec undo;
        make_move(board, move, undo);
        board_trim_history(board);
    }
    return moves;
}

std::string mutate_fen(chooser& c, std::string fen) {
    int edits = c.between(1, 3);
    for (int i = 0; i < edits; i++) {
        int at = c.below(static_cast<int>(fen.size()) + 1);
        char letter = fen_alphabet[c.below(sizeof fen_alphabet - 1)];
        switch (c.below(8)) {
        case 0:
            if (at < static_cast<int>(fen.size())) fen[at] = letter;
            break;
        case 1:
            fen.insert(fen.begin() + at, letter);
            break;
        case 2:
            if (at < static_cast<int>(fen.size())) fen.erase(fen.begin() + at);
            break;
        case 3:
            fen.resize(at);
            break; // a field cut short
        case 4:
            fen.insert(at, std::string(c.between(1, 300), letter));
            break; // over-long field
        case 5:
            fen += " " + std::string(c.between(1, 25), '9');
            break;
        case 6:
            fen.insert(at, " ");
            break;
        default:
            fen = fen.substr(0, at) + fen.substr(0, c.below(static_cast<int>(fen.size()) + 1));
            break;
        }
    }
    return fen;
}

const std::vector<std::string> bad_moves = {
    "e2e5", "e2",       "e2e",  "e9e4",  "i2i4",   "E2E4",  "e7e8Q", "e7e8k",
    "e7e8", "a7a8n",    "0000", "null",  "e2e4e5", "e1g1",  "e8c8",  "e1c1",
    "-",    "\x01\x02", "a1a1", "h8h1q", "e2e4x",  "g1f3g",
};

// A move list: mostly legal from fen (when it is accepted), with broken pieces
// spliced in, odd blanks, and now and then a very long shuffle.
std::string move_list_text(chooser& c, board_rec& board, const std::string& fen, bool legal_start) {
    std::vector<std::string> moves;
    if (legal_start) {
        int length = c.chance(10) ? c.between(300, 4000) : c.between(0, 120);
        moves = random_game(c, board, length);
    } else {
        int length = c.between(1, 10);
        for (int i = 0; i < length; i++) moves.push_back(c.pick(bad_moves));
    }
    if (c.chance(8) && fen.rfind(pool_fens[0], 0) == 0) {
        // knights out and back: a repetition cycle as long as the line allows
        const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
        int length = c.between(100, 12000);
        moves.clear();
        for (int i = 0; i < length; i++) moves.push_back(cycle[i % 4]);
    }
    if (c.chance(20) && !moves.empty()) {
        int at = c.below(static_cast<int>(moves.size()));
        moves.insert(moves.begin() + at, c.pick(bad_moves));
    }
    std::string text;
    for (const std::string& m : moves) {
        if (!text.empty()) text += c.chance(3) ? std::string(c.between(2, 5), ' ') : " ";
        text += m;
    }
    if (c.chance(5)) text += "\t";
    return text;
}

std::string position_command(chooser& c) {
    board_rec& board = scratch;
    std::string fen;
    bool legal = true;
    switch (c.below(10)) {
    case 0:
    case 1:
        fen = pool_fens[0];
        break;
    case 2:
    case 3: {
        std::string start = c.pick(pool_fens);
        if (!fen_accepted(board, start)) {
            fen = start;
            legal = false;
            break;
        }
        random_game(c, board, c.between(1, 60));
        fen = board_fen(board);
        break;
    }
    case 4:
        fen = mutate_fen(c, c.pick(pool_fens));
        break;
    default:
        fen = c.pick(pool_fens);
        break;
    }
    if (legal && !fen_accepted(board, fen)) legal = false;
    // Bad FENs end the process on purpose; keep them rare so sessions go deep.
    if (!legal && c.chance(60)) {
        fen = pool_fens[0];
        legal = fen_accepted(board, fen);
    }
    std::string line;
    switch (c.below(12)) {
    case 0:
        line = "position startpos";
        fen = pool_fens[0];
        legal = fen_accepted(board, fen);
        break;
    case 1:
        line = "position  fen " + fen;
        break;
    case 2:
        line = "position fen" + std::string(c.below(2) ? "" : " ");
        return line;
    case 3:
        line = "position moves e2e4 e7e5";
        return line;
    default:
        line = (fen == pool_fens[0] && c.chance(50) ? "position startpos" : "position fen " + fen);
        break;
    }
    if (c.chance(75)) {
        line += c.chance(5) ? " moves" : " moves ";
        line += move_list_text(c, board, fen, legal);
    }
    if (c.chance(3)) line += " fen " + c.pick(pool_fens);
    return line;
}

// ---- options ----

enum option_kind { SPIN, CHECK, COMBO, STRING_PATH, BOOK_PATH, HASH, THREADS, CACHE, BUTTON };

struct option_desc {
    const char* name;
    option_kind kind;
    int low, high;
};

const std::vector<option_desc> options = {
    {"Hash", HASH, 4, 65536},
    {"Search Time", SPIN, 0, 3600},
    {"Search Depth", SPIN, 0, 20},
    {"Ponder", CHECK, 0, 0},
    {"OwnBook", CHECK, 0, 0},
    {"BookFile", BOOK_PATH, 0, 0},
    {"Bitbases Path", STRING_PATH, 0, 0},
    {"Bitbases Cache Size", CACHE, 16, 1024},
    {"MultiPV", SPIN, 1, 10},
    {"NullMove Pruning", COMBO, 0, 0},
    {"NullMove Reduction", SPIN, 1, 4},
    {"Verification Search", COMBO, 0, 0},
    {"Verification Reduction", SPIN, 1, 6},
    {"History Pruning", CHECK, 0, 0},
    {"History Threshold", SPIN, 0, 100},
    {"Futility Pruning", CHECK, 0, 0},
    {"Futility Margin", SPIN, 0, 500},
    {"Extended Futility Margin", SPIN, 0, 900},
    {"Delta Pruning", CHECK, 0, 0},
    {"Delta Margin", SPIN, 0, 500},
    {"Quiescence Check Plies", SPIN, 0, 2},
    {"Material", SPIN, 0, 400},
    {"Piece Activity", SPIN, 0, 400},
    {"Piece Square Activity", SPIN, 0, 400},
    {"King Safety", SPIN, 0, 400},
    {"Pawn Structure", SPIN, 0, 400},
    {"Passed Pawns", SPIN, 0, 400},
    {"Ostra Lazy Eval", CHECK, 0, 0},
    {"Ostra Lazy Eval Margin", SPIN, 0, 900},
    {"Ostra Exchange Bonus", SPIN, 0, 100},
    {"Ostra King Safety", CHECK, 0, 0},
    {"Ostra King Safety Margin", SPIN, 500, 3000},
    {"Ostra Extended History Pruning", CHECK, 0, 0},
    {"Ostra History Threshold", SPIN, 0, 100},
    {"Number of Threads", THREADS, 1, 16},
    {"UCI_Chess960", CHECK, 0, 0},
    {"SyzygyProbeDepth", SPIN, 1, 100},
    {"SyzygyProbeLimit", SPIN, 0, 5},
    {"Syzygy50MoveRule", CHECK, 0, 0},
    {"Threads", THREADS, 1, 16},
    {"Move Overhead", SPIN, 0, 5000},
    {"Clear Hash", BUTTON, 0, 0},
};

const std::vector<std::string> wild_numbers = {
    "0",
    "-1",
    "-7",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "99999999999999999999",
    "-99999999999999999999",
    "+7",
    " 12",
    "12abc",
    "abc",
    "",
    "0x1F",
    "1e3",
    "3.5",
    "  ",
    "9223372036854775807",
    "18446744073709551616",
};

std::vector<std::string> book_paths; // files made at start-up, plus odd names
std::vector<std::string> bitbase_paths;
std::string bitbase_dir = "c:/egbb/"; // the real library and tables where the build has them
std::string syzygy_dir = "c:/egbb/";  // the Syzygy library and the test tables

std::string number_text(chooser& c, int low, int high) {
    if (c.chance(70)) return std::to_string(c.between(low, high));
    return c.pick(wild_numbers);
}

std::string option_value(chooser& c, const option_desc& o) {
    switch (o.kind) {
    case SPIN:
        return number_text(c, o.low - 2, o.high + 2);
    // A huge "Hash" is honoured up to half the machine's memory: right for a
    // player, too heavy for a fuzzer sharing the machine, so it stays small here.
    case HASH:
        return c.chance(80)
                   ? std::to_string(c.between(-3, 64))
                   : c.pick(std::vector<std::string>{"abc", "", "-2147483648", "+8", " 4", "3"});
    // Up to sixteen threads; more are clamped by the engine.
    case THREADS:
        return c.chance(85) ? std::to_string(c.chance(80) ? c.between(1, 4) : c.between(5, 16))
                            : c.pick(wild_numbers);
    case CACHE:
        return c.chance(70) ? std::to_string(c.between(16, 32))
                            : c.pick(std::vector<std::string>{"0", "-5", "abc", "", "15", "1"});
    case CHECK:
        return c.pick(std::vector<std::string>{"true", "false", "TRUE", "False", "yes", "no", "1",
                                               "0", "on", "", " true", "true ", "tru"});
    case COMBO:
        return c.pick(std::vector<std::string>{"Always", "Fail High", "Never", "Endgame", "always",
                                               "", "Fail  High", "Sometimes"});
    case STRING_PATH:
        return c.pick(bitbase_paths);
    case BOOK_PATH:
        return c.pick(book_paths);
    case BUTTON: // pressed with no value; some interfaces send one anyway
        return c.pick(std::vector<std::string>{"true", "false", ""});
    }
    return "";
}

std::string odd_case(chooser& c, std::string name) {
    for (char& ch : name)
        if (c.chance(30))
            ch = static_cast<char>(islower(static_cast<unsigned char>(ch)) ? toupper(ch)
                                                                           : tolower(ch));
    return name;
}

std::string setoption_command(chooser& c) {
    const option_desc& o = c.pick(options);
    std::string name = o.name;
    std::string value = option_value(c, o);
    if (c.chance(10)) name = odd_case(c, name);
    switch (c.below(30)) {
    case 0:
        return "setoption name " + name; // no value
    case 1:
        return "setoption value " + value + " name " + name; // wrong order
    case 2:
        return "setoption name " + name + " value"; // value without its blank
    case 3:
        return "setoption name " + name + "  value " + value; // blank before value
    case 4:
        return "setoption name  " + name + " value " + value; // blank before the name
    case 5:
        return "setoption name Unknown Option value " + value;
    case 6:
        return "setoption name value " + value; // empty name
    case 7:
        return "setoption namevalue " + value;
    case 8:
        return "setoption name " + name + " value " + value + " value " + value;
    case 9:
        return "setoption  name " + name + "\tvalue " + value;
    case 10:
        return "setoption name " + name + " value " + std::string(c.between(100, 5000), 'v');
    default:
        return "setoption name " + name + " value " + value;
    }
}

// ---- go ----

std::string go_command(chooser& c) {
    // mostly searches that end by themselves within a fraction of a second
    std::string line = "go";
    const std::vector<std::string> keywords = {"binc",   "btime",       "depth",    "infinite",
                                               "mate",   "movestogo",   "movetime", "nodes",
                                               "ponder", "searchmoves", "winc",     "wtime"};
    switch (c.below(8)) {
    case 0:
        line += " movetime " + std::to_string(c.between(1, 300));
        break;
    case 1:
        line += " depth " + std::to_string(c.between(0, 6));
        break;
    case 2:
        line += " wtime " + std::to_string(c.between(0, 3000)) + " btime " +
                std::to_string(c.between(0, 3000)) + " winc " + std::to_string(c.between(0, 100)) +
                " binc " + std::to_string(c.between(0, 100));
        if (c.chance(30)) line += " movestogo " + std::to_string(c.between(-1, 40));
        break;
    case 3:
        line += " infinite";
        break;
    case 4:
        line += " ponder wtime " + std::to_string(c.between(0, 2000)) + " btime " +
                std::to_string(c.between(0, 2000));
        break;
    case 5:
        line += " mate " + std::to_string(c.between(-1, 3));
        break;
    case 6:
        line += c.chance(50)
                    ? " searchmoves e2e4 d2d4 movetime " + std::to_string(c.between(1, 200))
                    // move counts run before the next command is read: small depths
                    : " perft " + std::to_string(c.chance(90) ? c.between(-1, 2) : 3);
        break;
    default: {
        int count = c.between(0, 6);
        for (int i = 0; i < count; i++) {
            line += c.chance(5) ? "  " : " ";
            line += c.chance(5)
                        ? c.pick(std::vector<std::string>{"Depth", "foo", "e2e4", "-", "wtime1000"})
                        : c.pick(keywords);
            if (c.chance(80)) line += " " + number_text(c, -10, 2000);
        }
        line += " movetime " + std::to_string(c.between(1, 200));
        break;
    }
    }
    // a keyword that needs a value at the very end ends the process: rare
    if (c.chance(3))
        line +=
            " " + c.pick(std::vector<std::string>{"depth", "wtime", "btime", "movetime", "mate",
                                                  "nodes", "winc", "binc", "movestogo", "perft"});
    else if (c.chance(10))
        line += " nodes " + c.pick(wild_numbers);
    if (c.chance(2)) line = "go"; // bare: ignored
    if (c.chance(2)) line = "go\tdepth 2";
    return line;
}

// ---- sessions ----

struct step {
    std::string bytes; // sent as they are
    int pause_ms = 0;  // output is read for this long afterwards
    bool sync = false; // then "isready" must be answered
};

// How input ends; the abrupt kinds skip the last "isready", so the end can
// come in the middle of a search or of a line.
enum ending_kind { END_QUIT, END_CLOSE, END_CLOSE_MIDLINE, END_ABRUPT_QUIT, END_ABRUPT_CLOSE };

struct session {
    std::vector<step> steps;
    ending_kind ending = END_QUIT;
};

std::string random_bytes(chooser& c, int length) {
    std::string bytes;
    for (int i = 0; i < length; i++) {
        char b = static_cast<char>(c.below(256));
        if (b == '\n') b = ' ';
        bytes += b;
    }
    return bytes;
}

std::string long_line(chooser& c) {
    switch (c.below(4)) {
    case 0:
        return std::string(LINE_LIMIT, 'x') + "isready"; // the tail arrives as its own line
    case 1:
        return std::string(LINE_LIMIT - 1, ' ') + "\r";
    case 2: {
        std::string line = "position startpos moves";
        while (static_cast<int>(line.size()) < LINE_LIMIT + 100) line += " g1f3 g8f6 f3g1 f6g8";
        return line;
    }
    default:
        return random_bytes(c, c.between(LINE_LIMIT - 10, 3 * LINE_LIMIT));
    }
}

std::string command(chooser& c) {
    int roll = c.below(100);
    if (roll < 22) return go_command(c);
    if (roll < 40) return position_command(c);
    if (roll < 58) return setoption_command(c);
    if (roll < 66)
        return c.chance(80) ? "stop" : c.pick(std::vector<std::string>{"stop ", "STOP", " stop"});
    if (roll < 73)
        return c.chance(80) ? "ponderhit"
                            : c.pick(std::vector<std::string>{"ponderhit ", "ponder hit"});
    if (roll < 79)
        return c.chance(70) ? "isready"
                            : c.pick(std::vector<std::string>{"isready ", "ISREADY", "is ready",
                                                              "isready\r"});
    if (roll < 83)
        return c.chance(70) ? "uci" : c.pick(std::vector<std::string>{"UCI", "uci ", "uc", "ucii"});
    if (roll < 86) return c.chance(70) ? "ucinewgame" : "ucinewgame now";
    if (roll < 88)
        return c.pick(std::vector<std::string>{"debug on", "debug off", "debug", "debug "});
    if (roll < 89) return c.pick(std::vector<std::string>{"d", "eval", "d ", "D", "evaluate"});
    if (roll < 90) return "";
    if (roll < 96) return random_bytes(c, c.between(0, 200));
    if (roll < 98) return long_line(c);
    return c.pick(std::vector<std::string>{"quit ", "QUIT", "quit now", "  ", "\r", "\t"});
}

// Settings that a random setoption reaches too seldom for their searches to be
// explored: a real book, the bitbases, several threads, several lines.
std::vector<std::string> preamble(chooser& c) {
    std::vector<std::string> lines;
    if (c.chance(40)) lines.push_back("setoption name BookFile value " + book_paths[0]);
    if (c.chance(30))
        lines.push_back("setoption name Bitbases Path value " +
                        (c.chance(50) ? bitbase_dir : syzygy_dir));
    if (c.chance(40))
        lines.push_back(std::string("setoption name ") +
                        (c.chance(50) ? "Threads" : "Number of Threads") + " value " +
                        std::to_string(c.chance(90) ? c.between(1, 8) : c.between(17, 24)));
    if (c.chance(20))
        lines.push_back("setoption name MultiPV value " +
                        std::to_string(c.chance(70) ? c.between(2, 10) : c.between(11, 300)));
    if (c.chance(20)) lines.push_back("setoption name Ponder value true");
    if (c.chance(50)) lines.push_back(c.chance(50) ? "uci" : "isready");
    return lines;
}

session make_session(chooser& c) {
    session s;
    for (const std::string& line : preamble(c)) s.steps.push_back({line + "\n", 0, false});
    int count = c.between(2, 40);
    for (int i = 0; i < count; i++) {
        step st;
        st.bytes = command(c) + "\n";
        if (c.chance(15)) st.bytes += command(c) + "\n"; // two at once: both at the same poll
        st.pause_ms = c.chance(50) ? 0 : c.between(0, c.chance(80) ? 60 : 400);
        if (c.chance(4)) st.pause_ms = c.between(500, 2000); // lets a search get deep
        st.sync = c.chance(15);
        s.steps.push_back(st);
    }
    const ending_kind endings[] = {
        END_QUIT,  END_QUIT,          END_QUIT,        END_CLOSE,        END_CLOSE,
        END_CLOSE, END_CLOSE_MIDLINE, END_ABRUPT_QUIT, END_ABRUPT_CLOSE, END_ABRUPT_CLOSE};
    s.ending = endings[c.below(10)];
    return s;
}

// Saved sessions: "step PAUSE SYNC LENGTH\n" then the bytes, then "end KIND\n".
void save_session(const session& s, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    for (const step& st : s.steps)
        out << "step " << st.pause_ms << ' ' << (st.sync ? 1 : 0) << ' ' << st.bytes.size() << '\n'
            << st.bytes;
    out << "end " << static_cast<int>(s.ending) << '\n';
}

bool load_session(const std::string& path, session& s) {
    std::ifstream in(path, std::ios::binary);
    std::string word;
    while (in >> word) {
        if (word == "end") {
            int kind = 0;
            in >> kind;
            s.ending = static_cast<ending_kind>(kind);
            return true;
        }
        step st;
        int sync = 0;
        size_t length = 0;
        in >> st.pause_ms >> sync >> length;
        in.get();
        st.sync = sync != 0;
        st.bytes.resize(length);
        in.read(st.bytes.data(), static_cast<std::streamsize>(length));
        s.steps.push_back(st);
    }
    return false;
}

// ---- judging the engine ----

const char* const fatal_prefixes[] = {
    "board_from_fen(): bad FEN (pos=",
    "board_init_list(): illegal position\n",
    "parse_go(): missing argument\n",
    "my_file_read_line(): fgets(): ",
    "my_malloc(): malloc(): ",
    "book_open(): ",
    "book_close(): ",
    "read_integer(): ",
    "read_entry(): ",
};

bool expected_fatal(const std::string& text) {
    // exactly one line, and one of ours
    if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1) return false;
    for (const char* prefix : fatal_prefixes)
        if (text.rfind(prefix, 0) == 0) return true;
    return false;
}

bool move_word(const std::string& w) {
    if (w == "0000" || w == "null") return true;
    if (w.size() != 4 && w.size() != 5) return false;
    if (w[0] < 'a' || w[0] > 'h' || w[2] < 'a' || w[2] > 'h') return false;
    if (w[1] < '1' || w[1] > '8' || w[3] < '1' || w[3] > '8') return false;
    return w.size() == 4 || strchr("nbrq", w[4]) != nullptr;
}

// A line of "go perft": "e2e4: 20".
bool perft_line(const std::string& line) {
    size_t colon = line.find(": ");
    if (colon == std::string::npos || !move_word(line.substr(0, colon))) return false;
    std::string count = line.substr(colon + 2);
    return !count.empty() && count.find_first_not_of("0123456789") == std::string::npos;
}

// Empty when the line is one the engine may write; otherwise why not.
std::string judge_line(const std::string& line, int index) {
    if (static_cast<int>(line.size()) > SEND_LIMIT)
        return "output line longer than " + std::to_string(SEND_LIMIT);
    if (index < 3) return ""; // the banner
    // "fake egbb ": the stand-in bitbase libraries of the tests say what they were asked
    // "d": the diagram, its FEN, key and checkers; "eval": the trace
    const char* allowed[] = {"id name ",
                             "id author ",
                             "option name ",
                             "info ",
                             "EgbbProbe not Loaded!",
                             "illegal position!",
                             "fake egbb ",
                             "   +---+",
                             " 1 | ",
                             " 2 | ",
                             " 3 | ",
                             " 4 | ",
                             " 5 | ",
                             " 6 | ",
                             " 7 | ",
                             " 8 | ",
                             "     a   b",
                             "Fen: ",
                             "Key: ",
                             "Checkers:",
                             "material kind ",
                             "pawns opening ",
                             "term ",
                             "scale ",
                             "eval "};
    if (line == "uciok" || line == "readyok") return "";
    // the counts of "go perft", an empty line, then their total
    if (line.empty() || perft_line(line) || line.rfind("Nodes searched: ", 0) == 0) return "";
    for (const char* prefix : allowed)
        if (line.rfind(prefix, 0) == 0) return "";
    if (line.rfind("bestmove ", 0) == 0) {
        std::vector<std::string> w = split_words(line);
        bool ok = (w.size() == 2 && move_word(w[1])) ||
                  (w.size() == 4 && move_word(w[1]) && w[2] == "ponder" && move_word(w[3]));
        return ok ? "" : "malformed bestmove line";
    }
    return "unexpected output line";
}

struct run_result {
    bool ok = true;
    std::string why;
    long long lines_sent = 0;
    long long bestmoves = 0;
    bool fatal_exit = false; // ended by one of the engine's own fatal messages
};

struct session_runner {
    const fuzz_config& config;
    engine_process engine;
    int lines_seen = 0;
    std::vector<std::string> last_lines; // the tail of the output, for the report
    run_result result;

    session_runner(const fuzz_config& cfg) : config(cfg), engine(cfg.binary) {}

    void fail(const std::string& why) {
        if (!result.ok) return;
        result.ok = false;
        result.why = why;
    }

    // A hung engine: where it hangs (the sanitizer prints the stack on SIGABRT)
    // and what it said last.
    void fail_hung(const std::string& why) {
        kill(engine.pid, SIGABRT);
        engine.wait_exit(3000);
        std::string text = why + "\n  last output lines:\n";
        for (const std::string& line : last_lines) text += "    " + line + "\n";
        fail(text + "  standard error:\n" + engine.error_text().substr(0, 6000));
    }

    // Reads output for ms; true when a "readyok" came (when wanted).
    bool drain(int ms, bool until_ready) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            std::optional<std::string> line =
                engine.read_line(static_cast<int>(std::max<long long>(left, 0)));
            if (!line) return false;
            std::string verdict = judge_line(*line, lines_seen++);
            if (!verdict.empty()) fail(verdict + ": " + line->substr(0, 200));
            if (line->rfind("bestmove ", 0) == 0) result.bestmoves++;
            last_lines.push_back(line->substr(0, 200));
            if (last_lines.size() > 12) last_lines.erase(last_lines.begin());
            if (until_ready && *line == "readyok") return true;
        }
    }

    // The process has ended (or must end now): its status and messages decide.
    void judge_exit(bool must_have_ended) {
        int status = engine.wait_exit(must_have_ended ? config.ready_timeout_ms : 200);
        if (status < 0) {
            if (must_have_ended)
                fail_hung("no exit within " + std::to_string(config.ready_timeout_ms) +
                          " ms after end of input");
            return;
        }
        drain(0, false);
        const std::string& err = engine.error_text();
        if (err.find("Sanitizer") != std::string::npos ||
            err.find("runtime error") != std::string::npos)
            fail("sanitizer report:\n" + err.substr(0, 4000));
        else if (status == 0 && !err.empty())
            fail("status 0 with messages:\n" + err.substr(0, 2000));
        else if (status == 1 && !expected_fatal(err))
            fail("status 1 with a foreign message:\n" + err.substr(0, 2000));
        else if (status == 1)
            result.fatal_exit = true;
        else if (status != 0 && status != 1)
            fail("exit status " + std::to_string(status) + "\n" + err.substr(0, 2000));
    }

    // False when the engine has ended (after judging how).
    bool check_ready() {
        engine.send_reading("isready\n", WRITE_TIMEOUT_MS);
        if (drain(config.ready_timeout_ms, true)) return true;
        if (engine.wait_exit(500) >= 0) {
            judge_exit(true);
            return false;
        }
        fail_hung("no readyok within " + std::to_string(config.ready_timeout_ms) + " ms");
        return false;
    }

    void run(const session& s) {
        for (const step& st : s.steps) {
            result.lines_sent += std::count(st.bytes.begin(), st.bytes.end(), '\n');
            if (!engine.send_reading(st.bytes, WRITE_TIMEOUT_MS)) {
                fail("the engine took no input for " + std::to_string(WRITE_TIMEOUT_MS) + " ms");
                return;
            }
            drain(st.pause_ms, false);
            if (!result.ok) return;
            if (st.sync && !check_ready()) return;
            if (!result.ok) return;
        }
        bool abrupt = s.ending == END_ABRUPT_QUIT || s.ending == END_ABRUPT_CLOSE;
        if (!abrupt && (!check_ready() || !result.ok)) return;
        if (s.ending == END_QUIT || s.ending == END_ABRUPT_QUIT)
            engine.send_reading("quit\n", WRITE_TIMEOUT_MS);
        if (s.ending == END_CLOSE_MIDLINE) engine.send_reading("go depth", WRITE_TIMEOUT_MS);
        engine.close_input();
        judge_exit(true);
    }
};

// ---- set-up of the files the options point at ----

constexpr char FILES_PATTERN[] = "/tmp/ostra-fuzz-XXXXXX";
constexpr size_t FILES_PREFIX = sizeof FILES_PATTERN - 1 - 6;

// A saved session names the files of the run that saved it; the same seed
// makes the same files, so point it at this run's.
void map_files(session& s, const std::string& dir) {
    std::string prefix(FILES_PATTERN, FILES_PREFIX);
    for (step& st : s.steps)
        for (size_t at = st.bytes.find(prefix); at != std::string::npos;
             at = st.bytes.find(prefix, at + 1))
            if (at + dir.size() <= st.bytes.size()) st.bytes.replace(at, dir.size(), dir);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void put_big_endian(std::string& out, uint64_t value, int size) {
    for (int i = size - 1; i >= 0; i--) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Book records for the positions of a few random games (legal moves, and a
// few that are not), sorted by key.
std::string make_book(chooser& c, bool sorted) {
    struct entry {
        uint64_t key;
        int move;
        int weight;
    };
    std::vector<entry> entries;
    board_rec& board = scratch;
    for (int game = 0; game < 20; game++) {
        fen_accepted(board, pool_fens[0]);
        move_list legal;
        for (int ply = 0; ply < 8; ply++) {
            generate_legal(legal, board);
            if (legal.size == 0) break;
            int move = legal.move[c.below(legal.size)];
            int stored = c.chance(5) ? c.below(1 << 16) : (move & 0xFFF);
            entries.push_back({board.key, stored, c.chance(5) ? 0 : c.between(1, 65535)});
            undo_rec undo;
            make_move(board, move, undo);
        }
    }
    if (sorted)
        std::sort(entries.begin(), entries.end(),
                  [](const entry& a, const entry& b) { return a.key < b.key; });
    std::string bytes;
    for (const entry& e : entries) {
        put_big_endian(bytes, e.key, 8);
        put_big_endian(bytes, static_cast<uint64_t>(e.move), 2);
        put_big_endian(bytes, static_cast<uint64_t>(e.weight), 2);
        put_big_endian(bytes, 0, 4);
    }
    return bytes;
}

std::string make_files(chooser& c) {
    char pattern[sizeof FILES_PATTERN];
    memcpy(pattern, FILES_PATTERN, sizeof pattern);
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) return "";
    std::string d = dir;
    std::string book = make_book(c, true);
    write_file(d + "/book.bin", book);
    write_file(d + "/unsorted.bin", make_book(c, false));
    write_file(d + "/cut.bin", book.substr(0, book.size() - 7)); // not a whole number of records
    write_file(d + "/empty.bin", "");
    write_file(d + "/short.bin", book.substr(0, 9));
    book_paths = {d + "/book.bin",
                  d + "/book.bin",
                  d + "/unsorted.bin",
                  d + "/cut.bin",
                  d + "/empty.bin",
                  d + "/short.bin",
                  "performance.bin",
                  "",
                  "/nonexistent/book.bin",
                  d,
                  "/dev/null",
                  std::string(5000, 'b'),
                  " " + d + "/book.bin"};
    bitbase_paths = {"c:/egbb/", "", "/nonexistent/", "/", std::string(5000, 'p')};
#ifdef OSTRA_EGBB_DIR
    bitbase_dir = OSTRA_EGBB_DIR;
    bitbase_paths.push_back(bitbase_dir);
    bitbase_paths.push_back(bitbase_dir);
#endif
#ifdef OSTRA_SYZYGY_TEST_DIR
    syzygy_dir = OSTRA_SYZYGY_TEST_DIR;
    bitbase_paths.push_back(syzygy_dir);
#endif
#ifdef OSTRA_FAKE_EGBB_DIR
    for (const char* variant : {"recording/", "missing_load/", "missing_probe/"})
        bitbase_paths.push_back(std::string(OSTRA_FAKE_EGBB_DIR) + variant);
#endif
    return d;
}

void remove_files(const std::string& dir) {
    for (const char* name : {"book.bin", "unsorted.bin", "cut.bin", "empty.bin", "short.bin"})
        unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

// ---- driver ----

struct totals {
    std::atomic<long long> sessions{0};
    std::atomic<long long> lines{0};
    std::atomic<long long> bestmoves{0};
    std::atomic<long long> fatal_exits{0};
    std::atomic<int> findings{0};
    std::mutex report;
};

void report_finding(const fuzz_config& config, totals& t, const session& s, uint64_t seed,
                    const run_result& r) {
    std::lock_guard<std::mutex> lock(t.report);
    int n = ++t.findings;
    mkdir(config.findings.c_str(), 0755);
    std::string path = config.findings + "/session-" + std::to_string(seed) + ".txt";
    save_session(s, path);
    fprintf(stderr,
            "protocol fuzz finding %d (seed %llu): %s\n  session saved; again with: "
            "ostra_protocol_fuzz --seed %llu --replay %s\n",
            n, static_cast<unsigned long long>(seed), r.why.c_str(),
            static_cast<unsigned long long>(config.seed), path.c_str());
}

void job(const fuzz_config& config, totals& t, int index,
         std::chrono::steady_clock::time_point end) {
    for (uint64_t i = 0; std::chrono::steady_clock::now() < end && t.findings == 0; i++) {
        uint64_t seed = config.seed + static_cast<uint64_t>(index) * 1000000007ULL + i;
        chooser c(seed);
        session s = make_session(c);
        session_runner runner(config);
        runner.run(s);
        t.sessions++;
        t.lines += runner.result.lines_sent;
        t.bestmoves += runner.result.bestmoves;
        t.fatal_exits += runner.result.fatal_exit ? 1 : 0;
        if (!runner.result.ok)
            report_finding(config, t, s, seed, runner.result);
        else if (config.verbose)
            fprintf(stderr, "session %llu ok\n", static_cast<unsigned long long>(seed));
    }
}

void usage() {
    fprintf(stderr,
            "usage: ostra_protocol_fuzz [--binary PATH] [--seconds N] [--jobs N] [--seed N]\n"
            "                           [--findings DIR] [--ready-timeout MS] [--replay FILE] "
            "[--verbose]\n");
    exit(2);
}

fuzz_config parse_args(int argc, char** argv) {
    fuzz_config config;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (a == "--binary")
            config.binary = value();
        else if (a == "--seconds")
            config.seconds = atof(value().c_str());
        else if (a == "--jobs")
            config.jobs = std::max(1, atoi(value().c_str()));
        else if (a == "--seed")
            config.seed = strtoull(value().c_str(), nullptr, 10);
        else if (a == "--findings")
            config.findings = value();
        else if (a == "--ready-timeout")
            config.ready_timeout_ms = atoi(value().c_str());
        else if (a == "--replay")
            config.replay = value();
        else if (a == "--verbose")
            config.verbose = true;
        else
            usage();
    }
    if (config.seed == 0) config.seed = static_cast<uint64_t>(time(nullptr)) * 1000;
    return config;
}

} // namespace

int main(int argc, char** argv) {
    fuzz_config config = parse_args(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    // the child inherits these; a sanitizer report must end it at once
    std::string asan =
        getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "halt_on_error=1:abort_on_error=1";
    setenv("ASAN_OPTIONS", (asan + ":detect_leaks=0:handle_abort=1").c_str(), 1);
    setenv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1", 0);
    fuzz_engine_setup();
    platform_mute_output(true); // set-up of sample positions may warn on standard output
    chooser files_chooser(config.seed);
    std::string dir = make_files(files_chooser);

    if (!config.replay.empty()) {
        session s;
        if (!load_session(config.replay, s)) {
            fprintf(stderr, "cannot read %s\n", config.replay.c_str());
            return 2;
        }
        map_files(s, dir);
        session_runner runner(config);
        runner.run(s);
        remove_files(dir);
        printf("replay: %s\n", runner.result.ok ? "ok" : runner.result.why.c_str());
        return runner.result.ok ? 0 : 1;
    }

    totals t;
    auto start = std::chrono::steady_clock::now();
    auto end = start + std::chrono::milliseconds(static_cast<long long>(config.seconds * 1000));
    std::vector<std::thread> threads;
    for (int j = 0; j < config.jobs; j++)
        threads.emplace_back(job, std::cref(config), std::ref(t), j, end);
    for (std::thread& th : threads) th.join();
    double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    remove_files(dir);
    printf("protocol fuzz: %lld sessions (%lld ended by a fatal message on bad input), %lld input "
           "lines, "
           "%lld bestmoves, %.0f s, %d jobs, seed %llu, %d findings\n",
           t.sessions.load(), t.fatal_exits.load(), t.lines.load(), t.bestmoves.load(), spent,
           config.jobs, static_cast<unsigned long long>(config.seed), t.findings.load());
    return t.findings == 0 ? 0 : 1;
}
