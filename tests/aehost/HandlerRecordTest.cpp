// The handler's record in the settings stream, written and read back.
#include "base/StreamInPointer.h"
#include "tests/aehost/AEHostTestSupport.h"
#include "tests/support/WrittenBytes.h"

namespace {

typedef std::vector<uint8_t> Bytes;

struct Record {
    Record& I8(int v)
    {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    Record& I16(int v) { return I8(v >> 8).I8(v); }
    Record& I32(uint32_t v) { return I16(int(v >> 16)).I16(int(v & 0xFFFF)); }
    Record& Text(const std::string& s)
    {
        I32(uint32_t(s.size()));
        for (char c : s)
            I8(c);
        return *this;
    }
    // A file-spec record of version 2: the path as a Str255 (length byte and characters).
    Record& Spec(const std::string& path)
    {
        I16(2).I32(uint32_t(path.size() + 1)).I8(int(path.size()));
        for (char c : path)
            I8(c);
        return *this;
    }
    // A bound record: module id, names, file and the parameter pairs.
    Record& Bound(uint32_t id, const std::string& match, const std::string& path, uint32_t pairs)
    {
        I16(42).I16(0).I32(id).Text(match).Text("Shown").Spec(path).I32(pairs);
        for (uint32_t i = 0; i < pairs; ++i)
            I32(i == 0 ? 0 : 1).I32(100 + i);
        return *this;
    }
    Bytes bytes;
};

}  // namespace

class HandlerRecordTest : public AEHostFixture {
protected:
    Bytes WriteOf(AEPluginHandler& handler)
    {
        return WrittenBytes([&handler](Stream& out) { handler.Write(out); });
    }
    // Reads under the plug-in block's version 76, as the slot does; answers the bytes left.
    int32_t ReadInto(AEPluginHandler& handler, const Bytes& bytes, OSErr* error = nullptr)
    {
        StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
        in.SetVersion(76);
        handler.Read(in);
        if (error != nullptr)
            *error = in.GetError();
        return in.GetBytesLeft();
    }
};

TEST_F(HandlerRecordTest, UnboundWritesFourBytesAndMarkerOneConsumesFour)
{
    AEPluginHandler handler(&host, nullptr, kId);
    EXPECT_EQ(WriteOf(handler), (Bytes{0x00, 0x2A, 0x00, 0x01}));
    Record r;
    r.I16(42).I16(1).I32(0xDEADBEEF);
    EXPECT_EQ(ReadInto(handler, r.bytes), 4);
    EXPECT_FALSE(handler.IsBound());
    OSErr error = 0;
    Record wrongVersion;
    wrongVersion.I16(41).I16(0);
    EXPECT_EQ(ReadInto(handler, wrongVersion.bytes, &error), 2);
    EXPECT_EQ(error, 5);
}

TEST_F(HandlerRecordTest, ABoundRecordReadBackRebindsByMatchNameUnderAnotherId)
{
    ASSERT_TRUE(Register(kId, "ZF Invert", "Fake Invert"));
    AEPluginHandler* handler = NewBoundHandler();
    FakeOf(*handler).Add(MakeDef(PF_Param_SLIDER, "Amount"));
    ASSERT_EQ(handler->GetParamCount(), 2u);
    const Bytes written = WriteOf(*handler);
    Record expected;
    expected.I16(42).I16(0).I32(kId).Text("ZF Invert").Text("Fake Invert").Spec(FakePluginPath()).I32(2);
    expected.I32(0).I32(0).I32(1).I32(100 + PF_Param_SLIDER);
    EXPECT_EQ(written, expected.bytes);

    // Another process registered the same plug-in under another id.
    handlers.clear();
    List().RemoveAll();
    UnloadHostedPlugins();
    ASSERT_TRUE(Register(77, "ZF Invert", "Fake Invert"));
    AEPluginHandler back(&host, nullptr, kId);
    OSErr error = 1;
    EXPECT_EQ(ReadInto(back, written, &error), 0);
    EXPECT_EQ(error, noErr);
    ASSERT_TRUE(back.IsBound());
    EXPECT_EQ(back.GetEntry().GetModuleId(), 77);
    Str255 name;
    back.GetPluginName(name);
    EXPECT_EQ(PString(name), "Fake Invert");
}

TEST_F(HandlerRecordTest, PairsBeyondThePluginsParametersAndUnknownPluginsAreReadAndDropped)
{
    ASSERT_TRUE(Register(kId));
    const struct {
        const char* match;
        uint32_t pairs;
        bool bound;
    } cases[] = {{"ZF Invert", 9, true}, {"ZF Invert", 0, true}, {"Not Installed", 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pairs);
        Record r;
        // The stored file names a DLL that must never be loaded.
        r.Bound(kId, c.match, "C:\\elsewhere\\evil.dll", c.pairs).I16(0x7777);
        AEPluginHandler handler(&host, nullptr, kId);
        OSErr error = 1;
        EXPECT_EQ(ReadInto(handler, r.bytes, &error), 2);
        EXPECT_EQ(error, noErr);
        EXPECT_EQ(handler.IsBound(), c.bound);
    }
    EXPECT_EQ(GetModuleHandleA("C:\\elsewhere\\evil.dll"), nullptr);
}

// A plug-in may declare parameters only while it sets them up. One that adds another at render
// time is refused with 512: its count, its shared list and the record written after it stay as
// they were, and the record reads back whole.
TEST_F(HandlerRecordTest, ParametersAddedAfterTheSetUpAreRefusedAndTheRecordStaysWhole)
{
    ASSERT_TRUE(Register(kId));
    AEPluginHandler* handler = NewBoundHandler();
    const FakePlugin fake = FakeOf(*handler);
    fake.Add(MakeDef(PF_Param_SLIDER, "Amount"));
    ASSERT_EQ(handler->GetParamCount(), 2u);
    const Bytes before = WriteOf(*handler);

    fake.Fn<void(PF_CALL*)(int)>("FakeSetAddLateParam")(1);
    SetFrame(2, 1, {Px(1, 2, 3), Px(4, 5, 6)});
    handler->Apply(&Frame(), List().GetKeyFrameListOf(1));
    EXPECT_EQ(fake.Fn<PF_Err(PF_CALL*)()>("FakeLateAddResult")(), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(handler->GetParamCount(), 2u);
    EXPECT_EQ(GetPluginRecord(kId).GetParamList().GetCount(), 2u);

    Bytes after;
    ASSERT_NO_THROW(after = WriteOf(*handler));
    EXPECT_EQ(after, before);
    AEPluginHandler back(&host, nullptr, kId);
    OSErr error = 1;
    EXPECT_EQ(ReadInto(back, after, &error), 0);
    EXPECT_EQ(error, noErr);
    // A later handler of the plug-in sees the list of the set-up, nothing more.
    EXPECT_EQ(back.GetParamCount(), 2u);
}
