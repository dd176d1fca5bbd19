// The PixelChooser page evaluated for a render: positions and sizes in pixels of the target, the
// field's half-row, and only the chosen criterion's parameters read.
#include "tests/filters/FilterTestSupport.h"

namespace {

// Checks how a filter's stored options and keyframed parameters become the settings a render works
// from. A test stores a criterion under option 10000, sets whatever parameters the case needs,
// then calls Settings, which resizes the frame and has the filter fill a new structure for it.
// Stored values last for the whole test, so a later case still sees what an earlier one set and
// must not be affected by it.
enum : int32_t { kFrom = 104, kTo = 105, kBlend = 106, kPointX = 113, kPointY = 114, kColour = 115, kStretch = 144 };

}  // namespace

class GeneralSettingsTest : public FilterFixture {
protected:
    FilterGeneralSettings Settings(int width, int height)
    {
        // Rect runs top, left, bottom, right, so height comes before width; both must fit in 16
        // bits.
        Frame().SetBounds(Rect{0, 0, int16_t(height), int16_t(width)});
        FilterGeneralSettings s;
        filter->GetGeneralSettings(&s, &Frame());
        return s;
    }

    // The track has to be declared before the filter, since members are initialised in declaration
    // order and the filter is fetched from the track.
    FilterTrack* track = AddFilter(15);
    BaseFilter* filter = track->GetFilter();
};

TEST_F(GeneralSettingsTest, NothingStoredChoosesEverything)
{
    const FilterGeneralSettings s = Settings(64, 48);
    EXPECT_EQ(s.criterion, 0);
    EXPECT_EQ(s.y, 0.0f);
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_EQ(s.low, 0.0f);
    EXPECT_EQ(s.high, 0.0f);
    EXPECT_EQ(s.softness, 0.0f);
    EXPECT_EQ(s.colour, 0xFF000000u);
    EXPECT_EQ(s.invert, 0);
    EXPECT_EQ(s.shapeAspect, 0.0f);
    EXPECT_EQ(s.pixelAspect, host.GetPixelAspect());
    EXPECT_EQ(s.aspectMapping, 1);
    EXPECT_EQ(filter->CountParamReads(), 0u);
}

TEST_F(GeneralSettingsTest, PointsArePixelsMovedHalfARowInAField)
{
    // Half of 243 rows is 121.5, which truncates to 121. With field rendering, criteria 10 and 11
    // then move by half a row: up to 121.5 in the first field, down to 120.5 in the second.
    // Criterion 13 stays at 121 in either field.
    const struct {
        uint8_t criterion;
        bool fields;
        bool second;
        float pointV;
    } cases[] = {
        {10, false, false, 121.0f}, {10, true, false, 121.5f}, {10, true, true, 120.5f},
        {11, true, true, 120.5f},   {13, false, false, 121.0f}, {13, true, false, 121.0f},
        {13, true, true, 121.0f},
    };
    SetParam(track, kPointX, 0.5f);
    SetParam(track, kPointY, 0.5f);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.criterion) << " " << c.fields << c.second);
        filter->GetParams().Insert(10000, c.criterion);
        host.fieldRendering = c.fields;
        host.secondField = c.second ? 1 : 0;
        const FilterGeneralSettings s = Settings(720, 243);
        EXPECT_EQ(s.criterion, c.criterion);
        EXPECT_EQ(s.x, 360.0f);
        EXPECT_EQ(s.y, c.pointV);
    }
}

TEST_F(GeneralSettingsTest, RangesByCriterion)
{
    // Edge with the defaults on a 640-wide target: -0.5, 0.25 and 0 of the width.
    filter->GetParams().Insert(10000, 12);
    FilterGeneralSettings s = Settings(640, 480);
    EXPECT_EQ(s.low, -320.0f);
    EXPECT_EQ(s.high, 160.0f);
    EXPECT_EQ(s.softness, 0.0f);
    EXPECT_EQ(s.x, 0.0f);

    // Hue with the defaults: degrees as stored.
    filter->GetParams().Insert(10000, 7);
    s = Settings(640, 480);
    EXPECT_EQ(s.low, 0.0f);
    EXPECT_EQ(s.high, 90.0f);
    EXPECT_EQ(s.softness, 0.0f);

    // The colour counts for RGB Diff only, all four bytes as stored.
    SetColourParam(track, kColour, 0x12345678u);
    SetParam(track, kFrom, 10.0f);
    SetParam(track, kTo, 200.0f);
    SetParam(track, kBlend, 5.0f);
    filter->GetParams().Insert(10000, 9);
    s = Settings(640, 480);
    EXPECT_EQ(s.colour, 0x12345678u);
    EXPECT_EQ(s.low, 10.0f);
    EXPECT_EQ(s.high, 200.0f);
    EXPECT_EQ(s.softness, 5.0f);
    filter->GetParams().Insert(10000, 1);
    // The colour set above is still on the keyframes, yet criterion 1 gets the opaque black
    // default.
    EXPECT_EQ(Settings(640, 480).colour, 0xFF000000u);

    // Positions truncate toward zero; Stretch belongs to Point and Rectangle.
    SetParam(track, kPointX, 0.3f);
    SetParam(track, kPointY, -0.259f);
    SetParam(track, kStretch, 40.0f);
    filter->GetParams().Insert(10000, 11);
    filter->GetParams().Insert(10001, 1);
    // 0.3 of 101 is 30.3 and gives 30; -0.259 of 100 is -25.9 and gives -25, where rounding down
    // would give -26.
    s = Settings(101, 100);
    EXPECT_EQ(s.x, 30.0f);
    EXPECT_EQ(s.y, -25.0f);
    EXPECT_EQ(s.shapeAspect, 40.0f);
    EXPECT_EQ(s.invert, 1);
    filter->GetParams().Insert(10000, 13);
    EXPECT_EQ(Settings(101, 100).shapeAspect, 0.0f);
}

TEST_F(GeneralSettingsTest, ACriterionTheMenuDoesNotHaveReadsNoParameter)
{
    // 270 is 256 + 14, and the criterion keeps only the low byte, so 14 comes out.
    filter->GetParams().Insert(10000, 270);
    const uint32_t before = filter->CountParamReads();
    const FilterGeneralSettings s = Settings(64, 48);
    EXPECT_EQ(s.criterion, 14);
    EXPECT_EQ(filter->CountParamReads(), before);
    // Each criterion reads its own parameters only.
    const struct {
        uint8_t criterion;
        uint32_t reads;
    } cases[] = {{0, 0}, {1, 3}, {7, 3}, {9, 4}, {10, 6}, {12, 3}, {13, 5}, {99, 0}};
    for (const auto& c : cases) {
        filter->GetParams().Insert(10000, c.criterion);
        // The counter runs on across calls, so each case compares against its own starting value.
        const uint32_t start = filter->CountParamReads();
        Settings(64, 48);
        EXPECT_EQ(filter->CountParamReads() - start, c.reads) << int(c.criterion);
    }
}
