// Damaged filter blocks read through the catalogue for every class: each block is cut short at
// every length and has bits flipped at random, and is read from memory that ends at a no-access
// page. A read refuses the block or leaves settings the filter can save again; it never crashes
// or reads past the block.
#include "base/Stream.h"
#include "filters/framework/FilterCatalogueTable.h"
#include "imaging/ReferenceRandom.h"
#include "tests/filters/FilterTestSupport.h"
#include "tests/support/GuardedMemory.h"
#include "tests/support/WrittenBytes.h"

#include <chrono>

namespace {

typedef std::vector<uint8_t> Bytes;

}  // namespace

class FilterBlockFuzzTest : public FilterFixture {
protected:
    // Reads the bytes as the block of `number`; answers whether the filter then saved itself.
    bool ReadAndSave(uint8_t number, const Bytes& bytes)
    {
        GuardedBytes guarded(bytes);
        StreamInPointer<BigEndian> in(guarded.Data(), guarded.Size());
        BaseFilter* filter = CreateFilterByNumber(&host, number, nullptr, &in);
        if (filter == nullptr)
            return false;
        EXPECT_LE(in.GetPosition(), guarded.Size());
        OSErr error = 1;
        const Bytes again = RecordOf(*filter, &error);
        delete filter;
        return error == noErr && again.size() >= 2;
    }
};

TEST_F(FilterBlockFuzzTest, CutAndFlippedBlocksAreRefusedOrReadSafely)
{
    std::vector<uint8_t> numbers;
    for (int16_t row = 0; row < kFilterRowCount; ++row)
        numbers.push_back(uint8_t(GetFilterRowNumber(row)));
    numbers.push_back(42);  // the plug-in slot adds its own block
    ReferenceRandom random(2024);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int reads = 0;
    for (uint8_t number : numbers) {
        SCOPED_TRACE(int(number));
        BaseFilter* filter = AddFilter(number)->GetFilter();
        filter->GetParams().Insert(10000, 9);
        filter->GetParams().Insert(10013, -3);
        const Bytes block = RecordOf(*filter);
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
            EXPECT_TRUE(ReadAndSave(number, Bytes(block.begin(), block.begin() + long(length)))) << length;
            ++reads;
        }
        // Bit flips, within this class's share of the time.
        const auto share = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
        for (int round = 0; round < 400 && std::chrono::steady_clock::now() < std::min(share, deadline); ++round) {
            Bytes damaged = block;
            const int flips = 1 + random.Next() % 3;
            for (int f = 0; f < flips; ++f) {
                const size_t at = size_t(random.Next()) % damaged.size();
                damaged[at] = uint8_t(damaged[at] ^ (1u << (random.Next() % 8)));
            }
            EXPECT_TRUE(ReadAndSave(number, damaged));
            ++reads;
        }
        List().RemoveTrack(1);
    }
    EXPECT_GT(reads, 1000);
}
