// The static evaluation: the value of a position for the side to move, in
// centipawns. Every term is a pair (opening, endgame) from White's point of view:
// the cached material and pawn records, the board's piece-square sums, tempo and
// fixed patterns, then (unless the lazy exit is taken) piece activity, king
// safety and passed pawns. The pair is blended by the phase and the result
// scaled by the win scale of the side that is ahead, which the special-endgame
// rules may only lower, and clamped below the mate range.
//
// evaluate never changes the board and writes only into the calling thread's
// material and pawn tables, so threads evaluate without locks. Callers: the
// searches (evaluate_cached), the tests (evaluate), the "eval" command and the
// developer tool (eval_trace_send).
//
// The searches evaluate many positions more than once (re-searches, and the
// quiescence search has no table), so each thread keeps the results of its
// current search by position key: the value before the expensive terms (what
// the lazy exit returns) and the full value, whichever were computed. A hit
// answers exactly what evaluate would: the lazy test is made again with the
// new window, and the material and pawn tables are probed as evaluate probes
// them, so that they hold what they would hold without the cache.
#pragma once

#include "board/board.h"
#include "board/values.h"
#include "core/options.h"
#include "eval/material.h"
#include "eval/pawns.h"

#include <cstdint>

// Static values stay below the mate range of the search.
constexpr int EVAL_LIMIT = MATE_FLOOR;
constexpr int TEMPO_OPENING = 20;
constexpr int TEMPO_ENDGAME = 10;

// The opening/endgame pair blended by phase 0..PHASE_MAX, truncating toward zero.
inline int blend(int opening, int endgame, int phase) {
    return (opening * (PHASE_MAX - phase) + endgame * phase) / PHASE_MAX;
}

// v scaled by the win scale of the side it favours (White's when v > 0, Black's
// when v < 0), truncating toward zero.
inline int apply_win_scale(int v, const int win_scale[2]) {
    if (v > 0) return v * win_scale[WHITE] / WIN_SCALE_FULL;
    if (v < 0) return v * win_scale[BLACK] / WIN_SCALE_FULL;
    return 0;
}

// Never changes the board; alpha and beta are used only by the lazy exit. The
// thread's material and pawn tables must be allocated.
int evaluate(board_rec& board, int alpha, int beta, int thread);
// One thread's cache: direct-mapped by the low bits of the position key, the
// whole key kept as the check.
// A thread's evaluation tables together take 480 KB, less than its cache and
// pawn table took before the material table grew and the king-shelter cache
// came, so that a helper thread costs no more memory than then: this cache
// 256 KB, the pawn table 128 KB, the material table 64 KB and the shelter cache
// 32 KB. In the bench two positions in three miss this cache at any size from
// 16384 to 65536 entries, one in twenty-three the pawn table, and one in ninety the
// material table (one in twenty-two at 256 entries).
constexpr int EVAL_CACHE_SIZE = 16384;
constexpr int EVAL_UNKNOWN = INT32_MIN;
struct eval_cache_entry {
    uint64_t key;
    int32_t full; // EVAL_UNKNOWN until computed
    int32_t lazy; // EVAL_UNKNOWN until computed, or where the lazy exit does not apply
};
struct alignas(64) eval_cache {
    eval_cache_entry entry[EVAL_CACHE_SIZE];
};
static_assert(sizeof(eval_cache) == 256 * 1024);
static_assert(PAWN_TABLE_SIZE * sizeof(pawn_rec) == 128 * 1024);
static_assert(MATERIAL_TABLE_SIZE * sizeof(material_rec) == 64 * 1024);
// Made with the thread's other tables (eval_thread_tables_make), never freed.
extern eval_cache* eval_caches[MAX_THREADS];

// Makes the evaluation's tables of threads 0 .. threads - 1 where they do not
// exist yet: the cache below, the material and pawn tables and the king-shelter
// caches. False when memory is refused (what was made stays). No search runs.
bool eval_thread_tables_make(int threads);

// Starts loading the cache entry of a key into the processor's cache.
inline void eval_cache_prefetch(uint64_t key, int thread) {
    __builtin_prefetch(&eval_caches[thread]->entry[key & (EVAL_CACHE_SIZE - 1)]);
}
// evaluate through the thread's cache; the cache must have been cleared since
// the weights last changed (eval_cache_clear at the start of every search).
int evaluate_cached(board_rec& board, int alpha, int beta, int thread);
// Forgets every result in the thread's cache.
void eval_cache_clear(int thread);

// The terms of the breakdown, in the order the evaluation adds them.
enum eval_term {
    TERM_MATERIAL,
    TERM_PST,
    TERM_PAWNS,
    TERM_TEMPO,
    TERM_PATTERNS,
    TERM_PIECES,
    TERM_KING_SAFETY,
    TERM_PASSED_PAWNS,
    TERM_COUNT
};
extern const char* const eval_term_name[TERM_COUNT];

struct eval_trace {
    material_rec material;
    pawn_rec pawns;
    int opening[TERM_COUNT]; // each term's contribution after its weight, White's view
    int endgame[TERM_COUNT];
    int win_scale[2]; // the scales applied at the end
    int value;        // the result for the side to move
};

// evaluate without the lazy exit, recording every term. Terms that the
// evaluation does not reach (a drawn material entry stops it early) stay 0.
int evaluate_traced(board_rec& board, int thread, eval_trace& trace);
// The trace of evaluate_traced as protocol lines: the material and pawn records,
// each term's pair after its weight (White's view), the final win scales and the
// value for the side to move ("eval V"). The engine's "eval" command and the
// developer tool's print it.
void eval_trace_send(board_rec& board, int thread);
