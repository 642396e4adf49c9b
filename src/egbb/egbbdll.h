// The interface of the bitbase library egbbdll.so (egbbdll.dll on Windows): its
// file name, how the library marks its exports, its two C exports that every
// such library has (load and probe), the further exports of Ostra's Syzygy
// library, their piece codes and the values they answer. The library (built
// from egbblib/) and the
// engine's binding (egbb.cpp) both include this header; the engine never links
// against the library but opens it at run time, so these are the only facts
// the two sides share.
//
// Squares are 0..63, a1 = 0 .. h8 = 63. Values are for the side to move, in the
// search's stored (height-independent) form: a mate in n plies is
// EGBB_MATE - n, being mated in n plies -(EGBB_MATE - n), a draw 0 (so a side
// to move that is mated gets -EGBB_MATE); a win known without its distance to
// mate lies between 3000 and 29744, a loss is its negation (the Syzygy
// library's values). EGBB_NOT_FOUND means the library has no answer: no
// tables for that material, or a position it does not know (an illegal one, or
// arguments outside the codes below).
#pragma once

#ifdef _WIN32
constexpr char EGBB_LIBRARY_FILE[] = "egbbdll.dll";
#define EGBB_VISIBLE __declspec(dllexport)
#else
constexpr char EGBB_LIBRARY_FILE[] = "egbbdll.so";
#define EGBB_VISIBLE __attribute__((visibility("default")))
#endif
// A function the library exports under its C name.
#define EGBB_EXPORT extern "C" EGBB_VISIBLE
constexpr char EGBB_LOAD_EXPORT[] = "load_egbb_5men";
constexpr char EGBB_PROBE_EXPORT[] = "probe_egbb_5men";
// Exports of the Syzygy library only (their functions below).
constexpr char EGBB_TABLES_EXPORT[] = "egbb_tables_found";
constexpr char EGBB_DROPPED_EXPORT[] = "egbb_table_dropped";
constexpr char EGBB_WDL_EXPORT[] = "probe_egbb_wdl";
constexpr char EGBB_ROOT_EXPORT[] = "probe_egbb_root";

// Piece codes of the (piece, square) pairs; kings are passed by square only.
constexpr int EGBB_NO_PIECE = 0;
constexpr int EGBB_WHITE_QUEEN = 2;
constexpr int EGBB_WHITE_ROOK = 3;
constexpr int EGBB_WHITE_BISHOP = 4;
constexpr int EGBB_WHITE_KNIGHT = 5;
constexpr int EGBB_WHITE_PAWN = 6;
constexpr int EGBB_BLACK_OFFSET = 6; // a black man's code is its white code + 6
constexpr int EGBB_BLACK_PAWN = EGBB_WHITE_PAWN + EGBB_BLACK_OFFSET;
constexpr int EGBB_PIECE_CODES = EGBB_BLACK_PAWN + 1;

// Men besides the two kings that one probe describes.
constexpr int EGBB_PAIRS = 3;

// The Syzygy library's values (probe_egbb_5men): a win z plies before the
// next capture or pawn move on its way is EGBB_TABLE_WIN - z (z from 1 to
// EGBB_DISTANCE_MAX), a win whose distance the tables do not give
// EGBB_TABLE_WIN_UNKNOWN, a loss the negation of the win.
constexpr int EGBB_TABLE_WIN = 25000;
constexpr int EGBB_DISTANCE_MAX =
    100; // the 50-move rule: a longer way to the next conversion draws
constexpr int EGBB_TABLE_WIN_UNKNOWN = EGBB_TABLE_WIN - EGBB_DISTANCE_MAX - 1;

// Outcomes (probe_egbb_wdl, probe_egbb_root) for the side concerned: a
// "blessed" loss and a "cursed" win are a loss and a win that the 50-move rule
// turns into a draw.
constexpr int EGBB_LOSS = -2;
constexpr int EGBB_BLESSED_LOSS = -1;
constexpr int EGBB_DRAW = 0;
constexpr int EGBB_CURSED_WIN = 1;
constexpr int EGBB_WIN = 2;

// No en-passant square.
constexpr int EGBB_NO_SQUARE = -1;

// A legal move of a position and where it leads (probe_egbb_root).
struct egbb_root_move {
    int from, to;  // 0..63
    int promotion; // the white code of the piece promoted to, EGBB_NO_PIECE for none
    int outcome;   // EGBB_LOSS .. EGBB_WIN for the side that plays the move, with the position's
                   // half-move clock
    int distance;  // plies from the position to the next capture or pawn move on the best play
                   // after the move (1 for a move that is one, and for a mate); 0 for a draw and
                   // when the DTZ files cannot tell
};
constexpr int EGBB_ROOT_MOVES_MAX = 256;

constexpr int EGBB_MATE = 30000;
constexpr int EGBB_MATE_FLOOR = 29744; // a value beyond it, or below its negation, is a mate
constexpr int EGBB_NOT_FOUND = 99999;

// The load option the engine passes. The library reads its tables on demand
// and treats every option alike.
constexpr int EGBB_LOAD_OPTION = 1;

extern "C" {
// Points the library at the tables in directory path with a cache of cache_size
// bytes; may be called again to start over with another directory or cache.
// The Syzygy library also takes a list of directories, joined by ":" (";" on
// Windows). Returns 1 when some tables were found, 0 otherwise.
typedef int (*egbb_load_function)(char* path, int cache_size, int load_options);
// The value of the position for player (0 White, 1 Black), or EGBB_NOT_FOUND.
// Unused pairs are (EGBB_NO_PIECE, any square). Safe from many threads at once.
typedef int (*egbb_probe_function)(int player, int w_king, int b_king, int piece1, int square1,
                                   int piece2, int square2, int piece3, int square3);
// The table files that the last load found in its folders: WDL files and DTZ
// files of at most EGBB_PAIRS + 2 men (each name counted once), and files of
// more men, which no probe reaches.
typedef void (*egbb_tables_function)(int* wdl, int* dtz, int* larger);
// The index-th table file that the last load found damaged and did not use,
// as its path, ": " and why, into text (size bytes, cut to fit); 0 when there
// is no such file.
typedef int (*egbb_dropped_function)(int index, char* text, int size);
// The outcome of the position for player from the WDL files alone, as if the
// half-move clock were 0 (so exact right after a capture or pawn move), with
// en_passant the square a pawn may take on (EGBB_NO_SQUARE for none):
// EGBB_LOSS .. EGBB_WIN, or EGBB_NOT_FOUND (also for an en-passant square that
// no double step can have made). A side to move that is checkmated has lost.
// Safe from many threads at once.
typedef int (*egbb_wdl_function)(int player, int w_king, int b_king, int piece1, int square1,
                                 int piece2, int square2, int piece3, int square3, int en_passant);
// Every legal move of the position with its outcome and distance, into moves
// (capacity entries), in no particular order, the half-move clock counting
// towards the 50-move rule. The number of moves, or EGBB_NOT_FOUND when the
// tables do not tell (then nothing is written). Without the DTZ files the
// outcomes come from the WDL files alone, without distances.
typedef int (*egbb_root_function)(int player, int w_king, int b_king, int piece1, int square1,
                                  int piece2, int square2, int piece3, int square3, int en_passant,
                                  int half_move_clock, egbb_root_move* moves, int capacity);
}
