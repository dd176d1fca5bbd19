/*
 * Drives the plug-in entry points as a Premiere-style host would, with a selector and a pointer to
 * a record pointer. A fake process supplies the executable name, helper library and handle
 * services, and RecordingEditor takes the place of the effect's window, so set-up calls finish
 * without a user. Results are judged by the return code, the settings handle in the record and the
 * centre pixel of the destination. One test loads the built engine library and checks its exports;
 * the others call the linked entries directly.
 */
#include "hosts/PremiereEntries.h"

#include "base/EditorHost.h"
#include "base/EditorSeam.h"
#include "engine/EffectContext.h"
#include "port/IniFile.h"
#include "tests/hosts/BlobTestSupport.h"
#include "tests/hosts/PremiereTestSupport.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace premiere_test;

namespace {

// What a set-up call's editor saw of its host, then a save.
class RecordingEditor : public EffectEditor {
public:
    // Notes the host's answers before closing, then closes by saving or discarding. The result
    // word is read after the close because that is what settles it: 0 for a completed save, 1 when
    // nothing was saved.
    int16_t Run(EffectContext& effect, EditorHost& host) override
    {
        ++runs;
        hostKind = host.GetHostKind();
        frameWidth = host.GetFrameWidth();
        canShowFrame = host.CanShowFrame();
        canSetTimeCursor = host.CanSetTimeCursor();
        if (canSetTimeCursor)
            host.SetTimeCursor(5);
        if (save) {
            // Raised before the close, so the save is that of an editor whose document has
            // changed.
            EditorDocumentChanged = 1;
            host.CloseEditorSaving(effect, nullptr);
        } else {
            host.CloseEditorDiscarding(effect, nullptr);
        }
        return host.GetResultWord();
    }
    bool save = true;
    int runs = 0;
    int32_t hostKind = 0;
    float frameWidth = 0;
    bool canShowFrame = false;
    bool canSetTimeCursor = false;
};

// Set-up calls save the preferences: every test starts and ends without them.
void DeletePreferences()
{
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, sizeof(folder));
    // The result is ignored: a file that is not there is just the state wanted.
    DeleteFileA((std::string(folder) + "\\" + IniFile().FileName()).c_str());
}

class PremiereEntriesTest : public FakeProcessTest {
protected:
    // Preferences go first, since a saved frame size would upset tests that expect the default
    // width of 640.
    void SetUp() override
    {
        DeletePreferences();
        FakeProcessTest::SetUp();
        process.exePath = "C:\\Adobe\\Premiere\\Adobe Premiere 5.1.exe";
        process.exports = kHandleServices;
        std::memset(&record, 0, sizeof record);
        record.source1 = source1.Handle();
        record.source2 = source2.Handle();
        record.destination = destination.Handle();
        record.total = 30;
        record.rate = 30;
        // The entries take the address of this pointer, so it has to live as long as the record.
        recordPointer = &record;
        EditorDocumentChanged = 0;
        SetEffectEditor(&editor);
    }
    void TearDown() override
    {
        SetEffectEditor(nullptr);
        EditorDocumentChanged = 0;
        // The settings handle is given back while the fake process is still in place, before the
        // base class takes it down.
        DisposeHostHandle(record.settings);
        FakeProcessTest::TearDown();
        DeletePreferences();
    }

    // The three images have different colours, so a single pixel tells whether the first source,
    // the second or nothing was drawn.
    static constexpr uint32_t kSource1 = 0xFF2040C0;
    HostFrame source1{64, 48, kSource1};
    HostFrame source2{64, 48, 0xFFC04020};
    HostFrame destination{64, 48, 0x12345678};
    PrEffectRecord record;
    PrEffectRecord* recordPointer = nullptr;
    RecordingEditor editor;
};

std::string EnginePath()
{
#ifdef ZFX_ENGINE_DLL
    std::string path = ZFX_ENGINE_DLL;
#else
    // Beside the test programs' folder: <build>\tests\hosts\hosts_tests.exe, <build>\dll\ZelkoFX.dll.
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path(exe);
    // Each pass drops one path component: the program's name, then hosts, then tests, which leaves
    // the build folder.
    for (int up = 0; up < 3; ++up)
        path.erase(path.find_last_of("\\/"));
    path += "\\dll\\ZelkoFX.dll";
#endif
    // A path given by the build may use forward slashes; they are turned into backslashes before
    // the path goes to LoadLibraryA.
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

}  // namespace

