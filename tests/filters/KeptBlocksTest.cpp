// The scratch blocks kept from frame to frame: a block given back serves a later taker, never two
// takers at once, and every take is counted, kept or made, so a failing allocation reaches it.
#include "filters/convolution/KeptBlocks.h"
#include "tests/support/AllocationFailure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

TEST(KeptBlocks, AGivenBackBlockServesALaterTakerAndEveryTakeIsCounted)
{
    size_t capacity = 0;
    void* block = TakeKeptBlock(123457, &capacity);
    ASSERT_NE(block, nullptr);
    ASSERT_GE(capacity, size_t(123457));
    GiveBackKeptBlock(block, capacity);
    // The smallest kept block that fits is taken: this one or another of its very size.
    size_t again = 0;
    void* taken = TakeKeptBlock(capacity, &again);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(again, capacity);
    GiveBackKeptBlock(taken, again);

    EXPECT_EQ(CountAllocations([] {
                  size_t c = 0;
                  GiveBackKeptBlock(TakeKeptBlock(64, &c), c);
              }),
              1);
    FailingAllocation fail(0);
    size_t none = 99;
    EXPECT_EQ(TakeKeptBlock(64, &none), nullptr) << "a kept block must not hide the failure";
    EXPECT_EQ(none, size_t(0));
}

TEST(KeptBlocks, ThreadsTakingAndGivingBackNeverShareABlock)
{
    std::atomic<int> clashes{0};
    auto work = [&clashes](uint8_t mark) {
        for (int i = 0; i < 2000; ++i) {
            const size_t bytes = size_t(64 + (i * 7919 + mark * 104729) % 50000);
            size_t capacity = 0;
            auto* block = static_cast<uint8_t*>(TakeKeptBlock(bytes, &capacity));
            if (block == nullptr)
                continue;
            std::memset(block, mark, bytes);
            std::this_thread::yield();
            for (size_t k = 0; k < bytes; k += 97)
                if (block[k] != mark)
                    ++clashes;
            GiveBackKeptBlock(block, capacity);
        }
    };
    std::vector<std::thread> threads;
    for (uint8_t mark = 1; mark <= 4; ++mark)
        threads.emplace_back(work, mark);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(clashes.load(), 0);
}
