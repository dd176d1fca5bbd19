// The editor end to end: the stand-in Premiere host's set-up call opens the real editor through
// the loader and the engine, a short session is played on its windows as a user would, and the
// settings handed back render and read as the session left them.
#include "engine/Channel.h"
#include "engine/ChannelList.h"
#include "engine/EffectContext.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrameList.h"
#include "engine/MediaNode.h"
#include "engine/SolidColorMedia.h"
#include "base/StreamOutHandle.h"
#include "hosts/EngineServices.h"
#include "tests/loader/EngineRegistryValue.h"
#include "tests/support/BmpPixels.h"
#include "tests/support/TestHost.h"
#include "tests/testhosts/StandInRun.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

const std::string kLoader = ScratchFolder::WindowsPath(ZFX_LOADER_PRM);
const std::string kEngine = ScratchFolder::WindowsPath(ZFX_ENGINE_DLL);

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One flat shape track showing solid red, with the default keyframes at the effect's start and
// end (Scale X and Y 100 on both), as a host's settings handle holds it.
Bytes RedCardSettings()
{
    InstallEngineServices();
    TestHost host;
    host.callKind = TestHost::kRenderCall;
    host.transition = true;
    host.SetFrameSize(64, 48);
    host.GetFrameWorld()->SetBounds(Rect{0, 0, 48, 64});
    Bytes bytes;
    Handle blob = nullptr;
    {
        EffectContext effect(host, false);
        auto* track = static_cast<EffectTrack*>(effect.GetTrackList()->CreateTrack('shap', 0, 1));
        if (track == nullptr)
            return bytes;
        track->GetChannelList().GetChannel(1)->GetMediaNode()->SetMedia(new SolidColorMedia(effect, 0xFFFF0000u));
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

// The blob read by the engine and written again.
Bytes ReadAndWrittenAgain(const Bytes& blob)
{
    InstallEngineServices();
    TestHost host;
    host.SetFrameSize(64, 48);
    // The blob keeps the host's frame count: the run's 120.
    host.SetFrameCountForTest(120);
    host.SetSettingsBytes(blob.data(), int32_t(blob.size()));
    Bytes bytes;
    Handle again = nullptr;
    {
        EffectContext effect(host, true);
        StreamOutHandle<BigEndian> out(again, 512);
        EffectContext::Write(out, effect);
        if (out.GetError() != noErr)
            return bytes;
    }
    if (again != nullptr) {
        const uint8_t* data = static_cast<const uint8_t*>(again->data);
        bytes.assign(data, data + GetMemHandleSize(again));
        DisposeMemHandle(again);
    }
    return bytes;
}

int64_t FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

}  // namespace

// The session: the first track selected, the current frame moved to 15 with the arrow key, New
// KeyFrame, "Scale X %" typed as 50 in the control window, the new keyframe's mark clicked and
// dragged to frame 20, the mini timeline's view box dragged right and back, zoomed out and in
// again, the Scale X % curve's point at frame 20 dragged up and the drag undone, OK. The call
// answers 0 with the edited settings; frame 0 still shows the card at full
// size, frame 20 at half. The effect is 120 frames long, so that its timeline does not fit the
// window at the finest zoom and the view box has room to move.
TEST(StandInPremiereSession, AnEditorSessionHandsBackAKeyFrameThatRendersAndReadsBackAlike)
{
    const Bytes settings = RedCardSettings();
    ASSERT_GT(settings.size(), size_t(2));
    EngineRegistryValue engine("PRM", kEngine);
    ASSERT_TRUE(engine.Written());
    StandInRun run("Adobe Premiere 5.1.exe", ZFX_PREMINFO_PLAIN);
    ASSERT_TRUE(run.Ready());
    const std::string file = run.Folder().PathOf("card.zfx");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(settings.data()), std::streamsize(settings.size()));
    }
    // Frame 20 of 120 is the time 0.1667.
    ASSERT_EQ(run.Run("--prm " + Quoted(kLoader) + " --setup session --size 64x48 --frames 120 --times 0,0.1667 "
                      "--name edit " + Quoted(file),
                      240000),
              0)
        << run.Report("session.steps");
    // Every step taken, the last the OK button's click, which alone ended the editor keeping the
    // edit.
    EXPECT_EQ(run.Report("session.steps"),
              "open;select;frame;keyframe;scale;kfclick;kfdrag;boxright;boxleft;zoomout;zoomin;curve;curveundo;ok");
    EXPECT_EQ(run.Report("setup"), "0");

    // The screen and the three windows after each of the thirteen steps before OK.
    std::vector<std::string> pictures;
    for (int i = 1; !run.Report("picture." + std::to_string(i)).empty(); ++i)
        pictures.push_back(run.Report("picture." + std::to_string(i)));
    EXPECT_EQ(pictures.size(), 52u);
    for (const std::string& path : pictures)
        EXPECT_GT(FileSize(path), 54) << path;

    // Scale X and Scale Y are locked together by default, so typing 50 halves both. At frame 0
    // the first keyframe's 100 % fills 64 x 48; at 20 the moved keyframe's 50 % is 32 x 24 about
    // the centre, rows 12..35 and columns 16..47, on the engine's clear black.
    const BmpPixels start = ReadBmpPixels(run.Folder().PathOf("edit-01.bmp"));
    const BmpPixels keyed = ReadBmpPixels(run.Folder().PathOf("edit-02.bmp"));
    ASSERT_EQ(start.width, 64);
    ASSERT_EQ(start.height, 48);
    ASSERT_EQ(keyed.width, 64);
    ASSERT_EQ(keyed.height, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(start.rgb[size_t(y * 64 + x)], 0xFF0000u) << "frame 0, row " << y << " column " << x;
            const bool inside = y >= 12 && y < 36 && x >= 16 && x < 48;
            ASSERT_EQ(keyed.rgb[size_t(y * 64 + x)], inside ? 0xFF0000u : 0x000000u)
                << "frame 20, row " << y << " column " << x;
        }

    // The blob handed back is not the one given, and the engine reads and writes it again to the
    // same bytes.
    const Bytes handedBack = FileBytes(run.Folder().PathOf("edit-settings.zfx"));
    EXPECT_EQ(run.Report("session.settings.size"), std::to_string(handedBack.size()));
    ASSERT_GT(handedBack.size(), size_t(2));
    EXPECT_FALSE(handedBack == settings);
    EXPECT_TRUE(ReadAndWrittenAgain(handedBack) == handedBack);
}