TEST(PremiereEntriesModule, EngineExportsTheThreeEntriesByOrdinal)
{
    const std::string path = EnginePath();
    HMODULE engine = LoadLibraryA(path.c_str());
    ASSERT_NE(engine, nullptr) << path;
    const std::pair<const char*, WORD> entries[] = {{"zfxEffect", 32}, {"xFilter", 35}, {"xEffectQuery", 36}};
    for (const auto& e : entries) {
        FARPROC byNumber = GetProcAddress(engine, MAKEINTRESOURCEA(e.second));
        EXPECT_NE(byNumber, nullptr) << e.first;
        // Name and ordinal must lead to the same address, so a host may use either.
        EXPECT_EQ(byNumber, GetProcAddress(engine, e.first)) << e.first;
    }
    // An unsupported selector answers 0 before anything is loaded; so does a query of another kind.
    auto effect = reinterpret_cast<PrEffectEntry>(reinterpret_cast<void*>(GetProcAddress(engine, MAKEINTRESOURCEA(32))));
    auto query = reinterpret_cast<PrQueryEntry>(reinterpret_cast<void*>(GetProcAddress(engine, MAKEINTRESOURCEA(36))));
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(query, nullptr);
    // The null record does no harm because the selector is turned down before the record is looked
    // at.
    EXPECT_EQ(effect(2, nullptr), 0);
    PrEffectQueryRecord other = {};
    other.kind = 2;
    // A query of an unknown kind is refused with -1, whereas an unknown selector gets 0.
    EXPECT_EQ(query(&other), -1);
    // The entry pointers above point into the library and must not be called after this.
    FreeLibrary(engine);
}

TEST_F(PremiereEntriesTest, OtherSelectorsAnswerZeroWithoutLoadingAnything)
{
    for (int16_t selector : {int16_t(2), int16_t(3), int16_t(-1)}) {
        EXPECT_EQ(zfxEffect(selector, &recordPointer), 0);
        // The filter entry gets no record at all, so the selector has to be tested first there
        // too.
        EXPECT_EQ(xFilter(selector, nullptr), 0);
    }
    EXPECT_TRUE(process.loadedPaths.empty());
    EXPECT_EQ(editor.runs, 0);
}

TEST_F(PremiereEntriesTest, RenderCallDrawsTheFirstSourceAtTheStartAndAnswersZero)
{
    ASSERT_EQ(zfxEffect(prSelectorExecute, &recordPointer), 0);
    // At the start of the default transition (the record's current frame, part, is 0) the first
    // source's card at its defaults covers the frame.
    EXPECT_EQ(destination.pixels[24 * 64 + 32], kSource1);
    // The render needed the helper library, and the second render must not load it again.
    EXPECT_EQ(process.loadedPaths.size(), 1u);
    ASSERT_EQ(zfxEffect(prSelectorExecute, &recordPointer), 0);
    EXPECT_EQ(process.loadedPaths.size(), 1u);  // kept for the process
    EXPECT_EQ(record.settings, nullptr);         // a render hands nothing back
}

// A filter record has one source and goes through its own entry. The destination starts as
// 0x12345678, so finding the source's colour at row 24, column 32 proves that something was drawn.
TEST_F(PremiereEntriesTest, FilterEntryRendersOverAFilterRecord)
{
    PrFilterRecord filter;
    std::memset(&filter, 0, sizeof filter);
    filter.source = source1.Handle();
    filter.destination = destination.Handle();
    filter.total = 10;
    PrFilterRecord* pointer = &filter;
    EXPECT_EQ(xFilter(prSelectorExecute, &pointer), 0);
    EXPECT_EQ(destination.pixels[24 * 64 + 32], kSource1);
}

TEST_F(PremiereEntriesTest, SetupSaveHandsTheHostABlobInAHandleOfItsOwn)
{
    ASSERT_EQ(zfxEffect(prSelectorSetup, &recordPointer), 0);
    EXPECT_EQ(editor.runs, 1);
    ASSERT_NE(record.settings, nullptr);
    // The block must be among those the fake host made, because the host will later resize or free
    // it with its own services.
    ASSERT_EQ(process.liveHandles.count(BlockOf(record.settings)), 1u);  // made by the host's NewHandle
    const std::vector<uint8_t> blob = HostHandleBytes(record.settings);
    ASSERT_GE(blob.size(), 7u);
    EXPECT_EQ(blob[0], 0);
    // The blob opens with a zero byte and then the version.
    EXPECT_EQ(blob[1], EffectContext::kVersion);

    // Discarding leaves the host's settings and says so.
    editor.save = false;
    // The second set-up starts from the blob saved above. Result 1 tells the host that nothing
    // changed, and the bytes must match the earlier copy.
    EXPECT_EQ(zfxEffect(prSelectorSetup, &recordPointer), 1);
    EXPECT_EQ(HostHandleBytes(record.settings), blob);
}

