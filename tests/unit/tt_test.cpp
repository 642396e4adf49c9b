// The transposition table: sizing, the replacement rule, line-only slots,
// generations and the hashfull count, and the height-independent value form.
#include "board/fen.h"
#include "board/move.h"
#include "board/values.h"
#include "core/options.h"
#include "platform/platform.h"
#include "search/tt.h"
#include "shell/uci.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int BOUND_NONE = 0;

class TransTable : public ::testing::Test {
  protected:
    void SetUp() override {
        options_reset();
        option_set(OPT_HASH, "4");
        tt_setup();
        tt_allocate();
    }
    void TearDown() override { tt_release(); }
};

// Keys that share one cluster: equal low words, different high words.
uint64_t cluster_key(int n, uint32_t low = 0x1234) { return (uint64_t(n + 1) << 32) | low; }

} // namespace

// 64 GB are 2^32 slots and three: the count must not wrap at 32 bits. A value
// below the minimum takes the default size.
TEST(TransTableSizing, PowerOfTwoOfBytesNotAboveTheOption) {
    struct {
        const char* hash;
        uint64_t slots;
    } cases[] = {
        {"16", (1u << 20) + 3},           {"20", (1u << 20) + 3},      {"4", (1u << 18) + 3},
        {"1024", (1u << 26) + 3},         {"2", (1u << 20) + 3},       {"0", (1u << 20) + 3},
        {"-5", (1u << 20) + 3},           {"31", (1u << 20) + 3},      {"2048", (1u << 27) + 3},
        {"65535", (1ull << 31) + 3},      {"65536", (1ull << 32) + 3}, {"65537", (1ull << 32) + 3},
        {"2000000000", (1ull << 32) + 3},
    };
    for (const auto& c : cases) {
        option_set(OPT_HASH, c.hash);
        EXPECT_EQ(tt_slot_count_for(options.hash_mb), c.slots) << c.hash;
    }
    EXPECT_EQ(HASH_MAX_MB, 65536) << "a 64-bit build";
    options_reset();
}

// The table takes at most half the physical memory: a huge "Hash" is sized
// from that half (a power of two of bytes not above it). Sized, not allocated:
// an allocated table is resident, and half this machine is too much for a test.
TEST(TransTableSizing, HugeValuesAreClampedToHalfTheMemory) {
    int limit = tt_memory_limit_mb();
    ASSERT_GE(limit, HASH_MIN_MB) << "the machine's memory is known";
    EXPECT_LE(uint64_t(limit), platform_physical_memory_mb() / 2);
    for (const std::string& hash :
         {std::to_string(limit + 1), std::string("65536"), std::string("2000000000")}) {
        option_set(OPT_HASH, hash.c_str());
        int table = tt_table_mb(options.hash_mb);
        EXPECT_LE(table, limit) << hash;
        EXPECT_GT(table, limit / 2) << hash;
        EXPECT_EQ(table & (table - 1), 0) << hash;
    }
    EXPECT_EQ(tt_table_mb(64), 64);
    EXPECT_EQ(tt_table_mb(100), 64);
    option_set(OPT_HASH, "2");
    EXPECT_EQ(tt_table_mb(options.hash_mb), 16);
    options_reset();
}

TEST_F(TransTable, HashOptionBelowFourAfterInitialisationLeavesTheTable) {
    // Before the deferred initialisation "Hash" only stores the text; with 2 in
    // effect at the allocation the table gets the default size.
    char small[] = "setoption name Hash value 2";
    setoption_command(small);
    tt_release();
    tt_allocate();
    EXPECT_EQ(trans.slot_count, (1u << 20) + 3);
    initialised = true;
    setoption_command(small);
    EXPECT_EQ(trans.slot_count, (1u << 20) + 3);
    char larger[] = "setoption name Hash value 4";
    setoption_command(larger);
    EXPECT_EQ(trans.slot_count, (1u << 18) + 3);
    initialised = false;
}

