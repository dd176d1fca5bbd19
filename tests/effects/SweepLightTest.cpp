// The sweep light's band, front, auxiliary raster, masks and pattern, against values worked by hand.
#include "effects/lights/SweepLight.h"
#include "imaging/PixelChooser.h"
#include "imaging/SpanTable.h"
#include "port/LException.h"
#include "port/MacTypes.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/ChooserSettings.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const int32_t kRows = 40;
const int32_t kColumns = 30;

// A band along the columns through row 20: the across distance of row r is |r - 20| pixels. Inner
// half-width 2, outer 6: the falloff zone is 4 pixels (1024), smooth from 0 to 1.
SweepLightSettings Band()
{
    SweepLightSettings s;
    s.rows = kRows;
    s.columns = kColumns;
    s.bandRow = 20.0f;
    s.bandColumn = 0.0f;
    s.direction = 0.0f;
    s.innerHalfWidth = 2.0f;
    s.outerHalfWidth = 6.0f;
    s.intensity = 40000;
    return s;
}

std::vector<int32_t> Row(const SweepLight& light, int32_t row)
{
    std::vector<int32_t> buffer(kColumns, -7);
    light.FillRow(row, buffer.data());
    return buffer;
}

}  // namespace

TEST(SweepLight, AcrossTheBandFullToTheInnerHalfWidthDarkFromTheOuter)
{
    TestHost host;
    SweepLight light(&host, Band());
    // Row 24: distance 4 pixels, 512 from the outer edge: smoothstep(0.5) = 0.5.
    const struct {
        int32_t row, value;
    } cases[] = {{20, 40000}, {22, 40000}, {18, 40000}, {24, 20000}, {16, 20000}, {26, 0}, {14, 0}, {39, 0}};
    for (const auto& c : cases)
        for (int32_t v : Row(light, c.row))
            ASSERT_EQ(c.value, v) << "row " << c.row;
    // Just inside the outer half-width the light is small but not 0; just outside the inner, not full.
    EXPECT_GT(Row(light, 23)[0], 20000);
    EXPECT_LT(Row(light, 23)[0], 40000);
}

