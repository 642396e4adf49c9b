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
//
// Values for the side to move (the engine's stored form, egbb/egbbdll.h):
//   draw, also a win or loss that the 50-move rule turns into a draw: 0;
//   win: SYZYGY_WIN - z, where z is the number of plies to the next capture or
//        pawn move on the winning path (1..100) from the DTZ files, or
//        DTZ_UNKNOWN when they cannot tell (no DTZ file for the material);
//   loss: the negation of the win, and -EGBB_MATE when the side to move is
//        checkmated (the DTZ probe tells; without DTZ files a mate is a loss).
// So wins lie within 24899..24999, far from the mate values and far above
// 3000 even after the search's 40 per ply, and a shorter way to the next
// conversion is worth more: the search heads for it, and each conversion
// starts the 50-move count afresh.
//
// The probe interface carries no half-move clock, castling rights or
// en-passant square: a position is probed as if its last move had been a
// capture or pawn move, without castling rights or en-passant capture (the
// engine does not ask when it has either).
//
// Threads: no probe waits for another. A load sets up every WDL and DTZ table
// that a probe of at most five men can reach (fathom.c), after which Fathom's
// probes of either kind only read. A DTZ probe is costly (Fathom looks at
// every move of the position, and often at every move after each), so every
// answer goes into a cache of exact positions, one atomic word per entry,
// sized by the load's cache argument, together with the answers for the
// positions one move on that the DTZ probe tells on the way. A probe of a
// material without a WDL file in the folders (the load lists them) is answered
// at once. A load must not overlap probes: the engine loads only while no
// search runs.
#include "egbb/egbbdll.h"
#include "fathom.h"
#include "men.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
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

constexpr int SYZYGY_WIN = 25000;
constexpr int DTZ_MAX = 100;             // a win beyond it is a draw by the 50-move rule
constexpr int DTZ_UNKNOWN = DTZ_MAX + 1; // a win known from the WDL file alone
constexpr uint8_t HAS_WDL = 1;
constexpr uint8_t HAS_DTZ = 2;
constexpr char WDL_SUFFIX[] = ".rtbw";
constexpr char DTZ_SUFFIX[] = ".rtbz";
#ifdef _WIN32
constexpr char PATH_LIST_SEPARATOR = ';'; // as Fathom splits its list of folders
#else
constexpr char PATH_LIST_SEPARATOR = ':';
#endif

// The answer cache: entries of CACHE_VALID | position key << CACHE_KEY_SHIFT |
// value as 16 bits (CACHE_NOT_FOUND for EGBB_NOT_FOUND).
constexpr uint64_t CACHE_VALID = uint64_t{1} << 63;
constexpr int CACHE_KEY_SHIFT = 16;
constexpr uint64_t CACHE_VALUE_MASK = 0xFFFF;
constexpr int16_t CACHE_NOT_FOUND = INT16_MIN;
constexpr size_t CACHE_MIN_ENTRIES = size_t{1} << 12;
constexpr uint64_t CACHE_HASH = 0x9E3779B97F4A7C15; // odd: a multiplicative hash
constexpr int SQUARE_BITS = 6;
constexpr int CODE_BITS = 4;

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

bool cache_find(uint64_t key, int* value) {
    uint64_t entry = cache_entry(key).load(std::memory_order_relaxed);
    if (entry != (CACHE_VALID | key << CACHE_KEY_SHIFT | (entry & CACHE_VALUE_MASK))) return false;
    auto stored = static_cast<int16_t>(entry & CACHE_VALUE_MASK);
    *value = stored == CACHE_NOT_FOUND ? EGBB_NOT_FOUND : stored;
    return true;
}

