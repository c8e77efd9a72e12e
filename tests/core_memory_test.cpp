#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "platform/host_memory.h"

namespace {

uint32_t arena_data_size(uint32_t arena) {
    uint32_t size;
    std::memcpy(&size, host_window_base() + arena + 6, 4);
    return size;
}

class MemoryTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(mem_all_released()); }
};

TEST_F(MemoryTest, ZeroSizeAndNullAreNoOps) {
    EXPECT_EQ(mem_alloc(0), nullptr);
    mem_free(nullptr);
    EXPECT_EQ(mem_arena_count, 0u);
}

TEST_F(MemoryTest, SmallRequestsAreRaisedToTheMinimum) {
    void* p = mem_alloc(1);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(mem_block_size(p), 8u);
    EXPECT_LE(mem_block_size(p), 8u + 24u);
    mem_free(p);
}

TEST_F(MemoryTest, EveryDataAreaIsAlignedForTheRecordsItHolds) {
    std::vector<void*> blocks;
    for (uint32_t size : {1u, 3u, 13u, 17u, 255u, 4097u, 9u, 8u, 100001u}) {
        blocks.push_back(mem_alloc(size));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % 8, 0u) << size;
    }
    mem_free(blocks[2]);
    mem_free(blocks[3]);
    void* merged = mem_alloc(21);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(merged) % 8, 0u);
    mem_free(merged);
    for (size_t i = 0; i < blocks.size(); ++i)
        if (i != 2 && i != 3) mem_free(blocks[i]);
}

TEST_F(MemoryTest, FirstArenaHasTheMinimumSizeAndTheFirstBlockItsKnownPlace) {
    void* p = mem_alloc(100);
    EXPECT_EQ(mem_arena_count, 1u);
    EXPECT_EQ(arena_data_size(mem_first_arena), 0x3FFD0u + 0x30u - 32u);
    EXPECT_EQ(static_cast<uint8_t*>(p), host_window_base() + mem_first_arena + 48);
    mem_free(p);
}

TEST_F(MemoryTest, LargeRequestGetsAnArenaOfItsOwnSizeThatGoesBackAtOnce) {
    const uint32_t big = 0x3FFD0 + 5000;
    void* p = mem_alloc(big);
    EXPECT_EQ(mem_arena_count, 1u);
    EXPECT_EQ(arena_data_size(mem_first_arena), big + 0x30u - 32u);
    EXPECT_EQ(mem_block_size(p), big);
    std::memset(p, 0xAB, big);
    mem_free(p);
    EXPECT_EQ(mem_arena_count, 0u);
    EXPECT_EQ(host_blocks_in_use(), 0);
}

TEST_F(MemoryTest, FreeingInAnyOrderReleasesEveryArena) {
    const int orders[][3] = {{1, 0, 2}, {0, 1, 2}, {2, 1, 0}, {2, 0, 1}};
    for (const auto& order : orders) {
        void* blocks[3] = {mem_alloc(64), mem_alloc(200), mem_alloc(3000)};
        for (int i : order) mem_free(blocks[i]);
        EXPECT_TRUE(mem_all_released()) << order[0] << order[1] << order[2];
    }
}

TEST_F(MemoryTest, AdjacentFreeBlocksMergeInEitherOrder) {
    for (bool first_then_second : {true, false}) {
        void* a = mem_alloc(100);
        void* b = mem_alloc(200);
        void* guard = mem_alloc(10);
        const uint32_t combined = mem_block_size(a) + mem_block_size(b) + 16;
        if (first_then_second) {
            mem_free(a);
            mem_free(b);
        } else {
            mem_free(b);
            mem_free(a);
        }
        void* c = mem_alloc(combined);
        EXPECT_EQ(c, a);
        EXPECT_EQ(mem_arena_count, 1u);
        mem_free(c);
        mem_free(guard);
    }
}

TEST_F(MemoryTest, TheMostRecentlyFreedBlockIsFoundFirst) {
    void* a = mem_alloc(40);
    void* sep1 = mem_alloc(8);
    void* b = mem_alloc(40);
    void* sep2 = mem_alloc(8);
    mem_free(a);
    mem_free(b);
    void* c = mem_alloc(40);
    EXPECT_EQ(c, b);
    mem_free(c);
    mem_free(sep1);
    mem_free(sep2);
}

TEST_F(MemoryTest, ManyBlocksSpanSeveralArenasAndAllComeBack) {
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i) {
        blocks.push_back(mem_alloc(uint32_t(100 + i * 7)));
        std::memset(blocks.back(), i & 0xFF, 100);
    }
    EXPECT_GT(mem_arena_count, 1u);
    for (size_t i = 0; i < blocks.size(); i += 2) mem_free(blocks[i]);
    for (size_t i = 1; i < blocks.size(); i += 2) {
        EXPECT_EQ(static_cast<uint8_t*>(blocks[i])[50], uint8_t(i & 0xFF));
        mem_free(blocks[i]);
    }
}

TEST_F(MemoryTest, HeapBlocksAreRecognisedWithoutReadingOutsideTheHeap) {
    void* p = mem_alloc(10);
    int on_stack = 0;
    EXPECT_TRUE(mem_is_block(p));
    EXPECT_FALSE(mem_is_block(static_cast<uint8_t*>(p) + 1));
    EXPECT_FALSE(mem_is_block(&on_stack));
    EXPECT_FALSE(mem_is_block(host_window_base() + 0x100));
    mem_free(p);
}

using MemoryDeathTest = MemoryTest;

TEST_F(MemoryDeathTest, DamageIsFatalWithTheCorruptionText) {
    // The message goes to the console (standard output); send it where the
    // death test looks.
    const auto corrupted = ::testing::ExitedWithCode(255);
    EXPECT_EXIT(
        {
            dup2(2, 1);
            char* p = static_cast<char*>(mem_alloc(32));
            mem_free(p + 4);
        },
        corrupted, "Grrrrrrrrr!!!\r\n\r\nMemory error: Memory block corrupted");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            int local = 0;
            mem_free(&local);
        },
        corrupted, "Memory block corrupted");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            char* p = static_cast<char*>(mem_alloc(32));
            p[-16] = 'X';
            mem_free(p);
        },
        corrupted, "Memory block corrupted");
    // A second release of a block that kept its header (nothing merged it
    // away) would link it into its free list twice.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            char* p = static_cast<char*>(mem_alloc(32));
            mem_alloc(8);
            mem_free(p);
            mem_free(p);
        },
        corrupted, "Memory block corrupted");
}

TEST_F(MemoryDeathTest, RequestsTheHeapCannotHoldAreFatalNotShortened) {
    const auto refused = ::testing::ExitedWithCode(255);
    EXPECT_EXIT(
        {
            dup2(2, 1);
            mem_alloc(0xFFFFFFFFu);
        },
        refused, "Memory error: Linear memory unavailable");
    // 8 bytes × (2^29 + 1) is 2^32 + 8: wrapped to 32 bits it would be 8.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            uint64_t* table = mem_new_array<uint64_t>(0x20000001u);
            std::fprintf(stderr, "got %u bytes\n", mem_block_size(table));
            std::exit(0);
        },
        refused, "Memory error: Linear memory unavailable");
}

} // namespace
