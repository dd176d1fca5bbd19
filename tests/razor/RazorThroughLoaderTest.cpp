// The host side of both Razor generations through the loader plug-in: exports found by name and by
// ordinal, called with the host's calling conventions, forwarded to the engine library the "RZR"
// registry value names.
#include "sdk/razor/Razor4Records.h"
#include "sdk/razor/RazorRecords.h"
#include "tests/loader/EngineRegistryValue.h"
#include "tests/loader/LoadedLoader.h"
#include "tests/loader/RawCall.h"
#include "tests/loader/ScratchFolder.h"
#include "tests/razor/RazorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Writes the registry value before loading the plug-in, and unloads the plug-in before dropping
// the value, so the value exists for as long as the loader may look it up. The tests reach the
// engine through the two call helpers below.
class RazorThroughLoaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Values left by an earlier run go first, so the engine path written next is the one in
        // force.
        EngineRegistryValue::RemoveAll();
        registry.reset(new EngineRegistryValue("RZR", ScratchFolder::WindowsPath(ZFX_ENGINE_DLL)));
        ASSERT_TRUE(registry->Written());
        loader.reset(new LoadedLoader(ScratchFolder::WindowsPath(ZFX_LOADER_PRM)));
        ASSERT_NE(loader->Module(), nullptr);
    }
    void TearDown() override
    {
        loader.reset();
        registry.reset();
    }

    // Passes three arguments whatever the entry takes, with zeros for those left out. That is why
    // each AVFILE_ call in the stack test leaves the same 12 bytes behind.
    RawCallResult Call(const char* name, const void* a0 = nullptr, uintptr_t a1 = 0, const void* a2 = nullptr)
    {
        return loader->Call(name, reinterpret_cast<uintptr_t>(a0), a1, reinterpret_cast<uintptr_t>(a2));
    }
    RawCallResult EntryPoint(uint32_t argument, uint32_t request, const void* record)
    {
        return loader->Call("ENTRYPOINT", argument, request, reinterpret_cast<uintptr_t>(record));
    }

    std::unique_ptr<EngineRegistryValue> registry;
    std::unique_ptr<LoadedLoader> loader;
};

}  // namespace

TEST_F(RazorThroughLoaderTest, EntriesAreFoundByNameAndOrdinalInBothModules)
{
    const struct {
        const char* name;
        WORD ordinal;
    } entries[] = {{"ENTRYPOINT", 34},
                   {"AVFILE_QueryInterfaceEffect", 37},
                   {"AVFILE_OpenEffect", 38},
                   {"AVFILE_CloseEffect", 39},
                   {"AVFILE_AboutEffect", 40},
                   {"AVFILE_SetupEffectParamsVideo", 41},
                   {"AVFILE_GetInfoEffect", 42},
                   {"AVFILE_ExecuteEffectVideo", 43}};
    // The engine is also opened directly, so that its own export table is checked against the same
    // names and ordinals as the loader's.
    HMODULE engine = LoadLibraryA(ScratchFolder::WindowsPath(ZFX_ENGINE_DLL).c_str());
    ASSERT_NE(engine, nullptr);
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        FARPROC byName = GetProcAddress(loader->Module(), e.name);
        ASSERT_NE(byName, nullptr);
        // Comparing addresses shows that the ordinal leads to the very function the name does, not
        // merely that some export has that number.
        EXPECT_EQ(GetProcAddress(loader->Module(), MAKEINTRESOURCEA(e.ordinal)), byName);
        FARPROC engineByName = GetProcAddress(engine, e.name);
        ASSERT_NE(engineByName, nullptr);
        EXPECT_EQ(GetProcAddress(engine, MAKEINTRESOURCEA(e.ordinal)), engineByName);
    }
    // Drops just the reference taken by LoadLibraryA above; it does not touch the loader's handle.
    FreeLibrary(engine);
}

