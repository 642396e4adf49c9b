// What the evaluation derives from the piece counts alone, cached per thread
// under the board's material key: the weighted material balance (with bishop pair
// and exchange bonus), the game phase, a code for a few small endgames, flags
// that select special evaluations in the other terms, and per-colour win scales
// that damp advantages that are hard to convert. Also the dead-draw recognizer
// the searches call in positions with few men.
//
// A record depends on the counts and on material_weight / exchange_bonus at the
// time it was computed; a later weight change does not invalidate cached records.
// Callers: the evaluation driver and its terms, recognize_draw, the searches.
#pragma once

#include "board/board.h"
#include "eval/eval_table.h"

#include <cstdint>

struct material_rec {
    uint32_t key_check;    // high half of the owning material_key
    uint8_t endgame_kind;  // ENDGAME_* code, 0 for none
    uint8_t flags;         // MATERIAL_* bits
    uint8_t side_flags[2]; // SIDE_* bits per colour
    uint8_t win_scale[2];  // share of a winning advantage kept, in sixteenths
    int16_t phase;         // 0 all pieces on .. PHASE_MAX none left
    int16_t opening;       // weighted material, White minus Black
    int16_t endgame;
};

// endgame_kind: White's men first; each named man once and nothing else.
enum : uint8_t {
    ENDGAME_NONE = 0,
    ENDGAME_KK = 1,
    ENDGAME_KBK = 2,
    ENDGAME_KKB = 3,
    ENDGAME_KNK = 4,
    ENDGAME_KKN = 5,
    ENDGAME_KPK = 6,
    ENDGAME_KKP = 7,
    ENDGAME_KQKQ = 8,
    ENDGAME_KQKP = 9,
    ENDGAME_KPKQ = 10,
    ENDGAME_KRKR = 11,
    ENDGAME_KRKP = 12,
    ENDGAME_KPKR = 13,
    ENDGAME_KBKB = 14,
    ENDGAME_KBKP = 15,
    ENDGAME_KPKB = 16,
    ENDGAME_KBPK = 17,
    ENDGAME_KKBP = 18,
    ENDGAME_KNKN = 19,
    ENDGAME_KNKP = 20,
    ENDGAME_KPKN = 21,
    ENDGAME_KNPK = 22,
    ENDGAME_KKNP = 23,
    ENDGAME_KRPKR = 24,
    ENDGAME_KRKRP = 25,
    ENDGAME_KBPKB = 26,
    ENDGAME_KBKBP = 27,
};

// flags
constexpr uint8_t MATERIAL_MAY_DRAW = 1;         // recognize_draw may find a draw
constexpr uint8_t MATERIAL_OPPOSITE_BISHOPS = 2; // one bishop each and pawns only

// side_flags[c], o the opponent of c
constexpr uint8_t SIDE_BISHOPS_PAWNS = 1; // c: bishops and pawns only, at least one pawn
constexpr uint8_t SIDE_LONE_BISHOP = 2;   // as above, at most one bishop, o has a piece
constexpr uint8_t SIDE_KNIGHT_PAWN = 4;   // c: one knight and one pawn only, o has a piece
constexpr uint8_t SIDE_KING_ATTACKED = 8; // o has a queen and at least one more piece

constexpr int WIN_SCALE_FULL = 16;
constexpr int PHASE_MAX = 256;
constexpr uint32_t MATERIAL_TABLE_SIZE = 4096;

// The material table of every thread.
extern eval_table<material_rec> material_tables[MAX_THREADS];

// Allocates the tables of threads 0 .. threads - 1 that have none; false when
// memory is refused.
bool material_tables_allocate(int threads);
// The record of the board from the thread's table; computes and stores on a miss.
// The thread's table must be allocated.
material_rec material_probe(const board_rec& board, int thread);
// A fresh record (key_check 0) from the board's kind counts and the current weights.
material_rec material_compute(const board_rec& board);
// True when the position is a recognised dead draw (bare kings and a minor, some
// king and pawn endings, wrong bishop with a rook pawn, bishops of one colour).
// No position of more than DRAW_RECOGNIZER_MEN men, kings included, is one.
constexpr int DRAW_RECOGNIZER_MEN = 4;
bool recognize_draw(const board_rec& board, int thread);

// The XOR that turns every square of a small ending so that the side owning the
// pawn plays up the board with it on files a..d: files mirrored when the pawn
// stands on e..h, then rows turned when that side is Black.
constexpr int FLIP_FILES = 15;
constexpr int FLIP_ROWS = 240;
inline int pawn_ending_flip(int pawn, int owner) {
    return (square_file(pawn) >= FILE_E ? FLIP_FILES : 0) | (owner == BLACK ? FLIP_ROWS : 0);
}

// Rule tests on normalised squares: the strong side's pawn runs up the board on
// files a..d; side is 0 when the strong side is to move.
bool kpk_is_draw(int pawn, int strong_king, int weak_king, int side);
bool kbpk_is_draw(int pawn, int bishop, int weak_king);
