// Colour words are pixels carried in a value's float slot: every bit must come back from a
// settings record, also the words that read as NaNs (alpha 0xFF with red 0x80 or more is a
// signalling NaN), which any trip through a float register of the 32-bit build would quiet.
#include "engine/KeyFrame.h"
#include "engine/ParamDescription.h"
#include "base/Stream.h"
#include "tests/support/TestHost.h"
#include "tests/support/WrittenBytes.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

const uint32_t kWords[] = {0xFFFFFFFFu, 0xFF9A4020u, 0xFF800000u, 0xFF800001u, 0xFFFF0000u, 0x7F800001u,
                           0x7FC00000u, 0x80000000u, 0x00000000u, 0xFF102030u, 0x00FFFFFFu};

// A hosted plug-in's colour, described once its plug-in has declared it.
constexpr int32_t kHostedColour = (7 << 16) + 3;
const ParamDescription kHostedColourRow = {0, 0, 0, 0, kParamColor, 0, 0, 0};

const ParamDescription* FindHosted(int32_t id)
{
    return id == kHostedColour ? &kHostedColourRow : nullptr;
}

std::vector<int32_t> ColourIds()
{
    std::vector<int32_t> ids;
    for (int32_t id = 1; id <= kLastParamId; ++id) {
        const ParamDescription* row = ParamDescriptionTable::Instance().Find(id);
        if (row != nullptr && row->type == kParamColor)
            ids.push_back(id);
    }
    ids.push_back(kHostedColour);
    return ids;
}

TEST(ColourWords, EveryStoredColourKeepsItsBitsThroughASettingsRecord)
{
    ParamDescriptionTable::SetExtraFinder(FindHosted);
    TestHost host;
    const std::vector<int32_t> ids = ColourIds();
    ASSERT_GT(ids.size(), 1u);  // the engine's own colours and the hosted one
    for (uint32_t word : kWords) {
        SCOPED_TRACE(testing::Message() << std::hex << word);
        KeyFrame key(&host);
        key.SetTime(0.5f);
        for (int32_t id : ids) {
            key.SetInterpolation(id, kInterpHold);
            key.SetValue(id, word);
        }
        OSErr error = noErr;
        const std::vector<uint8_t> written = RecordOf(key, &error);
        ASSERT_EQ(error, noErr);
        StreamInPointer<BigEndian> in(written.data(), int32_t(written.size()));
        KeyFrame back(&host);
        ASSERT_TRUE(back.ReadStream(in));
        for (int32_t id : ids) {
            EXPECT_EQ(back.GetValue(id), word) << id;
            EXPECT_EQ(back.GetColorValue(id), word) << id;
        }
        EXPECT_EQ(RecordOf(back), written);
    }
    ParamDescriptionTable::SetExtraFinder(nullptr);
}

}  // namespace
