// Picture files and settings files end to end: settings blobs whose channel shows a Targa file,
// rendered by the stand-in Premiere host through the loader and the engine; and settings saved
// to files from the keyframing program's editor, rendered back by the stand-in host.
#include "engine/BaseMedia.h"
#include "engine/Channel.h"
#include "engine/ChannelList.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/FileBasedMedia.h"
#include "engine/KeyFrameList.h"
#include "engine/MediaNode.h"
#include "base/Stream.h"
#include "base/StreamOutHandle.h"
#include "base/EditorSeam.h"
#include "engine/EffectContext.h"
#include "hosts/EngineServices.h"
#include "hosts/MotionistEntry.h"
#include "hosts/MotionistHost.h"
#include "port/StringHelpers.h"
#include "tests/loader/EngineRegistryValue.h"
#include "tests/media/MediaTestFiles.h"
#include "tests/support/FileDialogWatcher.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/TestHost.h"
#include "tests/testhosts/StandInRun.h"
#include "tests/testhosts/StoredPreferences.h"

#include <gtest/gtest.h>
#include <fstream>
#include <iterator>

using namespace mediatest;

namespace {

const std::string kLoader = ScratchFolder::WindowsPath(ZFX_LOADER_PRM);
const std::string kEngine = ScratchFolder::WindowsPath(ZFX_ENGINE_DLL);
// The engine's default frame size: a picture of the host's frame size is then shown unchanged
// (no conforming to another reported size), and the full-frame card maps it pixel for pixel.
const int kWidth = 640, kHeight = 480;

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The picture: blue 4x, green 5y, red x + y, for column x of row y from the top.
uint32_t PictureRgb(int x, int y)
{
    return uint32_t((x + y) & 255) << 16 | uint32_t((5 * y) & 255) << 8 | uint32_t((4 * x) & 255);
}

// The picture as a 24-bit Targa file, rows stored bottom first.
Bytes PictureTarga()
{
    LE t = TargaHeaderBytes(2, kWidth, kHeight, 24);
    for (int y = kHeight - 1; y >= 0; --y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t rgb = PictureRgb(x, y);
            t.U8(int(rgb & 255)).U8(int((rgb >> 8) & 255)).U8(int(rgb >> 16));
        }
    return t.bytes;
}

// The pixels of a 24-bit bottom-up .bmp the stand-in writes, as 0xRRGGBB, top row first.
std::vector<uint32_t> FrameRgb(const std::string& path)
{
    const Bytes file = ReadFileBytes(path);
    std::vector<uint32_t> rgb;
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M')
        return rgb;
    const uint32_t offset = file[10] | file[11] << 8 | file[12] << 16 | uint32_t(file[13]) << 24;
    const size_t rowBytes = (size_t(kWidth) * 3 + 3) & ~size_t(3);
    if (file.size() < offset + rowBytes * kHeight)
        return rgb;
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* row = &file[offset + size_t(kHeight - 1 - y) * rowBytes];
        for (int x = 0; x < kWidth; ++x)
            rgb.push_back(uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x]);
    }
    return rgb;
}

// The settings blob of one flat shape track whose channel shows the still picture at `path`.
Bytes PictureSettings(const std::string& path, const char* name = nullptr)
{
    InstallEngineServices();
    TestHost host;
    host.callKind = TestHost::kRenderCall;
    host.SetFrameSize(kWidth, kHeight);
    host.GetFrameWorld()->SetBounds(Rect{0, 0, kHeight, kWidth});
    Bytes bytes;
    Handle blob = nullptr;
    {
        EffectContext effect(host, false);
        if (name != nullptr) {
            Str255 text;
            CopyCToPascal(text, name);
            effect.SetName(text);
        }
        auto* track = static_cast<EffectTrack*>(effect.GetTrackList()->CreateTrack('shap', 0, 1));
        if (track == nullptr)
            return bytes;
        track->GetChannelList().GetChannel(1)->GetMediaNode()->SetMedia(
            new FileBasedMedia(&effect, FileSpec(path.c_str()), BaseMedia::kStillPicture));
        KeyFrameList* keys = track->GetKeyFrameList();
        if (keys->Count() == 0)
            keys->ResetToDefault();
        StreamOutHandle<BigEndian> out(blob, 512);
        EffectContext::Write(out, effect);
        if (out.GetError() != noErr)
            return bytes;
    }
    if (blob != nullptr) {
        const uint8_t* data = static_cast<const uint8_t*>(blob->data);
        bytes.assign(data, data + GetMemHandleSize(blob));
        DisposeMemHandle(blob);
    }
    return bytes;
}

