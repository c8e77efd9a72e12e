#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "platform/host_memory.h"

namespace {

// The tests look into the heap's headers, which a sanitizer build keeps out
// of every caller's reach.
#ifdef TARN_HEAP_POISONING
#define HEADER_ACCESS __attribute__((no_sanitize("address")))
#else
#define HEADER_ACCESS
#endif

// Reads the little-endian size at offset 6 of the arena header byte by byte, since that address is
// no multiple of 4.
HEADER_ACCESS uint32_t arena_data_size(uint32_t arena) {
    const uint8_t* p = host_window_base() + arena + 6;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A block's header is the 16 bytes before its data, so this overwrites the header's first byte.
HEADER_ACCESS void damage_header(char* data) { data[-16] = 'X'; }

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
    // Blocks 2 and 3 are already gone, and a second release would be fatal.
    for (size_t i = 0; i < blocks.size(); ++i)
        if (i != 2 && i != 3) mem_free(blocks[i]);
}

TEST_F(MemoryTest, FirstArenaHasTheMinimumSizeAndTheFirstBlockItsKnownPlace) {
    void* p = mem_alloc(100);
    EXPECT_EQ(mem_arena_count, 1u);
    // The first data area starts 0x30 bytes into the arena: 32 of arena header, which the size
    // leaves out, and 16 of block header, which it counts. That makes 0x3FFD0 + 48 - 32 = 0x3FFE0.
    EXPECT_EQ(arena_data_size(mem_first_arena), 0x3FFD0u + 0x30u - 32u);
    EXPECT_EQ(static_cast<uint8_t*>(p), host_window_base() + mem_first_arena + 48);
    mem_free(p);
}

TEST_F(MemoryTest, LargeRequestGetsAnArenaOfItsOwnSizeThatGoesBackAtOnce) {
    const uint32_t big = 0x3FFD0 + 5000;
    void* p = mem_alloc(big);
    EXPECT_EQ(mem_arena_count, 1u);
    EXPECT_EQ(arena_data_size(mem_first_arena), big + mem_redzone_size + 0x30u - 32u);
    EXPECT_EQ(mem_block_size(p), big);
    std::memset(p, 0xAB, big);
    mem_free(p);
    // The arena held this block alone, so freeing it must return the memory to the host in the
    // same call.
    EXPECT_EQ(mem_arena_count, 0u);
    EXPECT_EQ(host_blocks_in_use(), 0);
}

TEST_F(MemoryTest, FreeingInAnyOrderReleasesEveryArena) {
    // Across these orders a block is released with a free neighbour before it, behind it or on
    // both sides. The check inside the loop ties a failure to its order, which TearDown could not.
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
        // The guard stays allocated behind b, so the merged block ends there and the arena is not
        // given back while a and b are both free.
        void* guard = mem_alloc(10);
        // Merging also gains the 16 bytes of b's header: blocks of exactly 100 and 200 bytes would
        // join into one of 316.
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
    // The separators stay allocated, so a and b cannot merge and remain two free blocks of the
    // same size.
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

// Free blocks are kept by size: a request takes the smallest free block
// that can hold it, whatever the order in which they were released, and
// the rest of a larger one stays free for the next.
TEST_F(MemoryTest, ARequestIsServedByTheSmallestFreeBlockThatHoldsIt) {
    const uint32_t hole_sizes[] = {5000, 1000, 200, 64};
    void* holes[4];
    void* separators[4];
    for (int i = 0; i < 4; ++i) {
        holes[i] = mem_alloc(hole_sizes[i]);
        separators[i] = mem_alloc(8);
    }
    // The largest released last: a first fit would find it first.
    for (int i = 3; i >= 0; --i) mem_free(holes[i]);
    struct Case {
        uint32_t request;
        int hole; // -1: none of them
    };
    const Case cases[] = {{64, 3}, {150, 2}, {900, 1}, {6000, -1}, {4000, 0}};
    std::vector<void*> taken;
    for (const Case& c : cases) {
        void* p = mem_alloc(c.request);
        if (c.hole >= 0) {
            EXPECT_EQ(p, holes[c.hole]) << c.request;
        } else {
            for (void* hole : holes) EXPECT_NE(p, hole) << c.request;
        }
        taken.push_back(p);
    }
    // What the 4000 bytes left of the 5000-byte hole is served next.
    void* rest = mem_alloc(900);
    EXPECT_GT(static_cast<uint8_t*>(rest), static_cast<uint8_t*>(holes[0]));
    EXPECT_LT(static_cast<uint8_t*>(rest), static_cast<uint8_t*>(separators[0]));
    EXPECT_EQ(mem_arena_count, 1u);
    mem_free(rest);
    for (void* p : taken) mem_free(p);
    for (void* p : separators) mem_free(p);
}

TEST_F(MemoryTest, ManyBlocksSpanSeveralArenasAndAllComeBack) {
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i) {
        blocks.push_back(mem_alloc(uint32_t(100 + i * 7)));
        std::memset(blocks.back(), i & 0xFF, 100);
    }
    EXPECT_GT(mem_arena_count, 1u);
    // Freeing every second block leaves holes between live ones. Byte 50 of each survivor, inside
    // the 100 bytes marked with its index, then shows whether that disturbed a neighbour.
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
    // Four bytes into the block there is no header where mem_free looks for one.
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
            damage_header(p);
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

// Adding a 16-byte header to 0xFFFFFFFF in 32 bits would wrap to 15 and turn the request into a
// tiny one. In the second case a table granted after all leads to exit code 0, which fails the
// expectation.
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

namespace {

// A fatal heap error goes to the hook first, while the faulty call is still
// on the stack.
void report_and_stop(const char* text) {
    std::fprintf(stderr, "hook saw: %s\n", text);
    // Code 7 differs from the heap's own 255, so the status alone tells that the hook ran first.
    std::_Exit(7);
}

TEST_F(MemoryDeathTest, FatalErrorsGoToTheHookFirst) {
    EXPECT_EXIT(
        {
            mem_fatal_hook = report_and_stop;
            char* p = static_cast<char*>(mem_alloc(32));
            mem_free(p + 8);
        },
        ::testing::ExitedWithCode(7), "hook saw: Memory block corrupted");
}

#ifdef TARN_HEAP_POISONING
// With AddressSanitizer, every byte of the arenas that no caller was given
// is out of reach: a step past a block, into the next block's header or
// into a released block is reported where it happens.
struct PoisonCase {
    const char* what;
    void (*fault)();
};

// Volatile, so the compiler cannot drop the faulty reads as unused.
volatile uint8_t sink;

const PoisonCase poison_cases[] = {
    {"writing one byte past a block",
     [] {
         auto* p = static_cast<uint8_t*>(mem_alloc(24));
         mem_alloc(24);
         p[24] = 1;
     }},
    {"reading one byte past a block of an odd size",
     [] {
         // AddressSanitizer tracks memory in groups of 8 bytes. 13 ends five bytes into the second
         // group, which must therefore be marked as partly usable.
         auto* p = static_cast<uint8_t*>(mem_alloc(13));
         sink = p[13];
     }},
    {"reading the header of the block after it",
     [] {
         auto* p = static_cast<uint8_t*>(mem_alloc(40));
         mem_alloc(40);
         // The index skips the 40 data bytes and the redzone and lands on the third byte of the
         // next header.
         sink = p[40 + mem_redzone_size + 2];
     }},
    {"reading its own header",
     [] {
         auto* p = static_cast<uint8_t*>(mem_alloc(40));
         sink = p[-16];
     }},
    {"reading a block after its release",
     [] {
         // The second block keeps the arena in use, so the released memory is not handed back to
         // the host before the read.
         auto* p = static_cast<uint8_t*>(mem_alloc(64));
         mem_alloc(8);
         mem_free(p);
         sink = p[30];
     }},
    {"writing past the last block of an arena",
     [] {
         auto* p = static_cast<uint8_t*>(mem_alloc(mem_min_arena_data + 64));
         p[mem_min_arena_data + 64] = 1;
     }},
};

TEST_F(MemoryDeathTest, TouchingBytesNoCallerWasGivenIsReported) {
    for (const PoisonCase& c : poison_cases)
        EXPECT_DEATH(c.fault(), "AddressSanitizer: use-after-poison") << c.what;
}

TEST_F(MemoryTest, BlocksStayUsableToTheLastByteAskedFor) {
    for (uint32_t size : {1u, 8u, 13u, 16u, 100u, 4097u}) {
        auto* p = static_cast<uint8_t*>(mem_alloc(size));
        std::memset(p, 0x5A, size);
        // This build reports the size asked for, raised to 8 at least; the second memset shows
        // that all of it is writable.
        EXPECT_EQ(mem_block_size(p), size < 8 ? 8u : size);
        std::memset(p, 0x33, mem_block_size(p));
        mem_free(p);
    }
}

// A block never released is a leak the leak checker tells, with the stack
// that allocated it.
TEST_F(MemoryDeathTest, ABlockNeverReleasedIsReportedAsALeak) {
    const char* options = std::getenv("ASAN_OPTIONS");
    if (options && std::strstr(options, "detect_leaks=0")) GTEST_SKIP() << "leak checking is off";
    // The child asks for status 0, but the leak check at exit turns that into a failure, so a
    // signal or any nonzero code passes.
    EXPECT_EXIT(
        {
            mem_alloc(77);
            std::exit(0);
        },
        [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; },
        "LeakSanitizer: detected memory leaks");
}
#else
TEST(MemoryPoisoning, NeedsAnAddressSanitizerBuild) {
    GTEST_SKIP() << "heap poisoning is part of the sanitizer build only";
}
#endif

} // namespace
