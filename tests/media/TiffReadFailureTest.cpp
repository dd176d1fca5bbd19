// The TIFF reader when memory runs out for its own raster: the failure is its answer, never an
// exception thrown at the caller. The program's allocation functions refuse every request from a
// size on while a test asks them to.
#include "media/FileSpec.h"
#include "media/TiffFile.h"
#include "tests/media/MediaTestFiles.h"
#include "tests/media/TiffSamples.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> gRefusedFrom{SIZE_MAX};

struct RefuseAllocations {
    explicit RefuseAllocations(size_t from) { gRefusedFrom = from; }
    ~RefuseAllocations() { gRefusedFrom = SIZE_MAX; }
};

}  // namespace

void* TestAllocate(size_t size)
{
    if (size >= gRefusedFrom.load())
        return nullptr;
    return std::malloc(size != 0 ? size : 1);
}
void TestFree(void* p)
{
    std::free(p);
}
#include "tests/support/ReplacedAllocation.h"

TEST(TiffReadFailure, NoRoomForTheRasterAnswersMinus108)
{
    using namespace mediatest;
    TiffHandlersInstalled handlers;
    const int w = kTiffSampleWidth, h = kTiffSampleHeight;
    // A world over foreign rows with padding: libtiff's raster cannot be laid into it, so the
    // reader needs a raster of its own.
    const int rowBytes = w * 4 + 12;
    std::vector<uint8_t> rows(size_t(rowBytes) * h, 0xEE);
    XGWorld world(w, h, rowBytes, rows.data());
    FileSpec spec(TiffSample("rgb8-zip-le-strips.tif").c_str());
    TiffFile reader(spec);
    ASSERT_TRUE(reader.IsOpen());
    OSErr answer = noErr;
    {
        RefuseAllocations refused(size_t(w) * h * 4);
        EXPECT_NO_THROW(answer = reader.Read(&world));
    }
    EXPECT_EQ(answer, memFullErr);
    EXPECT_EQ(reader.GetError(), memFullErr);
    // With memory, the same reader fills the padded rows and leaves the padding alone.
    ASSERT_EQ(reader.Read(&world), noErr);
    const Bytes reference = ReadFileBytes(TiffSample("rgb8.rgba"));
    ASSERT_EQ(reference.size(), size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* px = &reference[(size_t(y) * w + x) * 4];
            ASSERT_EQ(PixelAt(world, x, y), uint32_t(px[3]) << 24 | uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2])
                << x << "," << y;
        }
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(rows[size_t(y) * rowBytes + w * 4], 0xEE);
}
