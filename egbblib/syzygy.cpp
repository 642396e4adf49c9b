// egbbdll.so (egbbdll.dll on Windows) over Syzygy tables, built into
// <build>/egbb-syzygy/: answers from the win/draw/loss files (*.rtbw) and the
// distance-to-zeroing files (*.rtbz) of a list of folders, through Fathom, the
// Syzygy probing code, compiled into the library from Debian's source of it
// (fathom.c).
//
// The load takes one folder or several, joined by PATH_LIST_SEPARATOR (":" on
// Linux, ";" on Windows, where ":" follows a drive letter), as Fathom reads
// them. Empty entries, folders that do not exist or cannot be read are passed
// over; a table found in two folders counts once and comes from the first.
// Every table file is checked before Fathom may open it (fathom_table_fault):
// a damaged one, or one that is no regular file, is not used and is named by
// egbb_table_dropped; the same table in a later folder is used instead.
//
// Three probes:
// - probe_egbb_5men, the probe of every bitbase library, answers values for
//   the side to move (the engine's stored form, egb/egbbdll.h):
//     draw, also a win or loss that the 50-move rule turns into a draw: 0;
//     win: EGBB_TABLE_WIN - z, where z is the number of plies to the next
//          capture or pawn move on the winning path (1..100) from the DTZ
//          files, or EGBB_TABLE_WIN_UNKNOWN when they cannot tell;
//     loss: the negation of the win, and -EGBB_MATE when the side to move is
//          checkmated (without DTZ files a mate is a loss).
//   So wins lie within 24899..24999, far from the mate values and far above
//   3000 even after the search's 40 per ply. It carries no half-move clock,
//   castling rights or en-passant square: a position is probed as if its last
//   move had been a capture or pawn move, without either.
// - probe_egbb_wdl: the outcome alone, from the WDL files, with an en-passant
//   square; what the search asks at its nodes.
// - probe_egbb_root: every move of a position with its outcome and its
//   distance to the next conversion under the position's half-move clock; what
//   the engine ranks its root moves by.
//
// Threads: no probe waits for another. A load sets up every WDL and DTZ table
// that a probe of at most five men can reach (fathom.c), after which Fathom's
// probes of either kind only read. The answers of probe_egbb_5men, whose
// distances cost many table reads, go into a cache of exact positions, one
// atomic word per entry, sized by the load's cache argument. probe_egbb_wdl
// has none: its one table read costs less than a miss in that cache would (and
// the engine keeps the outcomes in its transposition table). A probe of a
// material without a table is answered at once.
// A load must not overlap probes: the engine loads only while no search runs.
#include "egbb/egbbdll.h"
#include "fathom.h"
#include "fathom_files.h"
#include "men.h"
#include "platform/file_map.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr uint8_t HAS_WDL = FATHOM_HAS_WDL;
constexpr uint8_t HAS_DTZ = FATHOM_HAS_DTZ;
constexpr char WDL_SUFFIX[] = ".rtbw";
constexpr char DTZ_SUFFIX[] = ".rtbz";
#ifdef _WIN32
constexpr char PATH_LIST_SEPARATOR = ';'; // as Fathom splits its list of folders
constexpr char FOLDER_SEPARATORS[] = "/\\";
#else
constexpr char PATH_LIST_SEPARATOR = ':';
constexpr char FOLDER_SEPARATORS[] = "/";
#endif

// The answer cache of probe_egbb_5men: entries of CACHE_VALID | position key
// << CACHE_KEY_SHIFT | value as 16 bits (CACHE_NOT_FOUND for EGBB_NOT_FOUND).
constexpr uint64_t CACHE_VALID = uint64_t{1} << 63;
constexpr int CACHE_KEY_SHIFT = 16;
constexpr uint64_t CACHE_VALUE_MASK = 0xFFFF;
constexpr int16_t CACHE_NOT_FOUND = INT16_MIN;
constexpr size_t CACHE_MIN_ENTRIES = size_t{1} << 12;
constexpr uint64_t CACHE_HASH = 0x9E3779B97F4A7C15; // odd: a multiplicative hash
constexpr int SQUARE_BITS = 6;
constexpr int CODE_BITS = 4;
static_assert(1 + 2 * SQUARE_BITS + EGBB_PAIRS * (CODE_BITS + SQUARE_BITS) + CACHE_KEY_SHIFT < 63,
              "a cache entry holds the whole position key below its valid bit");

