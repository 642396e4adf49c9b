// What the tests of the Syzygy library share: the library opened and called
// directly, the outcome a value stands for, positions from FEN and random legal
// positions of given materials as probe arguments.
#pragma once

#include "egbb/egbbdll.h"
#include "platform/library.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <random>
#include <string>
#include <vector>

using probe_args = std::array<int, 9>;

constexpr int CACHE_BYTES = 16 << 20;
constexpr int MATE = EGBB_MATE;
constexpr int TABLE_WIN = 25000;         // a win z plies before its conversion is TABLE_WIN - z
constexpr int WIN_MAX = TABLE_WIN - 1;   // one ply before
constexpr int WIN_MIN = TABLE_WIN - 101; // a win whose distance is unknown
constexpr int DTZ_MAX = 100;

// What joins the folders of a list for the library.
#ifdef _WIN32
constexpr char FOLDER_LIST_SEPARATOR = ';';
#else
constexpr char FOLDER_LIST_SEPARATOR = ':';
#endif

// One of the two libraries, called directly.
struct library_handle {
    void* handle = nullptr;
    egbb_load_function load = nullptr;
    egbb_probe_function probe_function = nullptr;
    egbb_tables_function tables_function = nullptr;
    egbb_dropped_function dropped_function = nullptr;
    egbb_wdl_function wdl_function = nullptr;
    egbb_root_function root_function = nullptr;

    explicit library_handle(const std::string& file) {
        handle = platform_library_open(file.c_str());
        EXPECT_NE(handle, nullptr) << file;
        if (handle == nullptr) return;
        load =
            reinterpret_cast<egbb_load_function>(platform_library_symbol(handle, EGBB_LOAD_EXPORT));
        probe_function = reinterpret_cast<egbb_probe_function>(
            platform_library_symbol(handle, EGBB_PROBE_EXPORT));
        tables_function = reinterpret_cast<egbb_tables_function>(
            platform_library_symbol(handle, EGBB_TABLES_EXPORT));
        dropped_function = reinterpret_cast<egbb_dropped_function>(
            platform_library_symbol(handle, EGBB_DROPPED_EXPORT));
        wdl_function =
            reinterpret_cast<egbb_wdl_function>(platform_library_symbol(handle, EGBB_WDL_EXPORT));
        root_function =
            reinterpret_cast<egbb_root_function>(platform_library_symbol(handle, EGBB_ROOT_EXPORT));
    }
    ~library_handle() { platform_library_close(handle); }
    library_handle(const library_handle&) = delete;
    library_handle& operator=(const library_handle&) = delete;

    int load_from(const std::string& path, int cache = CACHE_BYTES) const {
        std::string text = path;
        return load(text.data(), cache, EGBB_LOAD_OPTION);
    }
    int probe(const probe_args& a) const {
        return probe_function(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    }
    // Lets go of the tables of the last load: Windows keeps a file that is
    // mapped from being written or removed.
    void release() const { load_from(""); }
    // The outcome from the WDL files, without an en-passant square.
    int wdl(const probe_args& a) const {
        return wdl_function(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], EGBB_NO_SQUARE);
    }
    // The root's moves with a half-move clock; empty when the tables do not tell.
    std::vector<egbb_root_move> root(const probe_args& a, int half_move_clock,
                                     int en_passant = EGBB_NO_SQUARE) const {
        std::vector<egbb_root_move> moves(EGBB_ROOT_MOVES_MAX);
        int count = root_function(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], en_passant,
                                  half_move_clock, moves.data(), EGBB_ROOT_MOVES_MAX);
        moves.resize(count == EGBB_NOT_FOUND ? 0 : static_cast<size_t>(count));
        return moves;
    }
    // The files the last load dropped, each "path: why".
    std::vector<std::string> dropped() const {
        std::vector<std::string> files;
        char text[1024];
        for (int i = 0; dropped_function(i, text, sizeof text); i++) files.push_back(text);
        return files;
    }
    // The counts of the last load: WDL files, DTZ files, files of more men.
    std::array<int, 3> tables() const {
        std::array<int, 3> counts = {-1, -1, -1};
        tables_function(&counts[0], &counts[1], &counts[2]);
        return counts;
    }
};