// The host's conventions through the loader to the engine: ENTRYPOINT pops its three arguments,
// the AVFILE_ entries leave them to the caller.
TEST_F(RazorThroughLoaderTest, EntriesPopTheirArgumentsAsTheHostExpects)
{
    if (!kRawCallMeasuresStack)
        GTEST_SKIP() << "callee-pops and caller-pops are conventions of 32-bit code only";
    // A movement of 0 means the callee removed all three 4-byte arguments itself.
    EXPECT_EQ(EntryPoint(0, razor::kRequestInitialise, nullptr).stackMoved, 0);
    BITMAPINFOHEADER header = {};
    header.biPlanes = 1;
    header.biBitCount = 32;
    razor::FormatTestRecord test = {0, -1, &header};
    EXPECT_EQ(EntryPoint(0, razor::kRequestFormatTest, &test).stackMoved, 0);
    RazorRecord frames(8, 6, 25, 1);
    EXPECT_EQ(EntryPoint(0, razor::kRequestRender, &frames.record).stackMoved, 0);

    razor4::QueryRecord query;
    std::memset(&query, 0, sizeof query);
    // One below the smallest accepted size of 224, so the query is refused; the stack must balance
    // on that path too.
    query.size = 223;
    // Three arguments of 4 bytes are still on the stack when the entry returns, hence -12.
    EXPECT_EQ(Call("AVFILE_QueryInterfaceEffect", &query).stackMoved, -12);
    razor4::FormatRecord* instance = nullptr;
    RawCallResult open = Call("AVFILE_OpenEffect", &instance, 0, nullptr);
    EXPECT_EQ(open.stackMoved, -12);
    // The calls below need a live instance, so the test stops here if the open fails. No parameter
    // record was given, which the open accepts.
    ASSERT_EQ(open.result, 1);
    EXPECT_EQ(Call("AVFILE_ExecuteEffectVideo", instance, 1, nullptr).stackMoved, -12);
    EXPECT_EQ(Call("AVFILE_CloseEffect", instance, 0, nullptr).stackMoved, -12);
}

TEST_F(RazorThroughLoaderTest, EntryPointAnswersTheFormatTest)
{
    RawCallResult init = EntryPoint(0, razor::kRequestInitialise, nullptr);
    EXPECT_EQ(init.result, 1);

    BITMAPINFOHEADER header = {};
    header.biPlanes = 1;
    header.biBitCount = 32;
    // Neither starting number is 1, so an answer of 1 must have been written by the call. The
    // return value is 0 for the format test either way; the verdict is in the answer field.
    razor::FormatTestRecord test = {0, -1, &header};
    RawCallResult format = EntryPoint(0, razor::kRequestFormatTest, &test);
    EXPECT_EQ(format.result, 0);
    EXPECT_EQ(test.answer, 1);
    // The same record is used again: its answer has to go from 1 back to 0, which shows that a
    // refusal is written too and not just left unset.
    header.biBitCount = 24;
    EntryPoint(0, razor::kRequestFormatTest, &test);
    EXPECT_EQ(test.answer, 0);

    razor::InfoRecord info;
    // Zeroed first, so the kind, source count and name checked below can come only from the call.
    std::memset(&info, 0, sizeof info);
    EXPECT_EQ(EntryPoint(2, razor::kRequestInformation, &info).result, 0);
    EXPECT_EQ(info.kind, 1);
    EXPECT_EQ(info.sourceCount, 1);
    EXPECT_STREQ(info.name, "Zelko FX(tm)");

    // A null record gives a different result for each request: -50 for render, -1 for information
    // and 0 for the format test.
    EXPECT_EQ(EntryPoint(0, razor::kRequestRender, nullptr).result, -50);
    EXPECT_EQ(EntryPoint(0, razor::kRequestInformation, nullptr).result, -1);
    EXPECT_EQ(EntryPoint(0, razor::kRequestFormatTest, nullptr).result, 0);
}

