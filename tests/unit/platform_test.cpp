// Platform services that the engine's tables rely on.
#include "platform/platform.h"
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// A block large enough to be split between threads, with an uneven size, is
// cleared to its last byte and not one byte beyond.
TEST(PlatformMemory, ClearConcurrentReachesEveryByteOfTheBlockOnly) {
    const size_t size = (size_t{3} * 32 << 20) + 7;
    std::vector<unsigned char> block(size + 2, 0xA5);
    platform_clear_memory(block.data() + 1, size);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[size + 1], 0xA5);
    std::vector<unsigned char> zero(size, 0);
    EXPECT_EQ(memcmp(block.data() + 1, zero.data(), size), 0);
}

// Table memory reads as zero and is page-aligned (a cluster never straddles two
// cache lines).
TEST(PlatformMemory, TableMemoryIsZeroAndAligned) {
    const size_t size = size_t{8} << 20;
    auto* table = static_cast<unsigned char*>(platform_table_alloc(size));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % 4096, 0u);
    for (size_t i = 0; i < size; i += 4093) EXPECT_EQ(table[i], 0) << i;
    table[size - 1] = 1;
    platform_table_free(table, size);
}