TEST_F(TransTable, LookupAndUpdateOfAPresentKey) {
    EXPECT_FALSE(tt_lookup(cluster_key(0)).found);
    tt_save(cluster_key(0), 0x111, 8, 50, BOUND_EXACT, 0);
    tt_entry e = tt_lookup(cluster_key(0));
    EXPECT_TRUE(e.found);
    EXPECT_EQ(e.move, 0x111);
    EXPECT_EQ(e.depth, 8);
    EXPECT_EQ(e.bound, BOUND_EXACT);
    EXPECT_EQ(e.value, 50);

    // Shallower result: the deeper one stays, a missing move is not needed here.
    tt_next_generation();
    tt_save(cluster_key(0), 0x222, 3, -70, BOUND_UPPER, 0);
    e = tt_lookup(cluster_key(0));
    EXPECT_EQ(e.move, 0x111);
    EXPECT_EQ(e.depth, 8);
    EXPECT_EQ(e.value, 50);
    EXPECT_EQ(tt_used(), 1u) << "refreshed into the current generation";

    // Equal or deeper: replaced, but a move 0 keeps the old move.
    tt_save(cluster_key(0), 0, 8, -10, BOUND_LOWER, 0);
    e = tt_lookup(cluster_key(0));
    EXPECT_EQ(e.move, 0x111);
    EXPECT_EQ(e.bound, BOUND_LOWER);
    EXPECT_EQ(e.value, -10);
    EXPECT_EQ(tt_used(), 1u) << "already current";
}

TEST_F(TransTable, DeeperSlotWithoutMoveGainsTheShallowerMove) {
    tt_save(cluster_key(0), 0, 9, 5, BOUND_UPPER, 0);
    tt_save(cluster_key(0), 0x333, 2, 99, BOUND_LOWER, 0);
    tt_entry e = tt_lookup(cluster_key(0));
    EXPECT_EQ(e.move, 0x333);
    EXPECT_EQ(e.depth, 9);
    EXPECT_EQ(e.bound, BOUND_UPPER);
    EXPECT_EQ(e.value, 5);
}

TEST_F(TransTable, ReplacementPrefersOldThenShallowThenFewerBoundBits) {
    // Four current slots of equal depth: the fewest bound bits goes, the first on ties.
    tt_next_generation();
    tt_save(cluster_key(0), 1, 5, 0, BOUND_EXACT, 0);
    tt_save(cluster_key(1), 2, 5, 0, BOUND_LOWER, 0);
    tt_save(cluster_key(2), 3, 5, 0, BOUND_UPPER, 0);
    tt_save(cluster_key(3), 4, 5, 0, BOUND_LOWER, 0);
    tt_save(cluster_key(4), 5, 5, 0, BOUND_EXACT, 0);
    EXPECT_FALSE(tt_lookup(cluster_key(2)).found);
    for (int n : {0, 1, 3, 4}) EXPECT_TRUE(tt_lookup(cluster_key(n)).found) << n;

    // The shallowest current slot goes before deeper ones.
    tt_save(cluster_key(0), 1, 9, 0, BOUND_EXACT, 0);
    tt_save(cluster_key(4), 5, 9, 0, BOUND_EXACT, 0);
    tt_save(cluster_key(3), 4, 7, 0, BOUND_LOWER, 0);
    tt_save(cluster_key(1), 2, 2, 0, BOUND_EXACT, 0); // shallower: the stored depth 5 stays
    tt_save(cluster_key(5), 6, 1, 0, BOUND_EXACT, 0);
    EXPECT_FALSE(tt_lookup(cluster_key(1)).found);
    EXPECT_EQ(tt_used(), 4u) << "only the wiped slots were claimed";

    // A slot of an older generation goes first, whatever its depth.
    tt_next_generation();
    tt_save(cluster_key(0), 1, 30, 0, BOUND_EXACT, 0); // now current and deepest
    tt_save(cluster_key(6), 7, 1, 0, BOUND_NONE, 0);
    int present = 0;
    for (int n = 0; n <= 6; n++) present += tt_lookup(cluster_key(n)).found;
    EXPECT_EQ(present, TT_CLUSTER);
    EXPECT_TRUE(tt_lookup(cluster_key(0)).found);
    EXPECT_TRUE(tt_lookup(cluster_key(6)).found);
}