// Renders a settings file at time 0.5 through the stand-in host; answers its exit code.
int RenderSettings(StandInRun& run, const Bytes& settings, const std::string& name, bool setup = false)
{
    const std::string file = run.Folder().PathOf(name + ".zfx");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(settings.data()), std::streamsize(settings.size()));
    }
    return run.Run("--prm " + Quoted(kLoader) + (setup ? "" : " --no-setup") + " --size 640x480 --times 0.5 --name " +
                   name + " " + Quoted(file));
}

std::vector<uint32_t> Picture()
{
    std::vector<uint32_t> rgb;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            rgb.push_back(PictureRgb(x, y));
    return rgb;
}

// Says where two frames differ: how many pixels, the first of them, and the frame's corners,
// so a failure shows whether the frame was empty, shifted or changed in a few pixels.
::testing::AssertionResult SameFrame(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& expected)
{
    if (frame == expected)
        return ::testing::AssertionSuccess();
    if (frame.size() != expected.size())
        return ::testing::AssertionFailure() << "frame of " << frame.size() << " pixels, expected " << expected.size();
    size_t differing = 0, first = 0;
    for (size_t i = frame.size(); i-- > 0;)
        if (frame[i] != expected[i]) {
            ++differing;
            first = i;
        }
    return ::testing::AssertionFailure()
           << differing << " pixels differ; first at x " << first % kWidth << " y "
           << first / kWidth << ": " << std::hex << frame[first] << " where " << expected[first]
           << " was expected; corners " << frame.front() << " " << frame[kWidth - 1] << " " << frame[frame.size() - kWidth]
           << " " << frame.back();
}

}  // namespace

TEST(MediaFilesEndToEnd, ATargaStillRendersWhereverTheDefaultFolderFindsIt)
{
    // The default frame size, whatever another program left in the preferences.
    StoredPreferences prefs;
    ASSERT_TRUE(prefs.written);
    EngineRegistryValue engine("PRM", kEngine);
    ASSERT_TRUE(engine.Written());
    ScratchDir media;
    const std::string picture = media.Write("pic.tga", PictureTarga());
    StandInRun run("Adobe Premiere 5.1.exe", ZFX_PREMINFO_PLAIN);
    ASSERT_TRUE(run.Ready());
    {
        // At its own path; the frame and the reported frame size agree, so the picture is
        // loaded unchanged and the full-size card shows it pixel for pixel.
        FolderValue none(kDefaultMediaPathKey, nullptr);
        ASSERT_EQ(RenderSettings(run, PictureSettings(picture), "here"), 0);
        EXPECT_EQ(run.Report("render.1"), "0");
        EXPECT_TRUE(SameFrame(FrameRgb(run.Folder().PathOf("here-01.bmp")), Picture()));
    }
    {
        // Moved: found again in the default media folder.
        FolderValue moved(kDefaultMediaPathKey, media.Folder());
        ASSERT_EQ(RenderSettings(run, PictureSettings("C:\\gone\\pic.tga"), "moved"), 0);
        EXPECT_EQ(run.Report("render.1"), "0");
        EXPECT_TRUE(SameFrame(FrameRgb(run.Folder().PathOf("moved-01.bmp")), Picture()));
    }
    {
        // Gone: the render goes on without the picture, and the user is told once at most.
        FolderValue none(kDefaultMediaPathKey, nullptr);
        ASSERT_EQ(RenderSettings(run, PictureSettings("C:\\gone\\pic.tga"), "gone", true), 0);
        EXPECT_EQ(run.Report("render.1"), "0");
        EXPECT_LE(std::atoi(run.Report("boxes").c_str()), 1);
        const std::vector<uint32_t> frame = FrameRgb(run.Folder().PathOf("gone-01.bmp"));
        EXPECT_EQ(frame.size(), size_t(kWidth * kHeight));
        EXPECT_FALSE(frame == Picture());
    }
}

