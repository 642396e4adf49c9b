#include "search/tt.h"

#include "board/move.h"
#include "board/values.h"
#include "core/options.h"
#include "core/services.h"
#include "platform/platform.h"
#include "platform/threads.h"

trans_table trans;

namespace {

constexpr int STAMP_BOUND_MASK = 3;
constexpr int STAMP_GENERATION_SHIFT = 4;
constexpr uint64_t BYTES_PER_MB = uint64_t{1} << 20;

// A slot's data word, unpacked.
struct slot_data {
    int move;
    int depth;
    int stamp;
    int value;
};

constexpr slot_data unpack(uint64_t word) {
    return {static_cast<int>(word & 0xFFFF), static_cast<int>((word >> 16) & 0xFF) + TT_DEPTH_EMPTY,
            static_cast<int>((word >> 24) & 0xFF), static_cast<int16_t>((word >> 32) & 0xFFFF)};
}

constexpr uint64_t pack(const slot_data& d) {
    return static_cast<uint64_t>(d.move & 0xFFFF) |
           (static_cast<uint64_t>((d.depth - TT_DEPTH_EMPTY) & 0xFF) << 16) |
           (static_cast<uint64_t>(d.stamp & 0xFF) << 24) |
           (static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int16_t>(d.value))) << 32);
}

int stamp_generation(int stamp) { return stamp >> STAMP_GENERATION_SHIFT; }
int make_stamp(int generation, int bound) { return (generation << STAMP_GENERATION_SHIFT) | bound; }

trans_slot* cluster_of(uint64_t key) {
    return trans.slots + (static_cast<uint32_t>(key) & trans.index_mask);
}

// The only accesses to a slot's words.
uint64_t load_word(const uint64_t& word) {
    return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(word)).load(std::memory_order_relaxed);
}
void store_word(uint64_t& word, uint64_t value) {
    std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
}

uint64_t load_data(const trans_slot& slot) { return load_word(slot.data); }
uint64_t load_key(const trans_slot& slot) { return load_word(slot.key); }

void store(trans_slot& slot, uint64_t key, const slot_data& d) {
    store_word(slot.data, pack(d));
    store_word(slot.key, key);
}

// A slot found under its key is written only when its data changes: most
// stores of a search with several threads repeat what the slot holds, and an
// unchanged cache line need not be taken from the other processors' caches.
void store_changed(trans_slot& slot, uint64_t key, uint64_t old, const slot_data& d) {
    if (pack(d) != old) store(slot, key, d);
}

// Each counter has one writer: a plain load and store is enough.
void count_claim(const slot_data& d, int thread) {
    if (stamp_generation(d.stamp) != trans.generation) {
        std::atomic<uint64_t>& n = trans.used[thread].count;
        n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
}

int find_key(const trans_slot* cluster, uint64_t key) {
    for (int i = 0; i < TT_CLUSTER; i++)
        if (load_key(cluster[i]) == key) return i;
    return -1;
}

// The oldest generation first, then empty and line-only slots, then the
// shallowest result, then the one with fewer bound bits; the earlier slot on ties.
int replacement_choice(const trans_slot* cluster) {
    int best = 0;
    int best_score = 0;
    for (int i = 0; i < TT_CLUSTER; i++) {
        slot_data d = unpack(load_data(cluster[i]));
        int age = trans.generation_age[stamp_generation(d.stamp)];
        int score = (age * 256 - d.depth) * 4 - (d.stamp & STAMP_BOUND_MASK);
        if (i == 0 || score > best_score) {
            best = i;
            best_score = score;
        }
    }
    return best;
}

} // namespace

void tt_setup() {
    trans.slots = nullptr;
    trans.slot_count = 0;
    trans.index_mask = 0;
    tt_set_generation(0);
    tt_wipe();
}

int tt_memory_limit_mb() {
    uint64_t half_memory = platform_physical_memory_mb() / 2;
    if (half_memory < HASH_MIN_MB) return 0;
    return half_memory < HASH_MAX_MB ? static_cast<int>(half_memory) : HASH_MAX_MB;
}

