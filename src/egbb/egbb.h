// The endgame bitbases: the outside library egbbdll.so (interface in
// egbb/egbbdll.h), opened at run time from the folder "Bitbases Path", and the
// probe the search asks for values of positions with at most five men.
//
// Loading happens on the main thread while no search runs: at start-up from the
// built-in folder and on "setoption" of either bitbase option; the callers keep
// the result in bitbases_loaded and print the warning when it is false. After a
// failed load no library is open, so bitbases_probe finds nothing. Probes come
// from every search thread at once; they only read the board and the library's
// entry point, and the library accepts concurrent probes.
#pragma once

#include "board/board.h"
#include "egbb/egbbdll.h"

// The most men, kings included, that one probe describes.
constexpr int BITBASE_MAX_MEN = EGBB_PAIRS + 2;

// Room for the library's file name: the folder followed directly by the file.
constexpr int BITBASE_NAME_SIZE = 256;

// The library was loaded by the last bitbases_load (kept by its callers).
extern bool bitbases_loaded;

// Unloads any earlier library, then opens the library's file in the folder path
// and initialises it with the folder and the cache. A "/" is added to a folder
// without one; an empty path is the working folder ("./"), and a relative one is
// taken from it. False when the name does not fit BITBASE_NAME_SIZE, the library
// does not open or lacks either export. Main thread, no search running.
bool bitbases_load(const char* path, int cache_bytes);

// The library's value of the position for the side to move (stored form, see
// egbb/egbbdll.h) into *value; false when no library is open, the position has
// more than five men, castling rights or an en-passant capture (which the
// probe cannot pass on), or the library has no answer. Reads only turn, the
// men count, castling rights, the en-passant square, the piece and pawn lists
// and the cells. Any thread.
bool bitbases_probe(const board_rec& board, int* value);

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
