// egbbdll.so, the engine's bitbase library: a thin layer over the Gaviota
// tablebase probing library. load_egbb_5men points Gaviota at one directory of
// tables compressed with its default scheme 4 (*.gtb.cp4) and gives it a cache;
// probe_egbb_5men translates a position from the codes of egbb/egbbdll.h,
// probes its distance to mate and answers for the side to move.
//
// Any number of search threads may call probe_egbb_5men at once, but the
// probes into Gaviota take turns under one lock. Debian's Gaviota build
// answers wrongly when hard probes race once its cache holds blocks (a few
// percent of the answers with eight threads); it also serialises on its own
// cache lock, so taking turns costs little (about 0.9 against 1.4 million
// probes a second with eight threads on a warm 16 MB cache). A load takes the
// same lock, so a reload never pulls the tables from under a probe. Unloading
// the shared object hands back everything Gaviota holds, so the engine can
// load us again from another folder.
#include "egbb/egbbdll.h"

#include <gtb-probe.h>

#include <cstdint>
#include <mutex>

namespace {

constexpr int SQUARES = 64;
constexpr int MEN_PER_SIDE = 1 + EGBB_PAIRS; // king first, then at most all the pairs

// Share of the cache, out of 128, that Gaviota keeps for win/draw/loss data.
// We only ask for distances to mate, so almost all of it holds those.
constexpr int WDL_CACHE_SHARE = 8;

// Gaviota's piece for each of our piece codes; tb_NOPIECE marks the codes that
// a pair may not carry (0 is skipped before this; 1 and 7 would be kings,
// which come by square only).
constexpr unsigned char gaviota_piece[EGBB_PIECE_CODES] = {
    tb_NOPIECE, tb_NOPIECE, tb_QUEEN, tb_ROOK,   tb_BISHOP, tb_KNIGHT, tb_PAWN,
    tb_NOPIECE, tb_QUEEN,   tb_ROOK,  tb_BISHOP, tb_KNIGHT, tb_PAWN,
};

std::mutex tables_lock;
const char** table_paths = nullptr; // Gaviota keeps using the list until tb_done
bool tables_ready = false;

// With tables_lock held.
void tables_release() {
    if (!tables_ready) return;
    tbcache_done();
    tb_done();
    table_paths = tbpaths_done(table_paths);
    tables_ready = false;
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

bool on_board(int square) { return square >= 0 && square < SQUARES; }

// Claims square in the occupancy set; false when it is off the board or taken.
bool claim(uint64_t& occupied, int square) {
    if (!on_board(square)) return false;
    uint64_t bit = uint64_t{1} << square;
    if (occupied & bit) return false;
    occupied |= bit;
    return true;
}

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
    return tb_availability() != 0 ? 1 : 0;
}

EGBB_EXPORT int probe_egbb_5men(int player, int w_king, int b_king, int piece1, int square1,
                                int piece2, int square2, int piece3, int square3) {
    if (player != tb_WHITE_TO_MOVE && player != tb_BLACK_TO_MOVE) return EGBB_NOT_FOUND;
    uint64_t occupied = 0;
    side_men white, black;
    if (!claim(occupied, w_king) || !claim(occupied, b_king)) return EGBB_NOT_FOUND;
    white.add(w_king, tb_KING);
    black.add(b_king, tb_KING);

    const int pieces[EGBB_PAIRS] = {piece1, piece2, piece3};
    const int squares[EGBB_PAIRS] = {square1, square2, square3};
    for (int i = 0; i < EGBB_PAIRS; i++) {
        int code = pieces[i];
        if (code == EGBB_NO_PIECE) continue;
        if (code < 0 || code >= EGBB_PIECE_CODES || gaviota_piece[code] == tb_NOPIECE)
            return EGBB_NOT_FOUND;
        if (!claim(occupied, squares[i])) return EGBB_NOT_FOUND;
        side_men& side = code > EGBB_BLACK_OFFSET ? black : white;
        side.add(squares[i], gaviota_piece[code]);
    }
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