TEST(SweepLight, FrontFadesBeyondTheFrontThroughItsCurve)
{
    TestHost host;
    SweepLightSettings settings = Band();
    settings.frontOn = 1;
    settings.frontPosition = 10.0f;
    settings.frontFade = 8.0f;
    settings.frontKnee = 4.0f;  // k = 1/48, s = 1/6
    SweepLight light(&host, settings);
    const std::vector<int32_t> row = Row(light, 20);
    // Column 10: f = 0, no fade; 12: parabola 65536 - trunc(4/48 x 65536); 14: at the knee, still the
    // parabola; 16: the line, trunc(2 x 1/6 x 65536); 18: at the limit, faded to 0; beyond, dark.
    const struct {
        int32_t column;
        int32_t g;
    } cases[] = {{0, 65536}, {10, 65536}, {12, 60075}, {14, 43691}, {16, 21845}, {18, 0}, {19, 0}, {29, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(int32_t((int64_t(c.g) * 40000) >> 16), row[size_t(c.column)]) << c.column;
}

TEST(SweepLight, AuxiliaryRasterIsAddedAndAttenuatedOnEveryFill)
{
    TestHost host;
    SweepLightSettings settings = Band();
    settings.addAuxiliary = 1;
    settings.attenuateAuxiliary = 1;
    settings.auxiliaryWeight = 32;  // a half
    SweepLight light(&host, settings);
    ASSERT_NE(nullptr, light.Auxiliary());
    int32_t* aux = light.Auxiliary()->Row(24);
    aux[3] = 40000;
    // Row 24 lies in the falloff zone at a half: the light is (40000 + 20000) / 2 and the raster halves.
    EXPECT_EQ(30000, Row(light, 24)[3]);
    EXPECT_EQ(20000, aux[3]);
    EXPECT_EQ(25000, Row(light, 24)[3]);
    EXPECT_EQ(10000, aux[3]);
    // Outside the band the raster is cleared.
    light.Auxiliary()->Row(30)[5] = 1234;
    EXPECT_EQ(0, Row(light, 30)[5]);
    EXPECT_EQ(0, light.Auxiliary()->Row(30)[5]);
}

TEST(SweepLight, MasksFinishTheRow)
{
    TestHost host;
    const std::unique_ptr<PixWorld> image = pixworld_test::FilledWorld(kColumns, kRows, 0xFF808080u);
    PixelChooser none(false, chooser_settings::Colour(kChooseNone, 0, 0, 0), image.get());
    PixelChooser all(false, chooser_settings::Colour(kChooseAll, 0, 0, 0), image.get());
    SweepLightSettings settings = Band();
    settings.masks[0] = &all;
    settings.maskCount = 1;
    SweepLight kept(&host, settings);
    EXPECT_EQ(40000, Row(kept, 20)[0]);
    settings.masks[1] = &none;
    settings.maskCount = 2;
    SweepLight cleared(&host, settings);
    for (int32_t v : Row(cleared, 20))
        ASSERT_EQ(0, v);

    // A mask of another size is refused.
    const std::unique_ptr<PixWorld> small = pixworld_test::FilledWorld(kColumns - 1, kRows, 0xFF808080u);
    PixelChooser other(false, chooser_settings::Colour(kChooseNone, 0, 0, 0), small.get());
    settings.masks[1] = &other;
    EXPECT_THROW(SweepLight(&host, settings), LException);
}

TEST(SweepLight, PatternAcrossTheBandModulatesTheLightButNotTheAuxiliaryFalloff)
{
    TestHost host;
    // Pattern row k has luminance 0 (black) for even k and 65280 (white) for odd k.
    const std::unique_ptr<PixWorld> pattern = pixworld_test::FilledWorld(4, 16, 0xFF000000u);
    for (int y = 1; y < 16; y += 2)
        for (int x = 0; x < 4; ++x)
            pattern->PixelRow(y)[x] = 0xFFFFFFFFu;
    SweepPatternSettings patternSettings;
    patternSettings.pattern = pattern.get();
    patternSettings.centreRow = 8 * 256;  // pattern row 8 + u on the centre line
    patternSettings.centreColumn = 2 * 256;
    patternSettings.samplingMode = 2;
    SweepLightSettings settings = Band();
    settings.lightKind = 3;
    settings.addAuxiliary = 1;
    settings.attenuateAuxiliary = 1;
    settings.frontOn = 1;
    settings.frontPosition = 20.0f;
    settings.frontFade = 2.0f;
    SweepLight light(&host, settings, &patternSettings);

    // Row 21: u = 1 -> pattern row 9 (white); row 22: pattern row 10 (black).
    light.Auxiliary()->Row(21)[0] = 1000;  // added unweighted
    EXPECT_EQ(int32_t((65280LL * 41000) >> 16), Row(light, 21)[0]);
    EXPECT_EQ(int32_t((65280LL * 1000) >> 16), light.Auxiliary()->Row(21)[0]);
    EXPECT_EQ(0, Row(light, 22)[0]);
    // Row 25 (white pattern row 13) in the band's falloff: the light is scaled, the raster only by L.
    light.Auxiliary()->Row(25)[1] = 1000;
    const int32_t h = Row(light, 25)[1];
    EXPECT_GT(h, 0);
    EXPECT_LT(h, int32_t((65280LL * 41000) >> 16));
    EXPECT_EQ(int32_t((65280LL * 1000) >> 16), light.Auxiliary()->Row(25)[1]);
    // Beyond the front limit (column 23 on): dark whatever the pattern.
    EXPECT_EQ(0, Row(light, 21)[25]);

    std::vector<int32_t> colours(kColumns, 0);
    light.FillPatternRow(colours.data(), 21);
    EXPECT_EQ(int32_t(0xFFFFFFFFu), colours[7]);
    light.FillPatternRow(colours.data(), 36);  // pattern row 24: outside, transparent
    EXPECT_EQ(0, colours[7]);
}

TEST(SweepLight, RefusedSettingsAndFailedTables)
{
    TestHost host;
    void (*bad[])(SweepLightSettings&) = {
        [](SweepLightSettings& s) { s.outerHalfWidth = 1.0f; },  // below the inner
        [](SweepLightSettings& s) { s.attenuateAuxiliary = 1; },  // without adding it
        [](SweepLightSettings& s) { s.maskCount = 11; },
        [](SweepLightSettings& s) { s.maskCount = 1; },           // a null mask
        [](SweepLightSettings& s) { s.frontOn = 1; },             // no fade
        [](SweepLightSettings& s) { s.lightKind = 3; },           // no pattern
        [](SweepLightSettings& s) { s.columns = 0; },
    };
    for (auto adjust : bad) {
        SweepLightSettings settings = Band();
        adjust(settings);
        EXPECT_THROW(SweepLight(&host, settings), LException);
    }
    SweepLightSettings settings = Band();
    settings.addAuxiliary = 1;
    const int count = CountAllocations([&] { SweepLight light(&host, settings); });
    EXPECT_GE(count, 6);
    for (int failing = 0; failing < count; ++failing) {
        FailingAllocation fail(failing);
        try {
            SweepLight light(&host, settings);
            ADD_FAILURE() << failing;
        } catch (const LException& e) {
            EXPECT_EQ(memFullErr, e.GetErrorCode()) << failing;
        }
    }
}