TEST_F(RazorThroughLoaderTest, FieldRenderDoublesTheRecordsFrames)
{
    {
        // Both fields rendered: no row keeps the host's marker.
        RazorRecord frames(8, 6, 25, 1);
        // The transition flag is left out here, so finding it set after the call shows that the
        // engine added it to the host's record.
        frames.record.flags = razor::kFlagFields | razor::kFlagFieldOrder;
        RawCallResult r = EntryPoint(0, razor::kRequestRender, &frames.record);
        EXPECT_EQ(r.result, 0);
        // The record starts at frame 5 of 30. Each field counts as a frame of its own, so the
        // passes are 2 x 5 = 10 and 11 of 60, and the record keeps the numbers of the last pass.
        EXPECT_EQ(frames.record.currentFrame, 11);
        EXPECT_EQ(frames.record.frameCount, 60);
        EXPECT_NE(frames.record.flags & razor::kFlagTransition, 0u);
        // RowKept is true only while all eight pixels of a row hold the marker, so this shows that
        // each row was touched, not that every pixel was.
        for (int y = 0; y < 6; ++y)
            EXPECT_FALSE(frames.output.RowKept(y)) << y;
    }
    {
        // The first field (2, with the order flag) fails: only its rows were cleared.
        RazorRecord frames(8, 6, 25, 1);
        frames.SetSettings(RefusedBlob());
        frames.record.flags = razor::kFlagFields | razor::kFlagFieldOrder;
        // The engine's error 5 comes back negated. The record stays at 10, the first pass's frame,
        // because the second pass never starts.
        EXPECT_EQ(EntryPoint(0, razor::kRequestRender, &frames.record).result, -5);
        EXPECT_EQ(frames.record.currentFrame, 10);
        EXPECT_EQ(frames.record.frameCount, 60);
        for (int y = 0; y < 6; ++y) {
            // Rows count from the top, so the field rendered first owns rows 1, 3 and 5, cleared
            // to opaque black; rows 0, 2 and 4 belong to the pass that did not run.
            if (y & 1)
                EXPECT_TRUE(frames.output.RowIs(y, 0xFF000000u)) << y;
            else
                EXPECT_TRUE(frames.output.RowKept(y)) << y;
        }
    }
}