material_set materials;
uint64_t* cache = nullptr;
int cache_bits = 0;

// The table files the last load found: names of at most MEN_MAX men by kind,
// and the number of files of more men (which no probe reaches).
struct table_files {
    std::set<std::string> wdl, dtz;
    std::set<std::string> larger;

    void clear() {
        wdl.clear();
        dtz.clear();
        larger.clear();
    }
};
table_files files_found;

// What the checks of the load's table files found (table_file_accepted), by
// path, and the damaged files in the order met, each as "path: why".
std::unordered_map<std::string, bool> file_verdicts;
std::vector<std::string> files_dropped;

// The position as a number below 2^43: turn, the kings' squares, then each
// pair's code and square (0 for an empty pair). Exact, so entries never clash.
uint64_t position_key(const probe_men& men) {
    uint64_t key = static_cast<uint64_t>(men.player);
    key = (key << SQUARE_BITS | men.square[0]) << SQUARE_BITS | men.square[1];
    for (int i = 2; i < MEN_MAX; i++) {
        uint64_t pair = i < men.count ? static_cast<uint64_t>(men.code[i]) << SQUARE_BITS |
                                            static_cast<uint64_t>(men.square[i])
                                      : 0;
        key = key << (CODE_BITS + SQUARE_BITS) | pair;
    }
    return key;
}

std::atomic_ref<uint64_t> cache_entry(uint64_t key) {
    return std::atomic_ref<uint64_t>(cache[(key * CACHE_HASH) >> (64 - cache_bits)]);
}

uint64_t cache_tag(uint64_t key) { return CACHE_VALID | key << CACHE_KEY_SHIFT; }

bool cache_find(uint64_t key, int* value) {
    uint64_t entry = cache_entry(key).load(std::memory_order_relaxed);
    if ((entry & ~CACHE_VALUE_MASK) != cache_tag(key)) return false;
    auto stored = static_cast<int16_t>(entry & CACHE_VALUE_MASK);
    *value = stored == CACHE_NOT_FOUND ? EGBB_NOT_FOUND : stored;
    return true;
}

void cache_store(uint64_t key, int value) {
    int16_t stored = value == EGBB_NOT_FOUND ? CACHE_NOT_FOUND : static_cast<int16_t>(value);
    uint64_t entry = cache_tag(key) | static_cast<uint16_t>(stored);
    cache_entry(key).store(entry, std::memory_order_relaxed);
}

// Entries: the largest power of two that fits in bytes, at least CACHE_MIN_ENTRIES.
bool cache_allocate(int bytes) {
    size_t wanted = bytes > 0 ? static_cast<size_t>(bytes) / sizeof(uint64_t) : 0;
    cache_bits = 0;
    while ((size_t{2} << cache_bits) <= wanted || (size_t{1} << cache_bits) < CACHE_MIN_ENTRIES)
        cache_bits++;
    // Fresh from calloc: empty, and untouched pages cost nothing until used.
    cache = static_cast<uint64_t*>(calloc(size_t{1} << cache_bits, sizeof(uint64_t)));
    return cache != nullptr;
}

// No probe finds anything.
void answers_clear() {
    materials.clear();
    free(cache);
    cache = nullptr;
}

// Fathom's tables stay mapped until the next tb_init, which releases them
// (tb_free would leave Fathom unable to start again). So the library stays
// loaded once loaded: linked so on Linux, pinned on Windows.
#ifdef _WIN32
void pin() {
    HMODULE self;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&answers_clear), &self);
}