TEST_F(PremiereEntriesTest, WithoutHandleServicesASaveIsReportedNotSaved)
{
    process.exports.clear();
    EXPECT_EQ(zfxEffect(prSelectorSetup, &recordPointer), 1);
    // The editor still opens and its save is attempted; just the handing over fails, which is why
    // the result is 1 and the record keeps a null handle.
    EXPECT_EQ(editor.runs, 1);
    EXPECT_EQ(record.settings, nullptr);
}

TEST_F(PremiereEntriesTest, WithoutTheHelperLibraryNothingIsSavedOrRendered)
{
    // Set-up and render fail with different codes, and both stop before the editor runs or a pixel
    // changes. A failed load is not remembered, so two calls give two boxes.
    process.libraryPresent = false;
    MessageBoxWatcher boxes("", IDOK);  // the library's error, once a call
    EXPECT_EQ(zfxEffect(prSelectorSetup, &recordPointer), prResultNotSaved);
    EXPECT_EQ(zfxEffect(prSelectorExecute, &recordPointer), prResultRenderFailed);
    EXPECT_EQ(editor.runs, 0);
    EXPECT_EQ(record.settings, nullptr);
    EXPECT_EQ(destination.pixels[24 * 64 + 32], 0x12345678u);
    EXPECT_EQ(boxes.Count(), 2);
}

