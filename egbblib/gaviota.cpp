// egbbdll.so over Gaviota tables (built into <build>/egbb/): a thin layer over
// the Gaviota tablebase probing library. load_egbb_5men points Gaviota at one directory of
// tables compressed with its default scheme 4 (*.gtb.cp4) and gives it a cache;
// probe_egbb_5men translates a position from the codes of egbb/egbbdll.h,
// probes its distance to mate and answers for the side to move.
//
// Any number of search threads may call probe_egbb_5men at once. A probe of a
// material without a table in the folder (the load lists the folder) is
// answered at once, without the lock; the probes into Gaviota take turns under
// one lock. Debian's Gaviota build answers wrongly when hard probes race once
// its cache holds blocks (a few percent of the answers with eight threads); it
// also serialises on its own cache lock, so taking turns costs little (about
// 0.9 against 1.4 million probes a second with eight threads on a warm 16 MB
// cache). A load takes the same lock, so a reload never pulls the tables from
// under a probe. Unloading the shared object hands back everything Gaviota
// holds, so the engine can load us again from another folder.
#include "egbb/egbbdll.h"
#include "men.h"

#include <gtb-probe.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr int MEN_PER_SIDE = 1 + EGBB_PAIRS; // king first, then at most all the pairs
constexpr char TABLE_SUFFIX[] = ".gtb.cp4";  // the compression scheme we ask for
constexpr uint8_t HAS_TABLE = 1;

// Share of the cache, out of 128, that Gaviota keeps for win/draw/loss data.
// We only ask for distances to mate, so almost all of it holds those.
constexpr int WDL_CACHE_SHARE = 8;

// Gaviota's piece for each piece code that men_read lets through.
constexpr unsigned char gaviota_piece[EGBB_PIECE_CODES] = {
    tb_NOPIECE, tb_NOPIECE, tb_QUEEN, tb_ROOK,   tb_BISHOP, tb_KNIGHT, tb_PAWN,
    tb_NOPIECE, tb_QUEEN,   tb_ROOK,  tb_BISHOP, tb_KNIGHT, tb_PAWN,
};

std::mutex tables_lock;
const char** table_paths = nullptr; // Gaviota keeps using the list until tb_done
bool tables_ready = false;
material_set materials; // what the folder holds; read without the lock

// With tables_lock held.
void tables_release() {
    if (!tables_ready) return;
    tbcache_done();
    tb_done();
    table_paths = tbpaths_done(table_paths);
    tables_ready = false;
    materials.clear();
}

// Gaviota names a table "k<white men>k<black men>" in lower case, kings first.
void material_add_file(const std::string& name) {
    size_t suffix = sizeof TABLE_SUFFIX - 1;
    if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, TABLE_SUFFIX) != 0)
        return;
    std::string_view men(name.data(), name.size() - suffix);
    size_t second_king = men.find('k', 1);
    if (men.empty() || men[0] != 'k' || second_king == std::string_view::npos) return;
    materials.add_table(men.substr(1, second_king - 1), men.substr(second_king + 1), HAS_TABLE);
}

// One side's men in Gaviota's form: squares and pieces, each list closed by
// its end marker.
struct side_men {
    unsigned squares[MEN_PER_SIDE + 1];
    unsigned char pieces[MEN_PER_SIDE + 1];
    int count = 0;

    void add(int square, unsigned char piece) {
        squares[count] = static_cast<unsigned>(square);
        pieces[count] = piece;
        count++;
    }
    void close() {
        squares[count] = tb_NOSQUARE;
        pieces[count] = tb_NOPIECE;
    }
};

// Gaviota's answer turned into ours for the side to move.
int value_for_mover(unsigned info, unsigned plies, int player) {
    if (info == tb_DRAW) return 0;
    if (info != tb_WMATE && info != tb_BMATE) return EGBB_NOT_FOUND; // forbidden or unknown
    int mate = EGBB_MATE - static_cast<int>(plies);
    bool mover_wins = (info == tb_WMATE) == (player == tb_WHITE_TO_MOVE);
    return mover_wins ? mate : -mate;
}

} // namespace

EGBB_EXPORT int load_egbb_5men(char* path, int cache_size, int load_options) {
    (void)load_options; // tables are read on demand whatever is asked
    std::lock_guard lock(tables_lock);
    tables_release();
    if (path == nullptr) return 0;
    table_paths = tbpaths_add(tbpaths_init(), path);
    if (table_paths == nullptr) return 0;
    tb_init(0, tb_CP4, table_paths);
    tbcache_init(cache_size > 0 ? static_cast<size_t>(cache_size) : 0, WDL_CACHE_SHARE);
    tables_ready = true;
    folder_scan(path, material_add_file);
    // Gaviota knows the two bare kings without a table.
    if (materials.any()) materials.add(material_key(nullptr, 0), HAS_TABLE);
    return tb_availability() != 0 ? 1 : 0;
}

EGBB_EXPORT int probe_egbb_5men(int player, int w_king, int b_king, int piece1, int square1,
                                int piece2, int square2, int piece3, int square3) {
    probe_men men;
    if (!men_read(men, player, w_king, b_king, piece1, square1, piece2, square2, piece3, square3))
        return EGBB_NOT_FOUND;
    if (!(materials.get(material_key(men)) & HAS_TABLE)) return EGBB_NOT_FOUND;
    side_men sides[2];
    for (int i = 0; i < men.count; i++) {
        bool king = i < 2;
        int colour = king ? i : code_colour(men.code[i]);
        sides[colour].add(men.square[i],
                          king ? static_cast<unsigned char>(tb_KING) : gaviota_piece[men.code[i]]);
    }
    side_men& white = sides[0];
    side_men& black = sides[1];
    white.close();
    black.close();

    std::lock_guard lock(tables_lock);
    if (!tables_ready) return EGBB_NOT_FOUND;
    unsigned info = tb_UNKNOWN;
    unsigned plies = 0;
    if (!tb_probe_hard(static_cast<unsigned>(player), tb_NOSQUARE, tb_NOCASTLE, white.squares,
                       black.squares, white.pieces, black.pieces, &info, &plies))
        return EGBB_NOT_FOUND;
    return value_for_mover(info, plies, player);
}

// dlclose: nothing of Gaviota's may outlive us.
__attribute__((destructor)) static void egbb_unload() {
    std::lock_guard lock(tables_lock);
    tables_release();
}
