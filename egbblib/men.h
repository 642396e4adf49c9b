// What both bitbase libraries (gaviota.cpp over Gaviota, syzygy.cpp over
// Syzygy tables) share: the nine probe arguments read and checked once into a
// list of men, and the set of materials the loaded tables cover, so that a
// probe of a material without a table is answered at once, before any lock.
//
// A material is the multiset of men besides the two kings, at most
// EGBB_PAIRS of them, each a piece code of egbb/egbbdll.h; material_key numbers
// it. A table file names one material from one side; the set holds it with
// both colourings, since a table answers for either colour. The set is filled
// by a load while no probe runs and read by probes from any thread: its flags
// are atomics, so even a load that broke that rule would only give stale
// answers, never undefined behaviour.
#pragma once

#include "egbb/egbbdll.h"
#include "platform/file_names.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

constexpr int SQUARES = 64;
constexpr int MEN_MAX = 2 + EGBB_PAIRS;

// The men of one probe: the white king, the black king, then the pairs in the
// order given, empty pairs left out.
struct probe_men {
    int player;          // 0 White, 1 Black to move
    int count;           // kings included
    int square[MEN_MAX]; // 0..63
    int code[MEN_MAX];   // piece codes; the kings' entries hold EGBB_NO_PIECE
    uint64_t occupied;   // one bit per man
};

// Reads the arguments of probe_egbb_5men into men; false when they describe no
// position: player not 0 or 1, a square off the board or taken twice, a piece
// code no pair may carry (kings come by square only), a pawn on the first or
// last rank.
bool men_read(probe_men& men, int player, int w_king, int b_king, int piece1, int square1,
              int piece2, int square2, int piece3, int square3);

// Whether a man of code (white or black, EGBB_NO_PIECE for a king) on from
// attacks target, given the occupied squares; from and target differ.
bool men_attacks(int code, int from, int target, uint64_t occupied);

// True when the side to move attacks the other king: the position cannot arise.
bool men_mover_gives_check(const probe_men& men);

// The colour (0 White, 1 Black) of a valid pair's piece code.
inline int code_colour(int code) { return code > EGBB_BLACK_OFFSET ? 1 : 0; }

// A legal position of the men given by codes besides the two kings, in which
// no man attacks a man of the other side (so neither side can capture), White
// to move; false when the search for one fails.
bool men_quiet_position(const int* codes, int count, probe_men& men);

// The piece codes of a table named by its two sides' letters (kings left out,
// any case: "QR" and "" for queen and rook against a bare king), the first side
// White, into codes; their count, or -1 when the letters name no material of at
// most EGBB_PAIRS men.
int material_codes(std::string_view first_side, std::string_view second_side, int* codes);

// Numbers the materials of at most EGBB_PAIRS men; the order of codes does not matter.
constexpr int MATERIAL_KEYS = EGBB_PIECE_CODES * EGBB_PIECE_CODES * EGBB_PIECE_CODES;
int material_key(const int* codes, int count);
inline int material_key(const probe_men& men) { return material_key(men.code + 2, men.count - 2); }

// Flags per material; what a flag means is the library's business.
struct material_set {
    std::atomic<uint8_t> flags[MATERIAL_KEYS];

    void clear();
    uint8_t get(int key) const { return flags[key].load(std::memory_order_relaxed); }
    void add(int key, uint8_t flag) { flags[key].fetch_or(flag, std::memory_order_relaxed); }
    // Adds flag for the material of a table named by its two sides' letters,
    // with both colourings (see material_codes); false, adding nothing, when
    // the letters name no material of at most EGBB_PAIRS men.
    bool add_table(std::string_view first_side, std::string_view second_side, uint8_t flag);
    bool any() const;
};

// The file name of a folder entry when it is plain ASCII, as every table's
// is; empty otherwise (on Windows a name that the narrow text could not hold).
inline std::string folder_entry_name(const std::filesystem::path& entry) {
    std::string name;
    const std::filesystem::path file = entry.filename();
    for (auto c : file.native()) {
        if (static_cast<uint32_t>(c) > 0x7F) return std::string(); // a negative char too
        name += static_cast<char>(c);
    }
    return name;
}

// Calls found(name) with the file name of every entry of folder whose name is
// plain ASCII (folder_entry_name); false when the folder cannot be read. The
// folder is named as the engine names files (platform/file_names.h).
template <class F> bool folder_scan(const char* folder, F found) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator it(platform_file_path(folder), error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = folder_entry_name(it->path());
        if (!name.empty()) found(name);
    }
    return !error;
}