// A host handle is four bytes, its master pointer; here the next page cannot be read. Without the
// handle services the engine cannot tell its size, so the default effect renders, and nothing past
// the master pointer is read in deciding that.
TEST_F(PremiereEntriesTest, AHostHandleWithoutServicesIsNeverReadPastItsMasterPointer)
{
    process.exports.clear();
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const SIZE_T page = system.dwPageSize;
    // Two pages are reserved and the first alone is committed, so any access to the second faults.
    uint8_t* pages = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(VirtualAlloc(pages, page, MEM_COMMIT, PAGE_READWRITE), nullptr);
    char blob[8] = {0, 14, 0, 0, 0, 0, 0, 0};
    // The master pointer takes up the last bytes of the readable page: with 4096-byte pages and
    // 4-byte pointers it sits at offset 4092, and the next byte is already out of reach.
    char** master = reinterpret_cast<char**>(pages + page - sizeof(char*));
    *master = blob;
    record.settings = master;
    EXPECT_EQ(zfxEffect(prSelectorExecute, &recordPointer), 0);
    EXPECT_EQ(destination.pixels[24 * 64 + 32], kSource1);
    EXPECT_EQ(record.settings, master);
    EXPECT_EQ(*master, blob);
    // This memory did not come from the host's handle maker, so the record must let go of it
    // before TearDown disposes of the settings.
    record.settings = nullptr;
    // MEM_RELEASE requires a size of 0 and the base address of the reservation.
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST_F(PremiereEntriesTest, EachHostNameBuildsItsHostClass)
{
    // Monitor, time cursor and host video size depend on both the host class and the services
    // exported: Editor.exe has them with the FX_ services and lacks them without, while Premiere
    // lacks them even though FX_ is exported.
    struct Case {
        const char* exePath;
        const char* identity;  // the helper library export naming the host, or null
        const char* prefix;    // extended services exported under this prefix, or null
        int32_t hostKind;
        bool monitor;          // CanShowFrame
        bool timeCursor;       // CanSetTimeCursor
        int32_t cursorAfterSetTo5;
        float frameWidth;      // 720 from the host's video specs, else the preference (640)
    };
    const Case cases[] = {
        {"C:\\Adobe\\Adobe Premiere 5.1.exe", nullptr, "FX_", 0x40001, false, false, 0, 640},
        {"C:\\M100\\Finish.exe", nullptr, "FX_", 0x80, false, false, 0, 640},
        {"C:\\FAST\\vmplug32.exe", nullptr, "FX_", 0x10, false, false, 0, 640},
        {"C:\\Studio\\StudioU.exe", nullptr, "FX_", 0x10000, false, false, 0, 640},
        {"C:\\Tools\\Editor.exe", nullptr, "FX_", 0x400, true, true, 5, 720},
        {"C:\\Tools\\Editor.exe", nullptr, nullptr, 0x400, false, false, 0, 640},
        {"C:\\Adobe\\Premiere.exe", "Preminfo_IsMontage", "MT_", 512, true, true, 5, 720},
        // DVision counts fields: the editor's frame 5 is the host's 10.
        {"C:\\Adobe\\Premiere.exe", "Preminfo_IsDVision", "DV_", 8, true, true, 10, 720},
    };
    for (const Case& c : cases) {
        // Setting the seam again drops the library kept from the previous row, whose exports and
        // path no longer apply.
        SetHostProcessSeam(&FakeSeam());
        process.exePath = c.exePath;
        process.exports = c.prefix != nullptr ? GenericServices(c.prefix) : kHandleServices;
        if (c.identity != nullptr)
            process.exports.insert(c.identity);
        process.timeCursor = 0;
        // Assigned in place, so the pointer registered with SetEffectEditor stays valid while the
        // run count and recorded answers start afresh.
        editor = RecordingEditor();
        editor.save = false;
        EXPECT_EQ(zfxEffect(prSelectorSetup, &recordPointer), 1) << c.exePath;
        EXPECT_EQ(editor.runs, 1) << c.exePath;
        EXPECT_EQ(editor.hostKind, c.hostKind) << c.exePath;
        EXPECT_EQ(editor.canShowFrame, c.monitor) << c.exePath;
        EXPECT_EQ(editor.canSetTimeCursor, c.timeCursor) << c.exePath;
        // A host without a time cursor leaves the 0 set above; the others receive frame 5, in
        // their own units.
        EXPECT_EQ(process.timeCursor, c.cursorAfterSetTo5) << c.exePath;
        EXPECT_EQ(editor.frameWidth, c.frameWidth) << c.exePath;
    }
}

TEST_F(PremiereEntriesTest, AFailedRenderIsNeverReportedAsSuccess)
{
    BlobTestCatalogue catalogue;
    Bytes blob;
    {
        // The blob is built in an inner scope and its bytes are copied out, so the maker and its
        // effect are gone before the render reads them.
        TestHost maker;
        maker.callKind = TestHost::kSetupCall;
        EffectContext effect(maker, false);
        ASSERT_NE(effect.GetTrackList()->CreateTrack(RenderTreeNode::kFilterScrap, int8_t(ThrowingFilter::kNumber), 1),
                  nullptr);
        blob = BlobOf(effect);
    }
    // The blob has to sit in a host handle, whose size the engine can ask for through the handle
    // services.
    record.settings = NewHostHandle(int32_t(blob.size()));
    std::memcpy(*record.settings, blob.data(), blob.size());
    MessageBoxWatcher boxes("", IDOK);
    EXPECT_EQ(zfxEffect(prSelectorExecute, &recordPointer), prResultRenderFailed);
    EXPECT_EQ(boxes.Count(), 1);  // out of memory, shown in any call
}

TEST_F(PremiereEntriesTest, MalformedRecordsGiveTheParameterError)
{
    // Two kinds of missing record are tried: a valid address holding a null record, and no address
    // at all.
    PrEffectRecord* missing = nullptr;
    EXPECT_EQ(zfxEffect(prSelectorExecute, &missing), prResultParamError);
    EXPECT_EQ(zfxEffect(prSelectorSetup, nullptr), prResultParamError);
    // A row of 64 four-byte pixels needs 256 bytes; 4 would make the rows overlap, so the frame is
    // refused before rendering.
    destination.record.rowBytes = 4;  // rows shorter than the frame is wide
    EXPECT_EQ(zfxEffect(prSelectorExecute, &recordPointer), prResultParamError);
    record.destination = nullptr;
    EXPECT_EQ(zfxEffect(prSelectorExecute, &recordPointer), prResultParamError);
    EXPECT_EQ(editor.runs, 0);
}

TEST_F(PremiereEntriesTest, QueryMarksTheInputsTheEffectUses)
{
    PrEffectQueryRecord query;
    // The 0xEE filling shows which bytes the call writes: used inputs become 1, unused ones must
    // be cleared to 0, and untouched bytes keep 0xEE.
    std::memset(&query, 0xEE, sizeof query);
    query.kind = 1;
    query.settings = nullptr;
    EXPECT_EQ(xEffectQuery(&query), 0);
    // The default effect: one card for each of the first two inputs.
    EXPECT_EQ(query.inputUsed[0], 1);
    EXPECT_EQ(query.inputUsed[1], 1);
    for (int n = 2; n < 99; ++n)
        EXPECT_EQ(query.inputUsed[n], 0) << n;
    // The byte here must survive, so clearing the input flags may not run on into the reserved
    // field.
    EXPECT_EQ(query.reserved107, 0xEE);

    std::memset(&query, 0xEE, sizeof query);
    query.kind = 2;
    EXPECT_EQ(xEffectQuery(&query), -1);
    // A refused query leaves the whole input table as it was, so a host must look at the result
    // before the flags.
    for (uint8_t b : query.inputUsed)
        EXPECT_EQ(b, 0xEE);
    EXPECT_EQ(xEffectQuery(nullptr), -1);
}
