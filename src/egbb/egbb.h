// The endgame bitbases: the outside library egbbdll.so (interface in
// egbb/egbbdll.h), opened at run time from the folder "Bitbases Path" or, for
// "SyzygyPath", Ostra's own Syzygy library found beside the engine's program,
// and the probe the search asks for values of positions with at most five men.
//
// Loading happens on the main thread while no search runs: bitbases_reload, the
// loading policy, runs at start-up and on "setoption" of a bitbase option.
// Every load and unload keeps bitbases_loaded; after a failed load no library
// is open, so bitbases_probe finds nothing. Probes come from every search thread at once;
// they only read the board and the library's entry point, and the library
// accepts concurrent probes.
#pragma once

#include "board/board.h"
#include "egbb/egbbdll.h"

// The most men, kings included, that one probe describes.
constexpr int BITBASE_MAX_MEN = EGBB_PAIRS + 2;

// Room for the library's file name: the folder followed directly by the file.
constexpr int BITBASE_NAME_SIZE = 256;

// Room for the text a load hands the library (a "SyzygyPath" of any length a
// command line can carry) and for the names of Ostra's own libraries.
constexpr int BITBASE_FOLDERS_SIZE = 65536;
constexpr int BITBASE_OWN_NAME_SIZE = 4096;

// The file that "make install", the package and the archives put into the
// bitbase folder they ship, and a build folder's egbb/ lacks: the start-up may
// load that folder (bitbases_bundled_folder), so that an installed engine has
// bitbases without a setting while the tests start without them.
constexpr char BITBASE_BUNDLE_MARKER[] = "bundled-with-ostra";

// A library is open: the last load succeeded and nothing unloaded it since.
// Written by the loads below, read by the search and the report.
extern bool bitbases_loaded;

// Loads the bitbases from the options, with a cache of "Bitbases Cache Size":
// while "SyzygyPath" is set (not empty, not "<empty>"), Ostra's own Syzygy
// library over its folders, with one info string line on the tables found;
// otherwise the library of "Bitbases Path", or, when that is the built-in
// folder and does not load, the bitbase folder that came with the engine, with
// the warning when neither loads. At start-up and after a "setoption" of any of
// the three options. Main thread, no search running.
void bitbases_reload();
// "EgbbProbe not Loaded!" on standard output.
void print_bitbase_warning();

// Unloads any earlier library, then opens the library's file in the folder path
// and initialises it with the folder and the cache. A "/" is added to a folder
// without one; an empty path is the working folder ("./"), and a relative one is
// taken from it. False when the name does not fit BITBASE_NAME_SIZE, the library
// does not open or lacks either export. Main thread, no search running.
bool bitbases_load(const char* path, int cache_bytes);

// Unloads any earlier library, then opens the library file (a path) and
// initialises it with the text folders, as given (the Syzygy library takes a
// list of folders), and the cache. False when the text does not fit
// BITBASE_FOLDERS_SIZE, the library does not open or lacks either export.
// Main thread, no search running.
bool bitbases_load_file(const char* file, const char* folders, int cache_bytes);

// Unloads the library, if one is open. Main thread, no search running.
void bitbases_unload();

// What the last load found in its folders, when the library tells (the Syzygy
// library's optional export): table files of at most five men, as WDL and DTZ
// files, and files of more men, which no probe reaches.
struct bitbase_tables {
    int wdl;
    int dtz;
    int larger;
};
// True with the counts when the library open tells them.
bool bitbases_tables_found(bitbase_tables* found);

// Where Ostra keeps its own libraries, relative to the folder of its program:
// the Syzygy library in syzygy/ (the archives), ../lib/ostra/syzygy/ (make
// install, the package) or egbb-syzygy/ (a build folder), and the Gaviota
// bitbase folder in egbb/ (the archives) or ../lib/ostra/egbb/ (installed).

// The name of Ostra's own Syzygy library into buffer (BITBASE_OWN_NAME_SIZE
// bytes): the first of its places that holds the library's file. False when
// none does, or the system does not tell where the program is.
bool bitbases_own_syzygy_library(char* buffer);

// The bitbase folder that came with the engine, with its "/", into buffer
// (BITBASE_OWN_NAME_SIZE bytes): the first of its places that holds
// BITBASE_BUNDLE_MARKER. False when none does (a build folder, an engine copied
// away from its folder).
bool bitbases_bundled_folder(char* buffer);

// The library's value of the position for the side to move (stored form, see
// egbb/egbbdll.h) into *value; false when no library is open, the position has
// more than five men, castling rights or an en-passant capture (which the
// probe cannot pass on), or the library has no answer. Reads only turn, the
// men count, castling rights, the en-passant square, the piece and pawn lists
// and the cells (the probes below the half-move clock too). Any thread.
bool bitbases_probe(const board_rec& board, int* value);

// Ostra's Syzygy library gives more than values: a position's outcome from
// the WDL files, and a root's moves with their outcomes and distances to the
// next capture or pawn move (egbb/egbbdll.h). True while such a library is open.
bool bitbases_probes_outcomes();

// The outcome (EGBB_LOSS .. EGBB_WIN) of the position for the side to move
// from the WDL files, exact when the half-move clock is 0, into *outcome;
// false when bitbases_probes_outcomes is false, the position has more than
// five men or castling rights, or the library has no answer. Any thread.
bool bitbases_probe_wdl(const board_rec& board, int* outcome);

// Every legal move of the position with its outcome and distance under the
// position's half-move clock, into moves (capacity entries); their number, or
// -1 as bitbases_probe_wdl's false.
int bitbases_probe_root(const board_rec& board, egbb_root_move* moves, int capacity);

// The index-th table file the last load found damaged and left unused, as its
// path, ": " and why, into text (size bytes); false when there is none (or the
// library does not tell).
bool bitbases_dropped_file(int index, char* text, int size);

// For display: plays the 0-terminated line on board (a scratch copy of its
// first position, left at the end of the line) and, when the tables give the
// last position a mate (a value with its distance), extends the line to the
// mate, at each step with the move whose position has the best table value for
// the side that plays it (the first such move in generation order), as long as
// that value is the same side's mate and nearer. A win without a mate distance
// is not followed. The line holds capacity entries with its 0; a line with a
// null move is left as it is. Returns the new number of moves. Any thread, on
// its own board and line.
int bitbases_extend_line(board_rec& board, uint16_t* line, int capacity);
