// Keyed values of a hosted plug-in read where the plug-in has not yet described its parameters, as
// in every process that opens a saved effect: a colour word that is no finite float (opaque white,
// 0xFF9A4020) keeps its bits, and a number is held to its description once the filter has it.
#include "tests/aehost/AEHostTestSupport.h"
#include "tests/hosts/BlobTestSupport.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

const char kFolderVariable[] = "ZFX_HOSTED_RELOAD_FOLDER";
const int32_t kColourId = 42 * 65536 + 1;
const int32_t kSliderId = 42 * 65536 + 2;
const uint32_t kWhite = 0xFFFFFFFFu;
const uint32_t kRust = 0xFF9A4020u;
const int32_t kFrames[] = {0, 50, 100};

std::string RunFolder()
{
    char text[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableA(kFolderVariable, text, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(text) : std::string();
}

bool WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes PixelBytes(const std::vector<uint32_t>& pixels)
{
    Bytes bytes;
    for (uint32_t p : pixels)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(p >> shift));
    return bytes;
}

// The plug-in paints red, green and blue in the colour of its parameter 1, a colour; parameter 2
// is a slider from -100 to 100 with default 7.
class HostedValueReload : public AEHostFixture {
protected:
    void SetUp() override
    {
        ASSERT_NE(module, nullptr);
        ASSERT_TRUE(Register(42, "ZF Paint", "Fake Paint"));
        const FakePlugin fake(module);
        fake.Fn<void(PF_CALL*)()>("FakeReset")();
        PF_ParamDef colour = MakeDef(PF_Param_COLOR, "Paint");
        colour.u.cd.dephault = PF_Pixel{255, 0x10, 0x20, 0x30};
        fake.Add(colour);
        PF_ParamDef slider = MakeDef(PF_Param_SLIDER, "Amount");
        slider.u.sd.valid_min = slider.u.sd.slider_min = -100;
        slider.u.sd.valid_max = slider.u.sd.slider_max = 100;
        slider.u.sd.dephault = 7;
        fake.Add(slider);
        fake.Mode(3);
    }
    ~HostedValueReload() override
    {
        handlers.clear();
        List().RemoveAll();
        UnloadHostedPlugins();
        FreeLibrary(module);
    }

    // The frames of the effect at kFrames, two pixels each.
    std::vector<uint32_t> RenderFrames(EffectContext& effect)
    {
        std::vector<uint32_t> pixels;
        for (int32_t frame : kFrames) {
            host.SetCurrentFrameForTest(frame);
            SetFrame(2, 1, {Px(1, 2, 3), Px(200, 100, 50, 77)});
            effect.GetTrackList()->RenderFrame();
            pixels.push_back(At(0));
            pixels.push_back(At(1));
        }
        return pixels;
    }

    // Kept loaded for the whole test, so that the plug-in keeps what it was told.
    HMODULE module = LoadLibraryA(FakePluginPath().c_str());
};

}  // namespace

// The two steps run each in a process of its own, started by the test below.
TEST_F(HostedValueReload, DISABLED_WriteStep)
{
    const std::string folder = RunFolder();
    ASSERT_FALSE(folder.empty());
    FilterTrack* track = AddFilter(42);
    KeyFrameList* keys = track->GetKeyFrameList();
    ASSERT_EQ(keys->Count(), 2);
    keys->GetKeyFrame(1)->PutValue(kColourId, kWhite);
    keys->GetKeyFrame(2)->PutValue(kColourId, kRust);
    ASSERT_TRUE(WriteBytes(folder + "\\written.frames", PixelBytes(RenderFrames(context))));
    ASSERT_TRUE(WriteBytes(folder + "\\written.zfx", BlobOf(context)));
}

TEST_F(HostedValueReload, DISABLED_ReloadStep)
{
    const std::string folder = RunFolder();
    ASSERT_FALSE(folder.empty());
    const Bytes blob = ReadBytes(folder + "\\written.zfx");
    ASSERT_FALSE(blob.empty());
    EffectContext loaded(host, false);
    ASSERT_EQ(ReadBlob(loaded, blob), noErr);
    ASSERT_TRUE(WriteBytes(folder + "\\reloaded.frames", PixelBytes(RenderFrames(loaded))));
    ASSERT_TRUE(WriteBytes(folder + "\\reloaded.zfx", BlobOf(loaded)));
}