bool tables_open(const char* path) { return tb_init(path); }
#else
void pin() {} // -z nodelete

// tb_init with standard error shut: on Linux Fathom prints a line there for
// every table it releases, even when all went well. An empty path releases
// them all.
bool tables_open(const char* path) {
    int saved = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    bool opened = tb_init(path);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    if (null >= 0) close(null);
    return opened;
}
#endif

// A table's name without its folder and suffix ("KRPvKR"), and its kind; false
// for a name that is no table file of ours.
bool table_name(std::string_view path, std::string_view* men, fathom_file_kind* kind) {
    size_t slash = path.find_last_of(FOLDER_SEPARATORS);
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view suffix = name.substr(dot);
    if (suffix != WDL_SUFFIX && suffix != DTZ_SUFFIX) return false;
    *kind = suffix == WDL_SUFFIX ? FATHOM_WDL : FATHOM_DTZ;
    *men = name.substr(0, dot);
    return true;
}

// A path as Fathom joins it, folder, separator and name, without the second
// separator that a folder given with its own adds.
std::string shown_path(std::string_view path) {
    size_t slash = path.find_last_of(FOLDER_SEPARATORS);
    std::string shown(path);
    if (slash != std::string_view::npos && slash > 1 &&
        std::string_view(FOLDER_SEPARATORS).find(path[slash - 1]) != std::string_view::npos)
        shown.erase(slash, 1);
    return shown;
}

// The men of a table's name, kings included ("KRPvKR": 5).
int men_of_name(std::string_view men) {
    return static_cast<int>(men.size()) - static_cast<int>(std::count(men.begin(), men.end(), 'v'));
}

const char* file_fault(const char* path, std::string_view men, fathom_file_kind kind) {
    platform_mapped_file file;
    switch (platform_map_file(path, &file)) {
    case PLATFORM_MAP_MISSING:
        return nullptr;
    case PLATFORM_MAP_NOT_REGULAR:
        return "not a regular file";
    case PLATFORM_MAP_FAILED:
        return "cannot be read";
    case PLATFORM_MAP_OK:
        break;
    }
    std::string name(men);
    const char* fault = fathom_table_fault(file.data, file.size, name.c_str(), kind);
    platform_unmap_file(&file);
    return fault;
}

// Syzygy names a table "K<men>vK<men>" with the stronger side first.
void material_add_file(const std::string& name) {
    size_t dot = name.find('.');
    if (dot == std::string::npos) return;
    std::string_view suffix(name.data() + dot, name.size() - dot);
    bool wdl = suffix == WDL_SUFFIX;
    std::string_view men(name.data(), dot);
    size_t versus = men.find("vK");
    if ((!wdl && suffix != DTZ_SUFFIX) || men.empty() || men[0] != 'K' ||
        versus == std::string_view::npos)
        return;
    std::string_view first = men.substr(1, versus - 1), second = men.substr(versus + 2);
    int codes[EGBB_PAIRS];
    if (material_codes(first, second, codes) >= 0)
        (wdl ? files_found.wdl : files_found.dtz).insert(name);
    else if (first.find_first_not_of("QRBNP") == std::string_view::npos &&
             second.find_first_not_of("QRBNP") == std::string_view::npos)
        files_found.larger.insert(name);
}

// Scans every folder of the list, and writes the list without its empty
// entries into folders (Fathom reads past the end of a list that ends in a
// separator); false when no folder holds a table of ours.
bool folders_scan(std::string_view list, std::string& folders) {
    folders.clear();
    while (true) {
        size_t end = std::min(list.find(PATH_LIST_SEPARATOR), list.size());
        std::string folder(list.substr(0, end));
        if (!folder.empty()) {
            folder_scan(folder.c_str(), material_add_file);
            if (!folders.empty()) folders += PATH_LIST_SEPARATOR;
            folders += folder;
        }
        if (end == list.size()) break;
        list.remove_prefix(end + 1);
    }
    return !files_found.wdl.empty() || !files_found.dtz.empty();
}

