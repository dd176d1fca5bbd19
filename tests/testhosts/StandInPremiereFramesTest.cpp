// Whole frames through the stand-in Premiere host, the loader and the engine: a settings file
// built here with the engine's own classes, and the default transition against reference frames.
#include "engine/Channel.h"
#include "engine/ChannelList.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/MediaNode.h"
#include "engine/SolidColorMedia.h"
#include "base/Stream.h"
#include "base/StreamOutHandle.h"
#include "engine/EffectContext.h"
#include "hosts/EngineServices.h"
#include "tests/loader/EngineRegistryValue.h"
#include "tests/support/TestHost.h"
#include "tests/testhosts/StandInRun.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

const std::string kLoader = ScratchFolder::WindowsPath(ZFX_LOADER_PRM);
const std::string kEngine = ScratchFolder::WindowsPath(ZFX_ENGINE_DLL);
const std::string kFixtures = ScratchFolder::WindowsPath(ZFX_TESTHOSTS_FIXTURES);

enum : int32_t { kParamScaleX = 1, kParamScaleY = 2 };

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The pixels of a 24-bit bottom-up .bmp file as 0xRRGGBB, top row first; empty when the file is
// missing or not such a file.
struct BmpPixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> rgb;
};

uint32_t LE32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

BmpPixels ReadBmp(const std::string& path)
{
    BmpPixels image;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || (file[28] | file[29] << 8) != 24)
        return image;
    const uint32_t offset = LE32(file, 10);
    const int32_t width = int32_t(LE32(file, 18)), height = int32_t(LE32(file, 22));
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return image;
    const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    if (offset > file.size() || file.size() - offset < rowBytes * size_t(height))
        return image;
    image.width = width;
    image.height = height;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = &file[offset + size_t(height - 1 - y) * rowBytes];
        for (int32_t x = 0; x < width; ++x)
            image.rgb.push_back(uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x]);
    }
    return image;
}

// The settings blob of one flat shape track whose channel shows solid red at Scale 50 %, written
// by the engine as a host's settings handle holds it.
std::vector<uint8_t> HalfScaleRedCardSettings()
{
    InstallEngineServices();
    TestHost host;
    host.callKind = TestHost::kRenderCall;
    host.transition = true;
    host.SetFrameSize(64, 48);
    host.GetFrameWorld()->SetBounds(Rect{0, 0, 48, 64});
    std::vector<uint8_t> bytes;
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
        for (int32_t i = 1; i <= keys->Count(); ++i) {
            keys->GetKeyFrame(i)->PutFloatValue(kParamScaleX, 50.0f);
            keys->GetKeyFrame(i)->PutFloatValue(kParamScaleY, 50.0f);
        }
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

}  // namespace

TEST(StandInPremiereFrames, AHalfScaleRedCardFromASettingsFileFillsTheCentreRectangle)
{
    const std::vector<uint8_t> settings = HalfScaleRedCardSettings();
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
    ASSERT_EQ(run.Run("--prm " + Quoted(kLoader) + " --no-setup --size 64x48 --times 0.5 --name card " + Quoted(file)),
              0);
    EXPECT_EQ(run.Report("settings"), std::to_string(settings.size()));
    EXPECT_EQ(run.Report("render.1"), "0");
    EXPECT_EQ(run.Report("centre.1"), "FFFF0000");
    const BmpPixels frame = ReadBmp(run.Folder().PathOf("card-01.bmp"));
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 48);
    // Half of 64 x 48 about the centre: 32 x 24 at rows 12..35, columns 16..47; the card hides both
    // sources, the rest is the engine's clear black.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = y >= 12 && y < 36 && x >= 16 && x < 48;
            ASSERT_EQ(frame.rgb[size_t(y * 64 + x)], inside ? 0xFF0000u : 0x000000u) << "row " << y << " column " << x;
        }
}

// The default transition at five times, against frames checked in once after looking at them:
// colour bars at the start turning away to the gradient at the end.
TEST(StandInPremiereFrames, TheDefaultTransitionMatchesItsReferenceFrames)
{
    EngineRegistryValue engine("PRM", kEngine);
    ASSERT_TRUE(engine.Written());
    StandInRun run("Adobe Premiere 5.1.exe", ZFX_PREMINFO_PLAIN);
    ASSERT_TRUE(run.Ready());
    ASSERT_EQ(run.Run("--prm " + Quoted(kLoader) + " --no-setup --size 96x64 --frames 40 --times 0,0.25,0.5,0.75,1 "
                      "--name transition"),
              0);
    std::vector<BmpPixels> frames;
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        char name[32];
        std::snprintf(name, sizeof name, "transition-%02d.bmp", i);
        frames.push_back(ReadBmp(run.Folder().PathOf(name)));
        const BmpPixels expected = ReadBmp(kFixtures + "\\" + name);
        ASSERT_EQ(expected.width, 96) << "fixture " << name;
        ASSERT_EQ(expected.height, 64);
        EXPECT_EQ(frames.back().width, 96);
        EXPECT_EQ(frames.back().height, 64);
        EXPECT_TRUE(frames.back().rgb == expected.rgb) << name << " differs from its reference frame";
    }
    for (size_t a = 0; a < frames.size(); ++a)
        for (size_t b = a + 1; b < frames.size(); ++b)
            EXPECT_FALSE(frames[a].rgb == frames[b].rgb) << "frames " << a + 1 << " and " << b + 1 << " are alike";
}

// Both builds render the same bytes: these frames were made by the 32-bit build, and the x86-64
// build's host, loader and engine must give them again. Field rendering (the first field of each
// pair of rows rendered at its own time) at 160x120.
TEST(StandInPremiereFrames, FieldRenderedFramesAreTheBytesOfThe32BitBuild)
{
    EngineRegistryValue engine("PRM", kEngine);
    ASSERT_TRUE(engine.Written());
    StandInRun run("Adobe Premiere 5.1.exe", ZFX_PREMINFO_PLAIN);
    ASSERT_TRUE(run.Ready());
    ASSERT_EQ(run.Run("--prm " + Quoted(kLoader) + " --no-setup --size 160x120 --frames 30 --times 0.2,0.4,0.8 "
                      "--fields 1 --name fields"),
              0);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        char name[32];
        std::snprintf(name, sizeof name, "fields-%02d.bmp", i);
        const BmpPixels expected = ReadBmp(kFixtures + "\\" + name);
        ASSERT_EQ(expected.width, 160) << "fixture " << name;
        ASSERT_EQ(expected.height, 120);
        const BmpPixels frame = ReadBmp(run.Folder().PathOf(name));
        EXPECT_EQ(frame.width, 160);
        EXPECT_EQ(frame.height, 120);
        EXPECT_TRUE(frame.rgb == expected.rgb) << name << " differs from the 32-bit build's frame";
    }
}