enum outcome { WIN, DRAW, LOSS, MATED, NONE };

inline outcome outcome_of(int value) {
    if (value == EGBB_NOT_FOUND) return NONE;
    if (value == -MATE) return MATED;
    if (value == 0) return DRAW;
    if (value >= WIN_MIN && value <= WIN_MAX) return WIN;
    if (value >= -WIN_MAX && value <= -WIN_MIN) return LOSS;
    ADD_FAILURE() << "value outside the scale: " << value;
    return NONE;
}

inline const char* outcome_name(outcome o) {
    const char* names[] = {"win", "draw", "loss", "mated", "none"};
    return names[o];
}

inline std::string args_text(const probe_args& a) {
    std::string text;
    for (int x : a) text += std::to_string(x) + " ";
    return text;
}

// The library's code of a man's letter in a FEN (not a king).
inline int code_of(char man) {
    const std::string letters = "QRBNP";
    size_t type = letters.find(static_cast<char>(std::toupper(man)));
    return EGBB_WHITE_QUEEN + static_cast<int>(type) + (std::islower(man) ? EGBB_BLACK_OFFSET : 0);
}

// The probe arguments of the men and the side to move of a FEN of at most five men.
inline probe_args args_of_fen(const std::string& fen) {
    probe_args args = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    int rank = 7, file = 0, pairs = 0;
    size_t i = 0;
    for (; i < fen.size() && fen[i] != ' '; i++) {
        char c = fen[i];
        if (c == '/') {
            rank--;
            file = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            file += c - '0';
        } else {
            int square = rank * 8 + file++;
            if (c == 'K' || c == 'k') {
                args[c == 'K' ? 1 : 2] = square;
            } else if (pairs < EGBB_PAIRS) {
                args[3 + 2 * pairs] = code_of(c);
                args[4 + 2 * pairs++] = square;
            }
        }
    }
    args[0] = fen.compare(i, 3, " b ") == 0 ? 1 : 0;
    return args;
}

struct random_position {
    std::string fen;
    probe_args args;
};

// Random positions of the materials (the men besides the kings, in FEN
// letters), with either side to move, that the loaded library answers: legal
// ones of materials it has.
inline std::vector<random_position> random_positions(const library_handle& library,
                                                     const std::vector<std::string>& materials,
                                                     int per_material, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<random_position> positions;
    for (const std::string& men : materials) {
        int found = 0;
        for (int tries = 0; found < per_material && tries < 1000 * per_material; tries++) {
            char cells[64] = {};
            probe_args args = {static_cast<int>(random() % 2), 0, 0, 0, 0, 0, 0, 0, 0};
            int pairs = 0;
            for (char man : "Kk" + men) {
                bool pawn = man == 'P' || man == 'p';
                int square;
                do square = static_cast<int>(random() % 64);
                while (cells[square] != '\0' || (pawn && (square < 8 || square >= 56)));
                cells[square] = man;
                if (man == 'K' || man == 'k') {
                    args[man == 'K' ? 1 : 2] = square;
                } else {
                    args[3 + 2 * pairs] = code_of(man);
                    args[4 + 2 * pairs++] = square;
                }
            }
            if (library.probe(args) == EGBB_NOT_FOUND) continue;
            std::string fen;
            for (int rank = 7; rank >= 0; rank--) {
                int empty = 0;
                for (int file = 0; file < 8; file++) {
                    char man = cells[rank * 8 + file];
                    if (man == '\0') {
                        empty++;
                        continue;
                    }
                    if (empty > 0) fen += std::to_string(empty);
                    empty = 0;
                    fen += man;
                }
                if (empty > 0) fen += std::to_string(empty);
                if (rank > 0) fen += '/';
            }
            fen += args[0] == 0 ? " w - - 0 1" : " b - - 0 1";
            positions.push_back({fen, args});
            found++;
        }
        EXPECT_EQ(found, per_material) << men;
    }
    return positions;
}
