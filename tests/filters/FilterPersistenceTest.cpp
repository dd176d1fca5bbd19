// Filter blocks in the saved effect: settings and plug-in blocks written, read back and written
// again unchanged, the oldest block version, and refused plug-in block versions.
#include "base/Stream.h"
#include "filters/framework/AEPluginFilter.h"
#include "tests/filters/FilterTestSupport.h"
#include "tests/support/WrittenBytes.h"

#include <algorithm>

namespace {

typedef std::vector<uint8_t> Bytes;

// Big-endian fields, written independently of the engine's streams.
struct Record {
    Record& I8(int v)
    {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    Record& I16(int v) { return I8(v >> 8).I8(v); }
    Record& I32(uint32_t v) { return I16(int(v >> 16)).I16(int(v & 0xFFFF)); }
    // A version-3 parameter block without settings or tree.
    Record& EmptyBlock() { return I16(3).I8(0).I16(1).I32(0).I32('empt'); }
    Bytes bytes;
};

}  // namespace

class FilterPersistenceTest : public FilterFixture {
protected:
    // The filter of `number` read from the bytes; null when none was made.
    BaseFilter* ReadFilter(uint8_t number, const Bytes& bytes, OSErr* error = nullptr, int32_t* left = nullptr)
    {
        StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
        BaseFilter* filter = CreateFilterByNumber(&host, number, nullptr, &in);
        if (error != nullptr)
            *error = in.GetError();
        if (left != nullptr)
            *left = in.GetBytesLeft();
        return filter;
    }
};

TEST_F(FilterPersistenceTest, ShiftChannelsAndPluginSlotWriteReadWriteTheSameBytes)
{
    for (uint8_t number : {uint8_t(16), uint8_t(42)}) {
        SCOPED_TRACE(int(number));
        BaseFilter* filter = AddFilter(number)->GetFilter();
        filter->GetParams().Insert(10002, 2);
        filter->GetParams().Insert(10005, 14);
        filter->GetParams().Insert(10031, -7);
        filter->SetByteValue(9);
        const Bytes first = RecordOf(*filter);
        OSErr error = 1;
        int32_t left = -1;
        BaseFilter* back = ReadFilter(number, first, &error, &left);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(error, noErr);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(back->GetParams().Find(10002), 2);
        EXPECT_EQ(back->GetParams().Find(10003), number == 16 ? 1 : 0);  // the class default, saved
        EXPECT_EQ(back->GetParams().Find(10031), -7);
        EXPECT_EQ(RecordOf(*back), first);
        delete back;
    }
    // The plug-in block stands after the parameter block: version 76, then the handler's 42 and,
    // with no plug-in bound, its marker 1.
    const Bytes slot = RecordOf(*AddFilter(42)->GetFilter());
    Record tail;
    tail.I16(76).I16(42).I16(1);
    ASSERT_GE(slot.size(), tail.bytes.size());
    EXPECT_TRUE(std::equal(tail.bytes.begin(), tail.bytes.end(), slot.end() - long(tail.bytes.size())));
}

TEST_F(FilterPersistenceTest, AFilterReadFromAStreamHasOnlyTheSavedSettings)
{
    Record block;
    block.EmptyBlock();
    BaseFilter* filter = ReadFilter(16, block.bytes);
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->GetParams().GetEntries().empty());  // every channel now comes from red
    delete filter;
}

TEST_F(FilterPersistenceTest, AVersionOneBlockLoadsItsSixteenBytesAsSettings)
{
    Record block;
    block.I16(1).I8(0).I16(16);
    for (int i = 0; i < 16; ++i)
        block.I8(i * 3 + 1);
    int32_t left = -1;
    BaseFilter* filter = ReadFilter(14, block.bytes, nullptr, &left);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(filter->GetParams().GetEntries().size(), 16u);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(filter->GetParams().Find(10000 + i), int32_t(i * 3 + 1)) << i;
    delete filter;
}

TEST_F(FilterPersistenceTest, PluginBlockVersionsOutsideOneTo76AreRefusedWithAlertFive)
{
    host.callKind = TestHost::kSetupCall;
    const struct {
        int version;
        OSErr error;
        bool alert;
    } cases[] = {{0, 5, true}, {77, 5, true}, {-1, 5, true}, {1, noErr, false}, {76, noErr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        host.shownAlerts.clear();
        Record bytes;
        bytes.EmptyBlock().I16(c.version).I16(42).I16(1);
        OSErr error = 0;
        BaseFilter* filter = ReadFilter(42, bytes.bytes, &error);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(host.shownAlerts == std::vector<int16_t>{5}, c.alert);
        // Refused or read, the handler names no plug-in.
        Record expected;
        expected.EmptyBlock().I16(76).I16(42).I16(1);
        EXPECT_EQ(RecordOf(*filter), expected.bytes);
        delete filter;
    }
    // A handler record of another version is the handler's own refusal.
    Record other;
    other.EmptyBlock().I16(76).I16(43).I16(1);
    OSErr error = 0;
    delete ReadFilter(42, other.bytes, &error);
    EXPECT_EQ(error, 5);
}

TEST_F(FilterPersistenceTest, APluginSlotRendersNothingAndIsNamedPluginFilter)
{
    SetFrameRow({Px(1, 2, 3, 4), Px(250, 128, 0, 255)});
    FilterTrack* track = AddFilter(42);
    track->RenderFrame();
    EXPECT_EQ(At(0), Px(1, 2, 3, 4));
    EXPECT_EQ(At(1), Px(250, 128, 0, 255));
    Str255 name;
    track->GetFilter()->GetName(name);
    EXPECT_EQ(PString(name), "Plugin Filter");
}
