// The per-thread caches of the evaluation: each search thread owns one table of
// material records and one of pawn records, indexed by the low half of the
// board's material or pawn key, the high half kept in the entry as its check.
//
// A table is allocated and zeroed once, when its thread is made (the deferred
// initialisation, or a larger thread count later), and is never cleared,
// resized or freed. Only its
// owning thread reads and writes it, so no lock is taken. An all-zero entry has
// key_check 0: a key whose high half is 0 meets such an entry as a hit, which is
// harmless for the pawn table (no pawns gives the all-zero record and key 0).
#pragma once

#include "board/board.h"
#include "core/options.h"
#include "core/services.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

template <typename Entry> struct eval_table {
    Entry* entries; // null until allocated
    uint32_t size;  // a power of two
    uint32_t mask;  // size - 1
};

// Allocates and zeroes the tables of threads 0 .. threads - 1 that have none
// yet; false when memory is refused (the tables made so far stay).
template <typename Entry>
bool eval_tables_allocate(eval_table<Entry> (&tables)[MAX_THREADS], int threads, uint32_t size) {
    for (int t = 0; t < threads && t < MAX_THREADS; t++) {
        eval_table<Entry>& table = tables[t];
        if (table.entries != nullptr) continue;
        void* memory = calloc(size, sizeof(Entry));
        if (memory == nullptr) return false;
        table.entries = static_cast<Entry*>(memory);
        table.size = size;
        table.mask = size - 1;
    }
    return true;
}

// The entry for a 64-bit key: index from the low half, check in the high half.
inline uint32_t key_low(uint64_t key) { return static_cast<uint32_t>(key); }
inline uint32_t key_high(uint64_t key) { return static_cast<uint32_t>(key >> 32); }

// The record of the board under key from the table; on a miss it is computed
// (compute, from the board and the current weights) and stored. The table must
// be allocated.
template <typename Entry, Entry (*compute)(const board_rec&)>
inline Entry eval_table_probe(const eval_table<Entry>& table, const board_rec& board,
                              uint64_t key) {
    Entry& entry = table.entries[key_low(key) & table.mask];
    uint32_t check = key_high(key);
    if (entry.key_check != check) {
        entry = compute(board);
        entry.key_check = check;
    }
    return entry;
}