TEST_F(RazorThroughLoaderTest, Razor4InstanceLivesFromOpenToClose)
{
    // The query's size boundary, through the forwarding.
    razor4::QueryRecord query;
    // A filler other than zero makes writes visible: a refused query must leave the first byte at
    // 0xCC, and an accepted one must write its own terminators.
    std::memset(&query, 0xCC, sizeof query);
    query.size = 223;
    RawCallResult refused = Call("AVFILE_QueryInterfaceEffect", &query);
    EXPECT_EQ(refused.result, 0);
    // Plain char may be signed, in which case 0xCC would read as -52; the cast makes it 204 again
    // before the comparison.
    EXPECT_EQ(static_cast<uint8_t>(query.interfaceId1[0]), 0xCC);
    query.size = 224;
    EXPECT_EQ(Call("AVFILE_QueryInterfaceEffect", &query).result, 1);
    // The identifiers are 36 characters long, so the terminator sits at index 36. It is checked
    // before the string comparisons, which rely on it.
    EXPECT_EQ(query.interfaceId1[36], '\0');
    EXPECT_EQ(query.interfaceId2[36], '\0');
    EXPECT_STREQ(query.interfaceId1, razor4::kInterfaceId1);
    EXPECT_STREQ(query.interfaceId2, razor4::kInterfaceId2);

    FieldRenderingIni ini;
    ini.Set("ForceFields", "1");

    const int width = 8, height = 6;
    FrameBuffer output(width, height);
    FrameBuffer source0(width, height, 0xFF0000FFu);
    razor4::FormatRecord formats[2] = {};
    std::unique_ptr<razor4::ParamRecord> holder(new razor4::ParamRecord());
    razor4::ParamRecord& record = *holder;
    std::memset(&record, 0, sizeof record);
    record.currentFrame = 3;
    record.frameCount = 20;
    record.quality = 1000;
    record.outputWidth = width;
    record.outputHeight = height;
    record.rateNumerator = 25;
    record.rateDenominator = 1;
    record.sourceCount = 2;
    record.sourceFormats = formats;
    // The second format stays zeroed, matching the null second source below.
    formats[0].width = width;
    formats[0].height = height;
    record.sources[0] = source0.Data();
    record.sources[1] = nullptr;  // a blank image stands in
    record.output = output.Data();
    Bytes hostBlob;
    {
        TestHost maker;
        EffectContext effect(maker, true);
        hostBlob = BlobOf(effect);
    }
    // The record points into hostBlob without owning it, so the vector must stay alive and
    // unresized while calls use the record.
    record.hostSettings = hostBlob.data();
    record.hostSettingsSize = int32_t(hostBlob.size());

    razor4::FormatRecord* instance = nullptr;
    RawCallResult open = Call("AVFILE_OpenEffect", &instance, 0, &record);
    EXPECT_EQ(open.result, 1);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->size, 236);
    ASSERT_NE(record.settingsCopy, nullptr);
    ASSERT_EQ(record.settingsCopySize, int32_t(hostBlob.size()));
    // The open makes its own copy of the host's settings, equal byte for byte; the set-up and
    // close calls below are checked against that copy.
    EXPECT_EQ(std::memcmp(record.settingsCopy, hostBlob.data(), hostBlob.size()), 0);

    auto info = std::make_unique<razor4::InfoRecord>();
    std::memset(info.get(), 0, sizeof *info);
    // The caller states the record's size before the call, as with the query record.
    info->size = 1116;
    EXPECT_EQ(Call("AVFILE_GetInfoEffect", instance, 1, info.get()).result, 1);
    EXPECT_EQ(info->instance, instance);
    EXPECT_STREQ(info->name, "Zelko FX(tm)");

    // The engine library's editor, quit at once: the set-up saves nothing and keeps the copy.
    const void* copy = record.settingsCopy;
    // Leaves a quit request pending on this thread, so the editor's message loop ends as soon as
    // it asks for a message and the test needs no user.
    PostQuitMessage(0);
    EXPECT_EQ(Call("AVFILE_SetupEffectParamsVideo", instance, 1, &record).result, 0);
    EXPECT_EQ(record.settingsCopy, copy);
    MSG quit;
    // The editor's loop should have consumed the quit request. If one is still waiting, no loop
    // ran; PM_REMOVE then also takes it off the queue so it cannot end a later loop.
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the editor did not run";

    // ForceFields: two passes, the record's numbers doubled, every row written.
    RawCallResult execute = Call("AVFILE_ExecuteEffectVideo", instance, 1, &record);
    EXPECT_EQ(execute.result, 1);
    // From frame 3 of 20 the passes are 6 and 7 of 40, and the last one's numbers stay in the
    // record.
    EXPECT_EQ(record.currentFrame, 7);
    EXPECT_EQ(record.frameCount, 40);
    for (int y = 0; y < height; ++y)
        EXPECT_FALSE(output.RowKept(y)) << y;

    // Damaged records fail cleanly.
    EXPECT_EQ(Call("AVFILE_ExecuteEffectVideo", instance, 1, nullptr).result, 0);
    EXPECT_EQ(Call("AVFILE_GetInfoEffect", instance, 1, nullptr).result, 0);
    EXPECT_EQ(Call("AVFILE_QueryInterfaceEffect", nullptr).result, 0);
    // A source count this large is refused with result 0. The real count is put back before the
    // record is used again for the close.
    record.sourceCount = 5000;
    EXPECT_EQ(Call("AVFILE_ExecuteEffectVideo", instance, 1, &record).result, 0);
    record.sourceCount = 2;

    EXPECT_EQ(Call("AVFILE_AboutEffect", instance).result, 1);
    // Given the record, the close also clears its settingsCopy pointer; neither the instance nor
    // the copy may be used after this.
    EXPECT_EQ(Call("AVFILE_CloseEffect", instance, 0, &record).result, 1);
    EXPECT_EQ(record.settingsCopy, nullptr);
}