namespace {

// Runs one step of this program in a new process; answers its exit code, -1 when it could not run
// or did not end in time.
int RunStep(const std::string& step, const std::string& folder)
{
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string command = "\"" + std::string(program) + "\" --gtest_also_run_disabled_tests --gtest_filter=" +
                          "HostedValueReload.DISABLED_" + step;
    SetEnvironmentVariableA(kFolderVariable, folder.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const BOOL started =
        CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA(kFolderVariable, nullptr);
    if (!started)
        return -1;
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(code);
}

}  // namespace

// Written by one process and opened by another: the frames and the settings bytes are the same,
// and the frames at the keys show the keyed colours.
TEST(HostedValueReloadAcrossProcesses, AKeyedColourRendersAndSavesTheSameInTheNextProcess)
{
    ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_EQ(RunStep("WriteStep", folder.Path()), 0);
    ASSERT_EQ(RunStep("ReloadStep", folder.Path()), 0);
    const char* const names[] = {"written.frames", "written.zfx", "reloaded.frames", "reloaded.zfx"};
    std::vector<Bytes> files;
    for (const char* name : names) {
        files.push_back(ReadBytes(folder.PathOf(name)));
        DeleteFileA(folder.PathOf(name).c_str());
    }
    ASSERT_EQ(files[0].size(), sizeof kFrames / sizeof kFrames[0] * 2 * 4);
    EXPECT_EQ(files[2], files[0]);
    EXPECT_FALSE(files[1].empty());
    EXPECT_EQ(files[3], files[1]);
    // At the first key white, at the last 9A 40 20, each pixel keeping its alpha.
    const Bytes first = PixelBytes({Px(255, 255, 255), Px(255, 255, 255, 77)});
    const Bytes last = PixelBytes({Px(0x9A, 0x40, 0x20), Px(0x9A, 0x40, 0x20, 77)});
    EXPECT_EQ(Bytes(files[2].begin(), files[2].begin() + 8), first);
    EXPECT_EQ(Bytes(files[2].end() - 8, files[2].end()), last);
}

// In one process, with the plug-in registered afresh so that it describes its parameters only
// when the read filter sets it up: the colours keep their bits, and the slider's stored values
// are judged by its description (no number: the default; beyond the range: the range's end).
TEST_F(HostedValueReload, NumbersAreJudgedOnceThePluginHasDescribedThem)
{
    FilterTrack* track = AddFilter(42);
    KeyFrameList* keys = track->GetKeyFrameList();
    ASSERT_EQ(keys->Count(), 2);
    keys->GetKeyFrame(1)->PutValue(kColourId, kWhite);
    keys->GetKeyFrame(2)->PutValue(kColourId, kRust);
    keys->GetKeyFrame(1)->PutFloatValue(kSliderId, std::numeric_limits<float>::quiet_NaN());
    keys->GetKeyFrame(2)->PutFloatValue(kSliderId, 1e9f);
    const Bytes blob = BlobOf(context);
    List().RemoveAll();
    UnloadHostedPlugins();
    ClearHostedParamDescriptions();
    ASSERT_TRUE(Register(42, "ZF Paint", "Fake Paint"));

    EffectContext loaded(host, false);
    ASSERT_EQ(ReadBlob(loaded, blob), noErr);
    ASSERT_EQ(loaded.GetTrackList()->Count(), 1);
    KeyFrameList* read = loaded.GetTrackList()->GetTrack(1)->GetKeyFrameList();
    ASSERT_EQ(read->Count(), 2);
    EXPECT_EQ(read->GetKeyFrame(1)->GetValue(kColourId), kWhite);
    EXPECT_EQ(read->GetKeyFrame(2)->GetValue(kColourId), kRust);
    EXPECT_EQ(read->GetKeyFrame(1)->GetFloatValue(kSliderId), 7.0f);
    EXPECT_EQ(read->GetKeyFrame(2)->GetFloatValue(kSliderId), 100.0f);
}