namespace {

// An editor that quits at once, saving to a settings file or asking first.
class QuittingEditor : public EffectEditor {
public:
    explicit QuittingEditor(bool ask) : mAsk(ask) { SetEffectEditor(this); }
    ~QuittingEditor() override
    {
        SetEffectEditor(nullptr);
        EditorDocumentChanged = 0;
        EditorSettingsModified = 0;
    }
    int16_t Run(EffectContext& effect, EditorHost& host) override
    {
        EditorDocumentChanged = 1;
        EditorSettingsModified = 1;
        if (mAsk)
            host.CloseEditorAsking(effect, nullptr);
        else
            host.CloseEditorSaving(effect, nullptr);
        return host.GetResultWord();
    }

private:
    bool mAsk;
};

// A set-up call of the keyframing program's entry over the settings.
int32_t MotionistSetup(const Bytes& settings)
{
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0);
    PrFrameBufferRecord frame = {};
    frame.right = kWidth;
    frame.bottom = kHeight;
    frame.rowBytes = kWidth * 4;
    frame.bitsPerPixel = 32;
    frame.baseAddr = pixels.data();
    PrFrameBufferRecord* framePointer = &frame;
    PrEffectRecord record = {};
    record.destination = &framePointer;
    record.total = 30;
    Handle handle = NewMemHandle(int32_t(settings.size()));
    std::memcpy(handle->data, settings.data(), settings.size());
    record.settings = reinterpret_cast<PrHandle>(handle);
    PrEffectRecord* recordPointer = &record;
    const int32_t result = xMotionist(prSelectorSetup, &recordPointer);
    DisposeMemHandle(handle);
    return result;
}

// Runs with the current folder in `folder`, where the effect's own file is looked for.
class InFolder {
public:
    explicit InFolder(const std::string& folder)
    {
        GetCurrentDirectoryA(MAX_PATH, mBefore);
        SetCurrentDirectoryA(folder.c_str());
    }
    ~InFolder() { SetCurrentDirectoryA(mBefore); }

private:
    char mBefore[MAX_PATH];
};

}  // namespace

TEST(MediaFilesEndToEnd, ASettingsFileSavedFromTheEditorRendersBackTheSame)
{
    StoredPreferences prefs;
    ASSERT_TRUE(prefs.written);
    EngineRegistryValue engine("PRM", kEngine);
    ASSERT_TRUE(engine.Written());
    ScratchDir dir;
    FolderValue settingsFolder(kDefaultSettingsPathKey, dir.Folder());
    const std::string picture = dir.Write("pic.tga", PictureTarga());
    const Bytes original = PictureSettings(picture);
    ASSERT_FALSE(original.empty());
    {
        InFolder here(dir.Path());
        QuittingEditor editor(true);
        MessageBoxWatcher question("Zelko FX", IDYES);
        FileDialogWatcher chooser(dir.PathOf("saved"));
        // The keyframing program keeps its settings in files: the call answers "not saved to the host".
        EXPECT_EQ(MotionistSetup(original), 1);
        EXPECT_EQ(question.Count(), 1);
        EXPECT_EQ(question.LastText(), "Would you like to save effect settings?");
        EXPECT_EQ(chooser.Count(), 1);
        EXPECT_EQ(chooser.InitialName(), "Untitled");
        EXPECT_EQ(EditorSettingsModified, 0);
    }
    const Bytes saved = ReadFileBytes(dir.PathOf("saved.zfx"));
    ASSERT_GT(saved.size(), 8u);
    StandInRun run("Adobe Premiere 5.1.exe", ZFX_PREMINFO_PLAIN);
    ASSERT_EQ(RenderSettings(run, original, "original"), 0);
    ASSERT_EQ(RenderSettings(run, saved, "saved"), 0);
    const std::vector<uint32_t> before = FrameRgb(run.Folder().PathOf("original-01.bmp"));
    EXPECT_EQ(before.size(), size_t(kWidth * kHeight));
    EXPECT_TRUE(SameFrame(FrameRgb(run.Folder().PathOf("saved-01.bmp")), before));
    EXPECT_TRUE(SameFrame(before, Picture()));
}

TEST(MediaFilesEndToEnd, ASettingsFileThatCannotBeWrittenIsToldAndNotSaved)
{
    ScratchDir dir;
    // The effect's own file exists (a folder of that name counts), so saving goes straight to it
    // without the dialog, and the system refuses to write it.
    dir.MakeFolder("locked");
    const Bytes settings = PictureSettings(dir.PathOf("pic.tga"), "locked");
    InFolder here(dir.Path());
    QuittingEditor editor(false);
    MessageBoxWatcher alerts("", IDOK);
    std::unique_ptr<FileDialogWatcher> chooser(FileDialogWatcher::Cancel());
    EXPECT_EQ(MotionistSetup(settings), 1);
    EXPECT_EQ(chooser->Count(), 0);
    EXPECT_EQ(alerts.Count(), 1);
    EXPECT_EQ(alerts.LastText(), "The settings file \"locked\" could not be saved in:\n" + dir.Folder());
    EXPECT_EQ(EditorSettingsModified, 1);
}