// The files found of a kind whose material a load set up with flag: a damaged
// file that no later folder made good is not counted.
int files_usable(const std::set<std::string>& names, uint8_t flag) {
    int usable = 0;
    for (const std::string& name : names) {
        size_t versus = name.find("vK"), dot = name.find('.');
        int codes[EGBB_PAIRS];
        int count =
            material_codes(std::string_view(name).substr(1, versus - 1),
                           std::string_view(name).substr(versus + 2, dot - versus - 2), codes);
        if (count >= 0 && (materials.get(material_key(codes, count)) & flag)) usable++;
    }
    return usable;
}

// Fathom's position: one bit set per man.
fathom_position position_of(const probe_men& men, int en_passant) {
    fathom_position pos = {};
    pos.ep = en_passant == EGBB_NO_SQUARE ? 0 : static_cast<unsigned>(en_passant);
    pos.turn = men.player == 0;
    uint64_t* colour[2] = {&pos.white, &pos.black};
    for (int i = 0; i < men.count; i++) {
        uint64_t bit = uint64_t{1} << men.square[i];
        bool king = i < 2;
        int code = men.code[i];
        int type = code > EGBB_BLACK_OFFSET ? code - EGBB_BLACK_OFFSET : code;
        *colour[king ? i : code_colour(code)] |= bit;
        if (king)
            pos.kings |= bit;
        else if (type == EGBB_WHITE_QUEEN)
            pos.queens |= bit;
        else if (type == EGBB_WHITE_ROOK)
            pos.rooks |= bit;
        else if (type == EGBB_WHITE_BISHOP)
            pos.bishops |= bit;
        else if (type == EGBB_WHITE_KNIGHT)
            pos.knights |= bit;
        else
            pos.pawns |= bit;
    }
    return pos;
}

// Sets up the tables of every material of at most EGBB_PAIRS men besides the
// kings, found in the folders or not (a probe also reaches the materials its
// captures lead to, and Fathom knows files our scan may have missed, in a
// folder that can be searched but not listed), and keeps what is ready in
// materials. A material is set up from a position in which no man attacks
// another side's, one Fathom can encode.
void tables_set_up() {
    constexpr int W = 0, B = EGBB_BLACK_OFFSET;
    const std::vector<int> all = {
        EGBB_WHITE_QUEEN + W,  EGBB_WHITE_ROOK + W,  EGBB_WHITE_BISHOP + W, EGBB_WHITE_KNIGHT + W,
        EGBB_WHITE_PAWN + W,   EGBB_WHITE_QUEEN + B, EGBB_WHITE_ROOK + B,   EGBB_WHITE_BISHOP + B,
        EGBB_WHITE_KNIGHT + B, EGBB_WHITE_PAWN + B};
    auto set_up = [](std::initializer_list<int> material) {
        probe_men men;
        int count = static_cast<int>(material.size());
        if (!men_quiet_position(material.begin(), count, men)) return;
        fathom_position pos = position_of(men, EGBB_NO_SQUARE);
        int ready = fathom_set_up(&pos);
        if (ready != 0)
            materials.add(material_key(material.begin(), count), static_cast<uint8_t>(ready));
    };
    const size_t n = all.size();
    for (size_t i = 0; i < n; i++) { // each material once: its codes in order
        set_up({all[i]});
        for (size_t j = i; j < n; j++) {
            set_up({all[i], all[j]});
            for (size_t k = j; k < n; k++) set_up({all[i], all[j], all[k]});
        }
    }
}

int win_value(int dtz) { return EGBB_TABLE_WIN - dtz; }

