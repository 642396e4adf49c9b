// What the evaluation derives from the pawns alone, cached per thread under the
// board's pawn key: the weighted structure score (doubled, isolated, backward
// pawns and candidate passers), the files of the passed pawns (scored by the
// passed-pawn term, which also looks at the pieces), a flag per colour for pawns
// still on their second rank (rook term), and, for a side whose pawns share one
// file, the square of its front pawn (special endgame scaling).
//
// Like material records, cached records keep the pawn_structure_weight they were
// computed with. Callers: the evaluation driver and its terms.
#pragma once

#include "board/board.h"
#include "eval/eval_table.h"

#include <cstdint>

struct pawn_rec {
    uint32_t key_check; // high half of the owning pawn_key
    int16_t opening;    // weighted structure score, White minus Black
    int16_t endgame;
    uint8_t pawn_flags[2];       // PAWN_ON_SECOND_RANK
    uint8_t passed_files[2];     // bit (file - FILE_A) per file holding a passed pawn
    uint8_t lone_file_square[2]; // relative row * 16 + file of the front pawn, or 0
};

constexpr uint8_t PAWN_ON_SECOND_RANK = 1;
constexpr uint32_t PAWN_TABLE_SIZE = 8192;

// Interpolation weight 0..256 by colour-relative row between a passer's value on
// the low ranks (0 up to the third rank) and on the seventh rank (256).
constexpr int PASSER_WEIGHT_FULL = 256;
extern const int passer_rank_bonus[16];
// The share b / 256 of span, rounded.
inline int passer_share(int b, int span) {
    return (b * span + PASSER_WEIGHT_FULL / 2) / PASSER_WEIGHT_FULL;
}

// The pawn table of every thread.
extern eval_table<pawn_rec> pawn_tables[MAX_THREADS];

// Allocates the tables of threads 0 .. threads - 1 that have none; false when
// memory is refused.
bool pawn_tables_allocate(int threads);
// The record of the board from the thread's table; computes and stores on a miss.
// The thread's table must be allocated.
pawn_rec pawn_probe(const board_rec& board, int thread);
// A fresh record (key_check 0) from the board's pawn bits and the current weight.
pawn_rec pawn_compute(const board_rec& board);