TEST_F(TransTable, LineOnlySlots) {
    tt_next_generation();
    tt_save_line_entry(cluster_key(0), 0x444, 0);
    tt_entry e = tt_lookup(cluster_key(0));
    EXPECT_TRUE(e.found);
    EXPECT_EQ(e.move, 0x444);
    EXPECT_EQ(e.depth, TT_DEPTH_LINE_ONLY);
    EXPECT_EQ(e.bound, BOUND_NONE);
    EXPECT_EQ(e.value, TT_VALUE_NONE);

    // A searched result replaces a line-only slot of the same key...
    tt_save(cluster_key(0), 0x555, 1, 12, BOUND_LOWER, 0);
    e = tt_lookup(cluster_key(0));
    EXPECT_EQ(e.move, 0x555);
    EXPECT_EQ(e.depth, 1);
    // ...and a line entry only refreshes a searched slot, keeping its move.
    tt_next_generation();
    tt_save_line_entry(cluster_key(0), 0x666, 0);
    e = tt_lookup(cluster_key(0));
    EXPECT_EQ(e.move, 0x555);
    EXPECT_EQ(e.depth, 1);
    EXPECT_EQ(e.bound, BOUND_LOWER);
    EXPECT_EQ(tt_used(), 1u);

    // Line-only slots go before searched slots when a cluster is full.
    tt_save(cluster_key(1), 1, 0, 0, BOUND_NONE, 0);
    tt_save_line_entry(cluster_key(2), 2, 0);
    tt_save(cluster_key(3), 3, 0, 0, BOUND_NONE, 0);
    tt_save(cluster_key(4), 4, 0, 0, BOUND_NONE, 0);
    EXPECT_FALSE(tt_lookup(cluster_key(2)).found);
}

TEST_F(TransTable, WipeAndGenerationCounting) {
    tt_next_generation();
    EXPECT_EQ(trans.generation, 1);
    for (int n = 0; n < 3; n++) tt_save(cluster_key(0, 0x100 + 4 * n), n + 1, 1, 0, BOUND_EXACT, 0);
    EXPECT_EQ(tt_used(), 3u) << "wiped slots carry generation 0";
    EXPECT_DOUBLE_EQ(tt_fill_permille(), 3000.0 / trans.slot_count);
    tt_wipe();
    EXPECT_EQ(trans.generation, 0);
    EXPECT_EQ(tt_used(), 0u);
    EXPECT_FALSE(tt_lookup(cluster_key(0, 0x100)).found);

    for (int i = 0; i < 15; i++) tt_next_generation();
    EXPECT_EQ(trans.generation, 15);
    EXPECT_EQ(trans.generation_age[0], 15);
    EXPECT_EQ(trans.generation_age[15], 0);
    tt_next_generation();
    EXPECT_EQ(trans.generation, 0);
    EXPECT_EQ(trans.generation_age[1], 15);
}

// Threads that claim the same old slot at the same moment each count it, so the
// per-thread counters can add up to more than the table holds; the permille
// shown is still at most 1000.
TEST_F(TransTable, ConcurrentClaimsOfAFullTableShowAThousandPermille) {
    tt_next_generation();
    const uint32_t clusters = trans.index_mask + 1;
    auto fill = [clusters](int thread) {
        for (uint32_t i = 0; i < clusters; i++)
            tt_save(cluster_key(0, i), 1, 1, 0, BOUND_EXACT, thread);
        for (int n = 1; n < TT_CLUSTER; n++)
            tt_save(cluster_key(n, trans.index_mask), 1, 1, 0, BOUND_EXACT, thread);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) threads.emplace_back(fill, t);
    for (std::thread& t : threads) t.join();
    EXPECT_GE(tt_used(), trans.slot_count) << "every slot was claimed";
    EXPECT_EQ(tt_fill_permille(), 1000.0);

    trans.used[5].count.store(trans.slot_count, std::memory_order_relaxed); // a count far too high
    EXPECT_EQ(tt_fill_permille(), 1000.0);
}

