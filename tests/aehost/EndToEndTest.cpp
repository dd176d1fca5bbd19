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
