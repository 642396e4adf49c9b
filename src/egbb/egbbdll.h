// The interface of the bitbase library egbbdll.so (egbbdll.dll on Windows): its
// file name, how the library marks its exports, its two C exports, their piece
// codes and the values they answer. The library (built from egbblib/) and the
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
// An export of the Syzygy library only (egbb_tables_function).
constexpr char EGBB_TABLES_EXPORT[] = "egbb_tables_found";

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
}