void cache_store(uint64_t key, int value) {
    int16_t stored = value == EGBB_NOT_FOUND ? CACHE_NOT_FOUND : static_cast<int16_t>(value);
    uint64_t entry = CACHE_VALID | key << CACHE_KEY_SHIFT | static_cast<uint16_t>(stored);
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

// Syzygy names a table "K<men>vK<men>" with the stronger side first.
void material_add_file(const std::string& name) {
    size_t dot = name.find('.');
    if (dot == std::string::npos) return;
    std::string_view suffix(name.data() + dot, name.size() - dot);
    uint8_t flag = suffix == WDL_SUFFIX ? HAS_WDL : suffix == DTZ_SUFFIX ? HAS_DTZ : 0;
    std::string_view men(name.data(), dot);
    size_t versus = men.find("vK");
    if (flag == 0 || men.empty() || men[0] != 'K' || versus == std::string_view::npos) return;
    std::string_view first = men.substr(1, versus - 1), second = men.substr(versus + 2);
    if (materials.add_table(first, second, flag))
        (flag == HAS_WDL ? files_found.wdl : files_found.dtz).insert(name);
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
    return materials.any();
}

// Fathom's position: one bit set per man.
struct bitboards {
    uint64_t colour[2] = {0, 0};
    uint64_t kings = 0, queens = 0, rooks = 0, bishops = 0, knights = 0, pawns = 0;

    explicit bitboards(const probe_men& men) {
        for (int i = 0; i < men.count; i++) {
            uint64_t bit = uint64_t{1} << men.square[i];
            bool king = i < 2;
            int code = men.code[i];
            int type = code > EGBB_BLACK_OFFSET ? code - EGBB_BLACK_OFFSET : code;
            colour[king ? i : code_colour(code)] |= bit;
            if (king)
                kings |= bit;
            else if (type == EGBB_WHITE_QUEEN)
                queens |= bit;
            else if (type == EGBB_WHITE_ROOK)
                rooks |= bit;
            else if (type == EGBB_WHITE_BISHOP)
                bishops |= bit;
            else if (type == EGBB_WHITE_KNIGHT)
                knights |= bit;
            else
                pawns |= bit;
        }
    }
};

// Sets up the tables of every material of at most EGBB_PAIRS men besides the
// kings, found in the folders or not: a probe also reaches the materials its
// captures lead to, and Fathom knows files our scan may have missed (in a
// folder that can be searched but not listed). A material is set up from a
// position in which no man attacks another side's, one Fathom can encode.
void tables_set_up() {
    constexpr int W = 0, B = EGBB_BLACK_OFFSET;
    const std::vector<int> all = {
        EGBB_WHITE_QUEEN + W,  EGBB_WHITE_ROOK + W,  EGBB_WHITE_BISHOP + W, EGBB_WHITE_KNIGHT + W,
        EGBB_WHITE_PAWN + W,   EGBB_WHITE_QUEEN + B, EGBB_WHITE_ROOK + B,   EGBB_WHITE_BISHOP + B,
        EGBB_WHITE_KNIGHT + B, EGBB_WHITE_PAWN + B};
    auto set_up = [](std::initializer_list<int> material) {
        probe_men men;
        if (!men_quiet_position(material.begin(), static_cast<int>(material.size()), men)) return;
        bitboards b(men);
        fathom_set_up(b.colour[0], b.colour[1], b.kings, b.queens, b.rooks, b.bishops, b.knights,
                      b.pawns, true);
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

int win_value(int dtz) { return SYZYGY_WIN - dtz; }

// The value of the child after a move in one of Fathom's per-move results of a
// DTZ probe, when the result tells it as exactly as a probe of the child would:
// after a move that is neither a capture nor a pawn move, the child's distance
// is one ply less than the result's, and a result won in one such ply mates.
bool child_value(unsigned result, int* value) {
    unsigned wdl = TB_GET_WDL(result);
    int dtz = static_cast<int>(TB_GET_DTZ(result)) - 1;
    if (wdl == TB_DRAW)
        *value = 0;
    else if (wdl == TB_WIN)
        *value = dtz == 0 ? -EGBB_MATE : -win_value(dtz);
    else if (wdl == TB_LOSS && dtz >= 1)
        *value = win_value(dtz);
    else
        return false; // a draw by the 50-move rule now may be none a ply later
    return true;
}

// Caches the children of men that Fathom's per-move results of its DTZ probe
// tell exactly (see child_value); the search is about to probe them. Returns
// whether the child with key wanted was among them, with its value.
bool children_store(const probe_men& men, const unsigned* results, uint64_t wanted, int* value) {
    bool found = false;
    for (int i = 0; i < TB_MAX_MOVES && results[i] != TB_RESULT_FAILED; i++) {
        unsigned result = results[i];
        int from = static_cast<int>(TB_GET_FROM(result));
        int to = static_cast<int>(TB_GET_TO(result));
        int moved = 0;
        while (moved < men.count && men.square[moved] != from) moved++;
        int v;
        if (moved == men.count || TB_GET_EP(result) || (men.occupied & (uint64_t{1} << to)) ||
            men.code[moved] == EGBB_WHITE_PAWN || men.code[moved] == EGBB_BLACK_PAWN ||
            !child_value(result, &v))
            continue;
        probe_men child = men;
        child.player = 1 - men.player;
        child.square[moved] = to;
        child.occupied = (men.occupied & ~(uint64_t{1} << from)) | uint64_t{1} << to;
        uint64_t key = position_key(child);
        cache_store(key, v);
        if (key == wanted) {
            found = true;
            *value = v;
        }
    }
    return found;
}

// Fathom's DTZ probe of a position, with its per-move results; TB_RESULT_FAILED
// when it fails.
unsigned dtz_probe(const probe_men& men, unsigned* results) {
    bitboards b(men);
    return tb_probe_root(b.colour[0], b.colour[1], b.kings, b.queens, b.rooks, b.bishops, b.knights,
                         b.pawns, 0, 0, 0, men.player == 0, results);
}

// Two ways to the value of a decided position through Fathom's DTZ probe:
// probing it ("direct"), or probing a position one move before it and reading
// its value from the per-move results ("before"). Both give the same value,
// but their costs differ tenfold and more: a DTZ file holds one side to move of
// its material, Fathom finds the other side's distances by looking at every
// move, and its probe does so for every move of the position probed. So for
// each material and side to move we keep the time each way took (nanoseconds,
// a running average; 0 until tried) and go the cheaper way.
enum dtz_way { DTZ_DIRECT, DTZ_BEFORE, DTZ_WAYS };
std::atomic<uint32_t> way_cost[MATERIAL_KEYS][2][DTZ_WAYS];
constexpr int COST_AVERAGE_SHIFT = 3; // new average = 7/8 old + 1/8 the newest time

dtz_way way_choose(const probe_men& men, int material) {
    std::atomic<uint32_t>* cost = way_cost[material][men.player];
    uint32_t direct = cost[DTZ_DIRECT].load(std::memory_order_relaxed);
    uint32_t before = cost[DTZ_BEFORE].load(std::memory_order_relaxed);
    if (direct == 0) return DTZ_DIRECT;
    return before == 0 || before < direct ? DTZ_BEFORE : DTZ_DIRECT;
}

void way_account(const probe_men& men, int material, dtz_way way,
                 std::chrono::steady_clock::time_point start) {
    int64_t elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    // Odd, so that a measured cost is never 0 (untried).
    auto sample = static_cast<uint32_t>(std::clamp<int64_t>(elapsed, 0, UINT32_MAX >> 1)) | 1;
    std::atomic<uint32_t>& cost = way_cost[material][men.player][way];
    uint32_t old = cost.load(std::memory_order_relaxed);
    uint32_t average =
        old == 0 ? sample : old - (old >> COST_AVERAGE_SHIFT) + (sample >> COST_AVERAGE_SHIFT);
    cost.store(average | 1, std::memory_order_relaxed);
}

// The value of a position whose win or loss the WDL file told (wdl) from the
// DTZ files: the win or loss by the plies to the next capture or pawn move, or
// -EGBB_MATE when the side to move is checkmated; false when they cannot tell.
bool dtz_value(const probe_men& men, uint64_t key, unsigned wdl, int* value) {
    unsigned results[TB_MAX_MOVES];
    int material = material_key(men);
    auto start = std::chrono::steady_clock::now();
    probe_men before;
    if (way_choose(men, material) == DTZ_BEFORE && men_predecessor(men, before)) {
        bool found = dtz_probe(before, results) != TB_RESULT_FAILED &&
                     children_store(before, results, key, value);
        way_account(men, material, DTZ_BEFORE, start);
        if (found) return true;
        start = std::chrono::steady_clock::now();
    }
    unsigned result = dtz_probe(men, results);
    way_account(men, material, DTZ_DIRECT, start);
    if (result == TB_RESULT_CHECKMATE) {
        *value = -EGBB_MATE;
        return true;
    }
    if (result == TB_RESULT_FAILED || TB_GET_WDL(result) != wdl) return false;
    int ignored;
    children_store(men, results, 0, &ignored);
    int dtz = static_cast<int>(TB_GET_DTZ(result));
    if (dtz < 1 || dtz > DTZ_MAX) return false;
    *value = wdl == TB_WIN ? win_value(dtz) : -win_value(dtz);
    return true;
}

// The value of a legal position whose material has a WDL file.
int value_of(const probe_men& men, uint64_t key, uint8_t flags) {
    bitboards b(men);
    unsigned wdl = tb_probe_wdl(b.colour[0], b.colour[1], b.kings, b.queens, b.rooks, b.bishops,
                                b.knights, b.pawns, 0, 0, 0, men.player == 0);
    if (wdl == TB_RESULT_FAILED) return EGBB_NOT_FOUND;
    if (wdl != TB_WIN && wdl != TB_LOSS) return 0; // a draw, also by the 50-move rule
    int value;
    if ((flags & HAS_DTZ) && dtz_value(men, key, wdl, &value)) return value;
    return wdl == TB_WIN ? win_value(DTZ_UNKNOWN) : -win_value(DTZ_UNKNOWN);
}

} // namespace

EGBB_EXPORT int load_egbb_5men(char* path, int cache_size, int load_options) {
    (void)load_options; // tables are mapped at the load whatever is asked
    pin();
    answers_clear();
    files_found.clear();
    // Without tables, what the folders hold is still counted (files of more men).
    std::string folders;
    bool usable = path != nullptr && folders_scan(path, folders);
    if (!usable || !tables_open(folders.c_str()) || !cache_allocate(cache_size)) {
        tables_open(""); // Fathom lets go of the tables of the last load
        answers_clear();
        return 0;
    }
    tables_set_up();
    for (auto& material : way_cost)
        for (auto& side : material)
            for (std::atomic<uint32_t>& cost : side) cost.store(0, std::memory_order_relaxed);
    materials.add(material_key(nullptr, 0), HAS_WDL); // two bare kings: a draw
    return 1;
}

EGBB_EXPORT int probe_egbb_5men(int player, int w_king, int b_king, int piece1, int square1,
                                int piece2, int square2, int piece3, int square3) {
    probe_men men;
    if (!men_read(men, player, w_king, b_king, piece1, square1, piece2, square2, piece3, square3))
        return EGBB_NOT_FOUND;
    uint8_t flags = materials.get(material_key(men));
    if (!(flags & HAS_WDL) || men_mover_gives_check(men)) return EGBB_NOT_FOUND;
    if (men.count == 2) return 0;
    uint64_t key = position_key(men);
    int value;
    if (cache_find(key, &value)) return value;
    value = value_of(men, key, flags);
    cache_store(key, value);
    return value;
}

EGBB_EXPORT void egbb_tables_found(int* wdl, int* dtz, int* larger) {
    *wdl = static_cast<int>(files_found.wdl.size());
    *dtz = static_cast<int>(files_found.dtz.size());
    *larger = static_cast<int>(files_found.larger.size());
}
