// A saved effect with a plug-in filter, read and rendered through the Premiere family's host: the
// slot runs the plug-in registered for its number.
#include "aehost/AEPluginHostInstall.h"
#include "filters/framework/AEPluginFilter.h"
#include "tests/aehost/AEHostTestSupport.h"
#include "tests/hosts/BlobTestSupport.h"

class EndToEndTest : public AEHostFixture {
protected:
    // The effect holding one filter track of the number, saved and read into a fresh effect, whose
    // frame is then rendered.
    void RenderSaved(uint8_t number, const std::vector<uint32_t>& pixels, std::string* slotName)
    {
        AddFilter(number);
        const Bytes blob = BlobOf(context);
        List().RemoveAll();
        EffectContext loaded(host, false);
        ASSERT_EQ(ReadBlob(loaded, blob), noErr);
        ASSERT_EQ(loaded.GetTrackList()->Count(), 1);
        BaseTrack* track = loaded.GetTrackList()->GetTrack(1);
        Str255 name;
        track->GetTrackAction()->GetName(name);
        *slotName = PString(name);
        SetFrame(int(pixels.size()), 1, pixels);
        loaded.GetTrackList()->RenderFrame();
    }
};

TEST_F(EndToEndTest, ABlobWithFilter42BoundToTheInvertingPluginRendersTheInvertedFrame)
{
    ASSERT_TRUE(Register(42, "ZF Invert", "Fake Invert"));
    std::string name;
    RenderSaved(42, {Px(0, 0, 0), Px(255, 128, 1, 77)}, &name);
    EXPECT_EQ(name, "Fake Invert");
    EXPECT_EQ(At(0), Px(255, 255, 255));
    EXPECT_EQ(At(1), Px(0, 127, 254, 77));
}

TEST_F(EndToEndTest, UnboundTheFrameIsUnchangedAndTheSlotIsNamedPluginFilter)
{
    std::string name;
    RenderSaved(42, {Px(0, 0, 0), Px(255, 128, 1, 77)}, &name);
    EXPECT_EQ(name, "Plugin Filter");
    EXPECT_EQ(At(0), Px(0, 0, 0));
    EXPECT_EQ(At(1), Px(255, 128, 1, 77));
}

// A hosted slider keyed from 10 at the first key to 50 at the last (the plug-in lifts red, green
// and blue by its value): the effect saved and read back renders the very frame the edited one
// rendered, half way between the keys.
TEST_F(EndToEndTest, AKeyframedHostedParameterSavesReloadsAndRendersTheSameFrame)
{
    ASSERT_TRUE(Register(42, "ZF Lift", "Fake Lift"));
    // The plug-in is told its parameter before the slot has it set them up.
    struct Module {
        HMODULE handle = LoadLibraryA(FakePluginPath().c_str());
        ~Module() { FreeLibrary(handle); }
    } module;
    ASSERT_NE(module.handle, nullptr);
    const FakePlugin fake(module.handle);
    fake.Fn<void(PF_CALL*)()>("FakeReset")();
    PF_ParamDef slider = MakeDef(PF_Param_SLIDER, "Lift");
    slider.u.sd.valid_min = -100;
    slider.u.sd.valid_max = 100;
    slider.u.sd.slider_min = -100;
    slider.u.sd.slider_max = 100;
    fake.Add(slider);
    fake.Mode(2);
    FilterTrack* track = AddFilter(42);
    const int32_t id = 42 * 65536 + 1;
    KeyFrameList* keys = track->GetKeyFrameList();
    ASSERT_EQ(keys->Count(), 2);
    keys->GetKeyFrame(1)->PutFloatValue(id, 10.0f);
    keys->GetKeyFrame(2)->PutFloatValue(id, 50.0f);
    const std::vector<uint32_t> pixels = {Px(0, 0, 0), Px(100, 150, 200, 77)};

    SetFrame(2, 1, pixels);
    List().RenderFrame();
    const uint32_t edited[2] = {At(0), At(1)};
    EXPECT_GT(edited[0] & 0xFF, 10u);  // lifted by a value strictly between the keys
    EXPECT_LT(edited[0] & 0xFF, 50u);

    const Bytes blob = BlobOf(context);
    List().RemoveAll();
    EffectContext loaded(host, false);
    ASSERT_EQ(ReadBlob(loaded, blob), noErr);
    EXPECT_EQ(BlobOf(loaded), blob);
    SetFrame(2, 1, pixels);
    loaded.GetTrackList()->RenderFrame();
    EXPECT_EQ(At(0), edited[0]);
    EXPECT_EQ(At(1), edited[1]);
}