// The largest power of two of bytes not above the size, in 16-byte slots.
uint64_t tt_slot_count_for(int hash_mb) {
    uint64_t bytes = static_cast<uint64_t>(hash_mb) * BYTES_PER_MB;
    uint64_t power = 1;
    while (power <= bytes) power <<= 1;
    return power / 32 + (TT_CLUSTER - 1);
}

size_t table_bytes(uint64_t slot_count) {
    return static_cast<size_t>(slot_count) * sizeof(trans_slot);
}

int tt_table_mb(int hash_mb) {
    int limit_mb = tt_memory_limit_mb();
    if (limit_mb > 0 && hash_mb > limit_mb) hash_mb = limit_mb;
    return static_cast<int>((tt_slot_count_for(hash_mb) - (TT_CLUSTER - 1)) * sizeof(trans_slot) /
                            BYTES_PER_MB);
}

// The huge-page advice comes before the first touch, which is when the system
// chooses the kind of page.
void tt_allocate() {
    uint64_t count = tt_slot_count_for(tt_table_mb(options.hash_mb));
    size_t bytes = table_bytes(count);
    void* memory = platform_table_alloc(bytes);
    if (memory == nullptr) fatal_error("my_malloc(): malloc(): %s\n", platform_error_text());
    platform_advise_huge_pages(memory, bytes);
    platform_touch_zeroed_memory(memory, bytes);
    trans.slots = static_cast<trans_slot*>(memory); // zero bits: every slot empty
    trans.slot_count = count;
    trans.index_mask = static_cast<uint32_t>(count - TT_CLUSTER);
    trans.untouched = true;
    tt_set_generation(0);
}

void tt_release() {
    platform_table_free(trans.slots, table_bytes(trans.slot_count));
    trans.slots = nullptr;
    trans.slot_count = 0;
    trans.index_mask = 0;
}

// No search runs during a wipe: plain writes do.
void tt_wipe() {
    static_assert(pack({0, TT_DEPTH_EMPTY, 0, 0}) == 0, "an empty slot is all zero bits");
    tt_set_generation(0);
    if (trans.slots != nullptr && !trans.untouched)
        platform_clear_memory(trans.slots, table_bytes(trans.slot_count));
    trans.untouched = true;
}

void tt_set_generation(int generation) {
    trans.generation = generation;
    for (int i = 0; i < TT_GENERATIONS; i++)
        trans.generation_age[i] = (generation - i + TT_GENERATIONS) % TT_GENERATIONS;
    for (tt_used_counter& n : trans.used) n.count.store(0, std::memory_order_relaxed);
}

void tt_next_generation() {
    trans.untouched = false;
    tt_set_generation((trans.generation + 1) % TT_GENERATIONS);
}

tt_entry tt_lookup(uint64_t key) {
    const trans_slot* cluster = cluster_of(key);
    int i = find_key(cluster, key);
    if (i < 0) return {false, 0, 0, 0, 0};
    slot_data d = unpack(load_data(cluster[i]));
    return {true, d.move, d.depth, d.stamp & STAMP_BOUND_MASK, d.value};
}

void tt_save(uint64_t key, int move, int depth, int value, int bound, int thread) {
    trans_slot* cluster = cluster_of(key);
    int i = find_key(cluster, key);
    if (i < 0) {
        trans_slot& slot = cluster[replacement_choice(cluster)];
        count_claim(unpack(load_data(slot)), thread);
        store(slot, key, {move, depth, make_stamp(trans.generation, bound), value});
        return;
    }
    trans_slot& slot = cluster[i];
    uint64_t old = load_data(slot);
    slot_data d = unpack(old);
    count_claim(d, thread);
    if (depth < d.depth) {
        // A deeper result stays; it only becomes current and gains a missing move.
        if (d.move == 0) d.move = move;
        d.stamp = make_stamp(trans.generation, d.stamp & STAMP_BOUND_MASK);
    } else {
        if (move != 0) d.move = move;
        d.depth = depth;
        d.stamp = make_stamp(trans.generation, bound);
        d.value = value;
    }
    store_changed(slot, key, old, d);
}

