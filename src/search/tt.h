// The transposition table: one process-wide cache of search results keyed by the
// 64-bit position key, shared by every search thread without locks.
//
// A key lives in one cluster of TT_CLUSTER consecutive slots starting at
// (low key word AND index_mask); TT_CLUSTER - 1 spare slots past the last
// power-of-two index let the highest cluster fit without wrap-around. A cluster
// is 64 contiguous bytes: one cache line when its first index is a multiple of
// TT_CLUSTER (the table is page-aligned), otherwise the end of one line and the
// start of the next (a lookup stops at the first slot whose key matches, so it
// often reads only the first line). Each slot is two 64-bit words (the key,
// and move/depth/stamp/value packed together) that are only ever read and
// written as relaxed atomics (std::atomic_ref), so concurrent
// readers and writers never race under the memory model; a reader may still
// see the key of one write with the data of another, which is why every
// consumer validates a table move before playing it.
//
// A slot of all zero bits is empty (depth TT_DEPTH_EMPTY is stored as 0), so
// the table comes from the system already empty. Allocating it makes every page
// resident (several threads write one byte of each, after the huge-page
// advice): the page faults of a large table cost seconds, paid before "readyok"
// and not inside the first clocked searches. A wipe writes the whole table
// (with several threads) unless no search has begun since the table was
// allocated or last wiped (every writer runs inside a search, which begins
// with tt_next_generation).
//
// Generations count the searches (0..15, wrapping); a slot's age is measured
// against the current generation, and `used` counts the slots the current
// search took over from older generations (the hashfull figure), one counter
// per search thread on its own cache line so that the threads never contend
// for one shared counter.
// Writers: the full-width search (tt_save), the root (tt_save_line); the shell
// sizes, wipes and advances the table only while no search runs.
#pragma once

#include "board/board.h"
#include "core/options.h"

#include <atomic>
#include <cstdint>

constexpr int TT_CLUSTER = 4;
constexpr int TT_GENERATIONS = 16;
constexpr int TT_DEPTH_EMPTY = -128;     // slot never written since the wipe
constexpr int TT_DEPTH_LINE_ONLY = -127; // slot holds only a move of a principal variation
constexpr int TT_DEPTH_MAX = 127;        // the greatest depth a slot holds: a value for good
constexpr int TT_VALUE_NONE = -30000;    // stored value of a line-only slot
constexpr int TT_WON_STEP = 40;          // per-ply adjustment of large non-mate values

struct trans_slot {
    uint64_t key;
    uint64_t data; // move 0-15, depth - TT_DEPTH_EMPTY 16-23, stamp 24-31, value 32-47
};
static_assert(sizeof(trans_slot) * TT_CLUSTER == 64, "a cluster is 64 bytes");

struct alignas(64) tt_used_counter {
    std::atomic<uint64_t> count;
};

// 64 GB ("Hash" 65536) are 2^32 slots and three: the count takes 64 bits, the
// mask (the low key word's bits that index a cluster) 32.
struct trans_table {
    trans_slot* slots; // null until the first allocation
    uint64_t slot_count;
    uint32_t index_mask;
    bool untouched; // no search since the allocation or the last wipe: still empty
    int generation;
    int generation_age[TT_GENERATIONS];
    tt_used_counter used[MAX_THREADS];
};

// What a lookup found; all zero when the key is absent.
struct tt_entry {
    bool found;
    int move;
    int depth;
    int bound; // bit 0 upper bound, bit 1 lower bound
    int value; // stored form: convert with score_from_table
};

extern trans_table trans;

// Start-up: the table exists without slots.
void tt_setup();
// The most megabytes the table takes: half the machine's physical memory (0
// when that is not known or below HASH_MIN_MB: then no limit).
int tt_memory_limit_mb();
// Slot count (a power of two plus TT_CLUSTER - 1) for a table of hash_mb
// megabytes (HASH_MIN_MB .. HASH_MAX_MB): the largest power of two of bytes not
// above it.
uint64_t tt_slot_count_for(int hash_mb);
// The megabytes the table takes on this machine for a table of hash_mb
// megabytes (options.hash_mb): at most tt_memory_limit_mb, and of that the
// largest power of two.
int tt_table_mb(int hash_mb);
// Allocates the table of tt_table_mb(options.hash_mb), empty and resident. The
// table must be released.
void tt_allocate();
// Frees the slots.
void tt_release();
// Empties every slot (several threads clear a large table) and restarts the
// generation count at 0.
void tt_wipe();
void tt_set_generation(int generation);
// The start of a search: the next generation (and the table may now be written).
void tt_next_generation();
// Starts loading the key's cluster into the cache (a lookup of it follows soon):
// its first line, which holds the slots a lookup reads first.
inline void tt_prefetch(uint64_t key) {
    __builtin_prefetch(trans.slots + (static_cast<uint32_t>(key) & trans.index_mask));
}
// First slot of the key's cluster whose key matches; changes nothing.
tt_entry tt_lookup(uint64_t key);
// Stores a search result (value already in stored form, bound from the entry
// window) for the search thread.
void tt_save(uint64_t key, int move, int depth, int value, int bound, int thread);
// Writes a 0-terminated principal variation played from board; board is left as it was.
void tt_save_line(const uint16_t* line, board_rec& board, int thread);
// One position of such a line: the move played there, kept as a line-only slot
// unless the key already holds a searched result.
void tt_save_line_entry(uint64_t key, int move, int thread);
// Slots claimed by the current generation, all threads together.
uint64_t tt_used();
// Slots claimed by the current generation, per mille of the slot count (at most 1000).
double tt_fill_permille();

// Stored values do not depend on the height at which they were found.
int score_to_table(int value, int height);
// The bound bits to store with score_to_table(value, height): when that form is
// clamped short of the mate range it reads back below a positive value (above a
// negative one), so only the bound that stays true is kept: the lower bound of a
// clamped positive value, the upper bound of a clamped negative one.
int bound_to_table(int value, int height, int bound);
int score_from_table(int stored, int height);
