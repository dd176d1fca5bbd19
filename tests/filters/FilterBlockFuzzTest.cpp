// Damaged filter blocks read through the catalogue for every class: each block is cut short at
// every length, then mutated at random (bit flips, cuts, lying numbers) by the fuzz loop that
// make fuzz runs for longer, and read from memory that ends at a no-access page. A read refuses
// the block or leaves settings the filter can save again; it never crashes or reads past the block.
#include "tests/filters/FilterBlockFuzzLoop.h"
#include "tests/filters/FilterTestSupport.h"
#include "tests/support/GuardedMemory.h"

using FilterBlockFuzzTest = FilterFixture;

TEST_F(FilterBlockFuzzTest, CutAndFlippedBlocksAreRefusedOrReadSafely)
{
    fuzz::FilterBlocks blocks(host);
    ASSERT_EQ(blocks.Seeds().size(), size_t(kFilterRowCount + 1));
    int reads = 0;
    for (const auto& seed : blocks.Seeds()) {
        const uint8_t number = seed.first;
        const fuzz::Bytes& block = seed.second;
        SCOPED_TRACE(int(number));
        // The whole block reads back exactly.
        {
            GuardedBytes guarded(block);
            StreamInPointer<BigEndian> in(guarded.Data(), guarded.Size());
            BaseFilter* back = CreateFilterByNumber(&host, number, nullptr, &in);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(in.GetError(), noErr);
            EXPECT_EQ(in.GetBytesLeft(), 0);
            EXPECT_EQ(RecordOf(*back), block);
            delete back;
        }
        for (size_t length = 0; length < block.size(); ++length) {
            EXPECT_NE(blocks.Read(number, fuzz::Bytes(block.begin(), block.begin() + long(length))), fuzz::kFault)
                << length;
            ++reads;
        }
    }
    const fuzz::Stats mutated = blocks.Run(20000, 3.0, 2024);
    EXPECT_EQ(mutated.faults, 0u) << "first at iteration " << mutated.firstFault << " of seed 2024";
    EXPECT_GT(reads + int(mutated.iterations), 1000);
}