// The value of a position whose win or loss the WDL file told (wdl) from the
// DTZ files: the win or loss by the plies to the next capture or pawn move, or
// -EGBB_MATE when the side to move is checkmated; false when they cannot tell.
bool dtz_value(const fathom_position& pos, int wdl, int* value) {
    int dtz;
    bool mated;
    if (!fathom_probe_dtz(&pos, &dtz, &mated)) return false;
    if (mated) {
        *value = -EGBB_MATE;
        return true;
    }
    int distance = std::abs(dtz);
    if ((dtz > 0) != (wdl > 0) || distance < 1 || distance > EGBB_DISTANCE_MAX) return false;
    *value = wdl > 0 ? win_value(distance) : -win_value(distance);
    return true;
}

// The value of a legal position whose material has a WDL file.
int value_of(const probe_men& men, uint8_t flags) {
    fathom_position pos = position_of(men, EGBB_NO_SQUARE);
    int wdl;
    if (!fathom_probe_wdl(&pos, &wdl)) return EGBB_NOT_FOUND;
    if (wdl != EGBB_WIN && wdl != EGBB_LOSS) return 0; // a draw, also by the 50-move rule
    int value;
    if ((flags & HAS_DTZ) && dtz_value(pos, wdl, &value)) return value;
    return wdl == EGBB_WIN ? EGBB_TABLE_WIN_UNKNOWN : -EGBB_TABLE_WIN_UNKNOWN;
}

// An en-passant square that the last move, a double step of the side not to
// move, can have made: on the third or sixth rank, empty, with the pawn in
// front of it and the square behind it empty. EGBB_NO_SQUARE passes.
bool en_passant_ok(const probe_men& men, int square) {
    if (square == EGBB_NO_SQUARE) return true;
    const bool white = men.player == 0;
    const int rank = white ? 5 : 2, step = white ? -8 : 8;
    if (square < 0 || square >= SQUARES || square / 8 != rank) return false;
    const int pawn = white ? EGBB_BLACK_PAWN : EGBB_WHITE_PAWN;
    uint64_t clear = uint64_t{1} << square | uint64_t{1} << (square - step);
    if (men.occupied & clear) return false;
    for (int i = 2; i < men.count; i++)
        if (men.square[i] == square + step && men.code[i] == pawn) return true;
    return false;
}

// The men of a probe that the tables can answer, with the material's flags;
// false when the arguments are no legal position of a material with a WDL file.
bool probe_start(probe_men& men, uint8_t* flags, int player, int w_king, int b_king, int piece1,
                 int square1, int piece2, int square2, int piece3, int square3, int en_passant) {
    if (!men_read(men, player, w_king, b_king, piece1, square1, piece2, square2, piece3, square3) ||
        !en_passant_ok(men, en_passant))
        return false;
    *flags = materials.get(material_key(men));
    return (*flags & HAS_WDL) && !men_mover_gives_check(men);
}

// The library's code of a promotion of Fathom's.
int promotion_code(unsigned promotes) {
    switch (promotes) {
    case TB_PROMOTES_QUEEN:
        return EGBB_WHITE_QUEEN;
    case TB_PROMOTES_ROOK:
        return EGBB_WHITE_ROOK;
    case TB_PROMOTES_BISHOP:
        return EGBB_WHITE_BISHOP;
    case TB_PROMOTES_KNIGHT:
        return EGBB_WHITE_KNIGHT;
    default:
        return EGBB_NO_PIECE;
    }
}

} // namespace

bool table_file_accepted(const char* path) {
    std::string_view men;
    fathom_file_kind kind;
    if (!table_name(path, &men, &kind) || men_of_name(men) > MEN_MAX) return false;
    auto known = file_verdicts.find(path);
    if (known != file_verdicts.end()) return known->second;
    const char* fault = file_fault(path, men, kind);
    if (fault != nullptr) files_dropped.push_back(shown_path(path) + ": " + fault);
    bool accepted = fault == nullptr;
    file_verdicts.emplace(path, accepted);
    return accepted;
}

