// What egbblib/fathom.c adds to Fathom's interface (tbprobe.h): the checks a
// table file passes before Fathom reads it, the set-up of a material's tables
// at load time, and probes by Fathom's own functions that its interface does
// not offer (one DTZ lookup, the root's moves with their distances).
#pragma once

#include <tbprobe.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// A position as Fathom takes it: one bit per man (bit 0 a1 .. bit 63 h8), the
// en-passant square (0 for none: a1 never is one) and the side to move
// (turn true for White).
struct fathom_position {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool turn;
};

// The kinds of table file the library reads.
enum fathom_file_kind { FATHOM_WDL, FATHOM_DTZ };

// Why Fathom must not read the table file data of size bytes, which names the
// material men (the letters of its name, "KRPvKR") and holds kind; null when
// it may. The file is read as Fathom's set-up and probes will read it: every
// count, offset and index it holds must lead to bytes inside the file, its
// pieces must be the material's, and what its probes decode must be values
// that Fathom's tables can take. A file it accepts can be set up and probed at
// any position of its material without reading outside the file.
const char* fathom_table_fault(const uint8_t* data, size_t size, const char* men,
                               enum fathom_file_kind kind);

// Chooses how Fathom counts bits: with the processor's instruction where it
// has one. At every load, before tb_init.
void fathom_choose_popcount(void);

// What fathom_set_up readied.
enum { FATHOM_HAS_WDL = 1, FATHOM_HAS_DTZ = 2 };

// Sets up the WDL and the DTZ table of the material of pos, as the first probe
// of each would: maps the file and reads its headers. Returns which of the two
// are ready to probe (FATHOM_HAS_WDL, FATHOM_HAS_DTZ), also when set up
// before. pos must be one the tables can encode: distinct squares, no pawn on
// the first or last rank, no en-passant square. While no probe runs.
int fathom_set_up(const struct fathom_position* pos);

// The position's win/draw/loss for the side to move from the WDL files (-2
// loss, -1 loss that the 50-move rule makes a draw, 0 draw, 1 and 2 the wins),
// as if the half-move clock were 0, into *wdl; false when the files cannot
// tell. pos must be legal.
bool fathom_probe_wdl(const struct fathom_position* pos, int* wdl);

// The position's distance to the next capture or pawn move from the DTZ files,
// in plies, as Fathom's root probe gives it (positive for a win, negative for
// a loss, 0 for a draw; beyond 100 either way the 50-move rule makes it a
// draw), into *dtz, and whether the side to move is checkmated; false when the
// files cannot tell. pos must be legal.
bool fathom_probe_dtz(const struct fathom_position* pos, int* dtz, bool* mated);

// A legal move of the root and where it leads, for the side that plays it.
struct fathom_root_move {
    unsigned from, to; // 0..63
    unsigned promotes; // TB_PROMOTES_*
    int wdl;           // -2..2 as fathom_probe_wdl's, with the root's half-move clock
    int distance;      // plies from the root to the next capture or pawn move; 0: not known
};

// Every legal move of pos with its outcome into moves (capacity entries), the
// root's half-move clock rule50 counting towards the 50-move rule: with the
// DTZ files every decided move gets its distance; without them the outcomes
// come from the WDL files alone (distance 0). Returns the number of moves, -1
// when the WDL files cannot tell or the moves do not fit. pos must be legal.
int fathom_probe_root(const struct fathom_position* pos, unsigned rule50,
                      struct fathom_root_move* moves, int capacity);

#ifdef __cplusplus
}
#endif