// Claims a slot for a position of the principal variation: a searched slot only
// becomes current (and gains a missing move); otherwise it holds just the move.
void tt_save_line_entry(uint64_t key, int move, int thread) {
    trans_slot* cluster = cluster_of(key);
    int i = find_key(cluster, key);
    if (i >= 0) {
        uint64_t old = load_data(cluster[i]);
        slot_data d = unpack(old);
        count_claim(d, thread);
        if (d.depth > TT_DEPTH_LINE_ONLY) {
            d.stamp = make_stamp(trans.generation, d.stamp & STAMP_BOUND_MASK);
            if (d.move == 0) d.move = move;
            store_changed(cluster[i], key, old, d);
            return;
        }
    } else {
        i = replacement_choice(cluster);
        count_claim(unpack(load_data(cluster[i])), thread);
    }
    store(cluster[i], key,
          {move, TT_DEPTH_LINE_ONLY, make_stamp(trans.generation, 0), TT_VALUE_NONE});
}

// Positions are written from the end of the line back to its first move.
void tt_save_line(const uint16_t* line, board_rec& board, int thread) {
    int move = line[0];
    if (move == MOVE_NONE || move == MOVE_NULL) return;
    undo_rec undo;
    make_move(board, move, undo);
    tt_save_line(line + 1, board, thread);
    unmake_move(board, move, undo);
    tt_save_line_entry(board.key, move, thread);
}

uint64_t tt_used() {
    uint64_t sum = 0;
    for (const tt_used_counter& n : trans.used) sum += n.count.load(std::memory_order_relaxed);
    return sum;
}

// Two threads that claim one old slot at the same moment both count it, so the
// sum can pass the slot count; the permille is capped at 1000.
double tt_fill_permille() {
    if (trans.slot_count == 0) return 0.0;
    uint64_t used = tt_used();
    if (used > trans.slot_count) used = trans.slot_count;
    return 1000.0 * static_cast<double>(used) / static_cast<double>(trans.slot_count);
}

// A large non-mate value moves by TT_WON_STEP per ply of height; far from the
// root that would carry it past MATE_FLOOR (read back as a mate) or out of the
// 16-bit field, so its stored form stops just short of the mate range.
int score_to_table(int value, int height) {
    if (value > MATE_FLOOR) return value + height;
    if (value > WON_FLOOR && value < MATE_FLOOR) {
        int stored = value + TT_WON_STEP * height;
        return stored < MATE_FLOOR ? stored : MATE_FLOOR - 1;
    }
    if (value < -WON_FLOOR && value > -MATE_FLOOR) {
        int stored = value - TT_WON_STEP * height;
        return stored > -MATE_FLOOR ? stored : -(MATE_FLOOR - 1);
    }
    if (value < -MATE_FLOOR) return value - height;
    return value;
}

int bound_to_table(int value, int height, int bound) {
    if (value > WON_FLOOR && value < MATE_FLOOR && value + TT_WON_STEP * height >= MATE_FLOOR)
        return bound & BOUND_LOWER;
    if (value < -WON_FLOOR && value > -MATE_FLOOR && value - TT_WON_STEP * height <= -MATE_FLOOR)
        return bound & BOUND_UPPER;
    return bound;
}

int score_from_table(int stored, int height) {
    if (stored > MATE_FLOOR) return stored - height;
    if (stored > WON_FLOOR && stored < MATE_FLOOR) return stored - TT_WON_STEP * height;
    if (stored < -WON_FLOOR && stored > -MATE_FLOOR) return stored + TT_WON_STEP * height;
    if (stored < -MATE_FLOOR) return stored + height;
    return stored;
}