EGBB_EXPORT int load_egbb_5men(char* path, int cache_size, int load_options) {
    (void)load_options; // tables are mapped at the load whatever is asked
    pin();
    answers_clear();
    files_found.clear();
    file_verdicts.clear();
    files_dropped.clear();
    fathom_choose_popcount();
    // Without tables, what the folders hold is still counted (files of more men).
    std::string folders;
    bool usable = path != nullptr && folders_scan(path, folders) && tables_open(folders.c_str()) &&
                  cache_allocate(cache_size);
    if (usable) {
        tables_set_up();
        usable = materials.any();
    }
    if (!usable) {
        tables_open(""); // Fathom lets go of the tables of the last load
        answers_clear();
        return 0;
    }
    materials.add(material_key(nullptr, 0), HAS_WDL); // two bare kings: a draw
    return 1;
}

EGBB_EXPORT int probe_egbb_5men(int player, int w_king, int b_king, int piece1, int square1,
                                int piece2, int square2, int piece3, int square3) {
    probe_men men;
    uint8_t flags;
    if (!probe_start(men, &flags, player, w_king, b_king, piece1, square1, piece2, square2, piece3,
                     square3, EGBB_NO_SQUARE))
        return EGBB_NOT_FOUND;
    if (men.count == 2) return 0;
    uint64_t key = position_key(men);
    int value;
    if (cache_find(key, &value)) return value;
    value = value_of(men, flags);
    cache_store(key, value);
    return value;
}

EGBB_EXPORT int probe_egbb_wdl(int player, int w_king, int b_king, int piece1, int square1,
                               int piece2, int square2, int piece3, int square3, int en_passant) {
    probe_men men;
    uint8_t flags;
    if (!probe_start(men, &flags, player, w_king, b_king, piece1, square1, piece2, square2, piece3,
                     square3, en_passant))
        return EGBB_NOT_FOUND;
    if (men.count == 2) return EGBB_DRAW;
    fathom_position pos = position_of(men, en_passant);
    int value;
    return fathom_probe_wdl(&pos, &value) ? value : EGBB_NOT_FOUND;
}

EGBB_EXPORT int probe_egbb_root(int player, int w_king, int b_king, int piece1, int square1,
                                int piece2, int square2, int piece3, int square3, int en_passant,
                                int half_move_clock, egbb_root_move* moves, int capacity) {
    probe_men men;
    uint8_t flags;
    if (moves == nullptr || !probe_start(men, &flags, player, w_king, b_king, piece1, square1,
                                         piece2, square2, piece3, square3, en_passant))
        return EGBB_NOT_FOUND;
    fathom_root_move found[TB_MAX_MOVES];
    fathom_position pos = position_of(men, en_passant);
    unsigned clock = half_move_clock > 0 ? static_cast<unsigned>(half_move_clock) : 0;
    int count = fathom_probe_root(&pos, clock, found, TB_MAX_MOVES);
    if (count < 0 || count > capacity) return EGBB_NOT_FOUND;
    for (int i = 0; i < count; i++)
        moves[i] = {static_cast<int>(found[i].from), static_cast<int>(found[i].to),
                    promotion_code(found[i].promotes), found[i].wdl, found[i].distance};
    return count;
}

EGBB_EXPORT void egbb_tables_found(int* wdl, int* dtz, int* larger) {
    *wdl = files_usable(files_found.wdl, HAS_WDL);
    *dtz = files_usable(files_found.dtz, HAS_DTZ);
    *larger = static_cast<int>(files_found.larger.size());
}

EGBB_EXPORT int egbb_table_dropped(int index, char* text, int size) {
    if (index < 0 || static_cast<size_t>(index) >= files_dropped.size() || text == nullptr ||
        size <= 0)
        return 0;
    snprintf(text, static_cast<size_t>(size), "%s",
             files_dropped[static_cast<size_t>(index)].c_str());
    return 1;
}
