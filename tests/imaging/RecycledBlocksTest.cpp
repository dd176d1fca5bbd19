// The blocks kept from frame to frame: which take reuses which given-back block, what is kept at
// all, that every take is a counted allocation, and that threads never share a block.
#include "imaging/RecycledBlocks.h"
#include "tests/support/AllocationFailure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const size_t kKB = 1024;

}  // namespace

TEST(RecycledBlocks, AGivenBackBlockServesTheNextTakeOfAboutItsSize)
{
    FreeRecycledBlocks();
    void* big = TakeRecycledBlock(400 * kKB);
    ASSERT_NE(nullptr, big);
    GiveBackRecycledBlock(big);
    EXPECT_EQ(400 * kKB, RecycledBlockBytes());
    // Larger than the block, or less than half of it: a new block; the kept one stays.
    void* larger = TakeRecycledBlock(400 * kKB + 1);
    void* smaller = TakeRecycledBlock(199 * kKB);
    EXPECT_NE(big, larger);
    EXPECT_NE(big, smaller);
    EXPECT_EQ(400 * kKB, RecycledBlockBytes());
    void* again = TakeRecycledBlock(200 * kKB);
    EXPECT_EQ(big, again);
    EXPECT_EQ(0u, RecycledBlockBytes());
    for (void* b : {larger, smaller, again})
        GiveBackRecycledBlock(b);
    FreeRecycledBlocks();
    EXPECT_EQ(0u, RecycledBlockBytes());
}

TEST(RecycledBlocks, SmallBlocksAreFreedAndTheKeptBytesStayBounded)
{
    FreeRecycledBlocks();
    GiveBackRecycledBlock(nullptr);
    GiveBackRecycledBlock(TakeRecycledBlock(16 * kKB));
    EXPECT_EQ(0u, RecycledBlockBytes());
    std::vector<void*> blocks;
    for (int i = 0; i < 20; ++i)
        blocks.push_back(TakeRecycledBlock(8 * kKB * kKB));
    for (void* b : blocks) {
        ASSERT_NE(nullptr, b);
        GiveBackRecycledBlock(b);
    }
    EXPECT_LE(RecycledBlockBytes(), 48 * kKB * kKB);
    EXPECT_GE(RecycledBlockBytes(), 40 * kKB * kKB);
    FreeRecycledBlocks();
}

TEST(RecycledBlocks, TakesAreCountedAllocationsThatCanFail)
{
    FreeRecycledBlocks();
    GiveBackRecycledBlock(TakeRecycledBlock(100 * kKB));
    {
        FailingAllocation fail(0);
        EXPECT_EQ(nullptr, TakeRecycledBlock(100 * kKB));
    }
    EXPECT_EQ(nullptr, TakeRecycledArray<uint64_t>(-1));
    EXPECT_EQ(nullptr, TakeRecycledArray<uint64_t>(int64_t(1) << 62, 4));
    FreeRecycledBlocks();
}

TEST(RecycledBlocks, ThreadsTakingAndGivingBackNeverShareABlock)
{
    FreeRecycledBlocks();
    std::atomic<int> clashes{0};
    auto work = [&clashes](uint8_t mark) {
        for (int i = 0; i < 2000; ++i) {
            // Kept sizes, each often served by another thread's block.
            const size_t bytes = 64 * kKB + size_t((i * 7919 + mark * 104729) % 100000);
            auto* block = static_cast<uint8_t*>(TakeRecycledBlock(bytes));
            if (block == nullptr)
                continue;
            std::memset(block, mark, bytes);
            std::this_thread::yield();
            for (size_t k = 0; k < bytes; k += 97)
                if (block[k] != mark)
                    ++clashes;
            GiveBackRecycledBlock(block);
        }
    };
    std::vector<std::thread> threads;
    for (uint8_t mark = 1; mark <= 4; ++mark)
        threads.emplace_back(work, mark);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(clashes.load(), 0);
    FreeRecycledBlocks();
}