TEST(TransTableValues, StoredFormIsHeightIndependent) {
    struct {
        int value, height, stored;
    } cases[] = {
        {29993, 3, 29996}, {-29993, 3, -29996}, {5000, 2, 5080},
        {-5000, 2, -5080}, {2999, 7, 2999},     {3000, 7, 3000},
        {29744, 9, 29744}, {-29744, 9, -29744}, {0, 100, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(score_to_table(c.value, c.height), c.stored) << c.value;
        EXPECT_EQ(score_from_table(c.stored, c.height), c.value) << c.value;
    }
    // A large non-mate value far from the root is never stored as a mate (nor
    // overflows the 16-bit field): 29000 + 40 x 200 would be 37000.
    for (int height : {20, 200, 255}) {
        EXPECT_EQ(score_to_table(29000, height), MATE_FLOOR - 1) << height;
        EXPECT_EQ(score_to_table(-29000, height), -(MATE_FLOOR - 1)) << height;
        EXPECT_LT(score_from_table(score_to_table(29000, height), height), MATE_FLOOR);
    }
    // A clamped value reads back short of the value saved: it stays a true lower
    // bound of a positive value and a true upper bound of a negative one, and
    // only that bound is kept. Unclamped values keep every bound.
    const struct {
        int value, height, bound, kept;
    } bounds[] = {
        {29000, 20, BOUND_EXACT, BOUND_LOWER},   {29000, 20, BOUND_UPPER, BOUND_NONE},
        {29000, 20, BOUND_LOWER, BOUND_LOWER},   {-29000, 20, BOUND_EXACT, BOUND_UPPER},
        {-29000, 20, BOUND_LOWER, BOUND_NONE},   {-29000, 255, BOUND_UPPER, BOUND_UPPER},
        {29000, 18, BOUND_EXACT, BOUND_EXACT},   {-29000, 18, BOUND_EXACT, BOUND_EXACT},
        {5000, 200, BOUND_UPPER, BOUND_UPPER},   {29993, 200, BOUND_UPPER, BOUND_UPPER},
        {-29993, 200, BOUND_LOWER, BOUND_LOWER}, {0, 255, BOUND_EXACT, BOUND_EXACT},
    };
    for (const auto& b : bounds) {
        EXPECT_EQ(bound_to_table(b.value, b.height, b.bound), b.kept)
            << b.value << " at " << b.height;
        int read_back = score_from_table(score_to_table(b.value, b.height), b.height);
        if (b.kept & BOUND_UPPER) {
            EXPECT_GE(read_back, b.value) << b.value << " at " << b.height;
        }
        if (b.kept & BOUND_LOWER) {
            EXPECT_LE(read_back, b.value) << b.value << " at " << b.height;
        }
    }
    // A mate found at height 3 read back at height 5 keeps the distance of 4 plies.
    EXPECT_EQ(score_from_table(score_to_table(29993, 3), 5), 29991);
}

TEST_F(TransTable, SavedLineLeavesTheBoardAndGivesEveryPositionItsMove) {
    static_tables_build();
    board_rec board;
    board_from_fen(board, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    board_rec before = board;
    const char* texts[] = {"f1b5", "a7a6", "b5c6", "d7c6", "e1g1"};
    uint16_t line[8] = {};
    uint64_t keys[5];
    board_rec walk = board;
    for (int i = 0; i < 5; i++) {
        int length = 0;
        line[i] = static_cast<uint16_t>(move_from_text(walk, texts[i], &length));
        ASSERT_NE(line[i], 0) << texts[i];
        keys[i] = walk.key;
        undo_rec undo;
        make_move(walk, line[i], undo);
    }
    tt_next_generation();
    tt_save(keys[2], 0, 6, 40, BOUND_LOWER, 0); // a searched slot only gains the move
    tt_save_line(line, board, 0);
    EXPECT_EQ(board.key, before.key);
    EXPECT_EQ(board.history_size, before.history_size);
    EXPECT_EQ(memcmp(board.square, before.square, sizeof board.square), 0);
    EXPECT_EQ(memcmp(board.piece_list, before.piece_list, sizeof board.piece_list), 0);
    for (int i = 0; i < 5; i++) {
        tt_entry e = tt_lookup(keys[i]);
        EXPECT_TRUE(e.found) << i;
        EXPECT_EQ(e.move, line[i]) << i;
        EXPECT_EQ(e.depth, i == 2 ? 6 : TT_DEPTH_LINE_ONLY) << i;
    }
    EXPECT_EQ(tt_used(), 5u);
    // A null move ends the line.
    uint16_t with_null[] = {line[0], static_cast<uint16_t>(MOVE_NULL), line[2], 0};
    tt_wipe();
    tt_save_line(with_null, board, 0);
    EXPECT_TRUE(tt_lookup(keys[0]).found);
    EXPECT_FALSE(tt_lookup(keys[2]).found);
}
