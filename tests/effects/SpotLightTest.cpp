// The spot light against a brute-force evaluation of every pixel, its pattern projection, its
// refusals, and the geometry solver.
#include "effects/lights/LightFixedPoint.h"
#include "effects/lights/SpotLight.h"
#include "effects/lights/SpotLightGeometry.h"
#include "imaging/FixedMath.h"
#include "port/LException.h"
#include "port/MacTypes.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Builds spot lights from adjusted copies of one base setup and compares FillRow, which writes one
// row of brightness into a caller's buffer, with a slow per-pixel formula. FillRow writes just the
// half-open span from spanStart to spanEnd, so buffers are prefilled with kUntouched to expose
// stray writes. The formula reads the derived values of the light under test, so it checks the row
// filling and not the derivation of those values. The remaining tests cover pattern lookups,
// refused settings, failing allocations and the root search that places the pool.
const int32_t kRows = 120;
const int32_t kColumns = 160;
const int32_t kUntouched = 0x5A5A5A5A;

// The setup the light tests start from: a light at row 50, column 20 aimed down and right, with
// one profile, no ring and no pattern. Tests change the returned copy before building a light from
// it.
SpotLightSettings Pool()
{
    SpotLightSettings s;
    s.rows = kRows;
    s.columns = kColumns;
    s.lightRow = 50.0f;
    s.lightColumn = 20.0f;
    s.height = 90.0f;
    s.aimRow = 64.0f;
    s.aimColumn = 85.0f;
    s.coneAngle = 48.0f;
    // Stated in 1/256 pixel, the unit of D in Evaluate, so the distance ratio is one at 110 pixels
    // from the light.
    s.distanceScale = 256 * 110;
    s.intensity = 30000;
    s.hotSpot = 0.35f;
    s.profileA = FalloffCurve::Smooth(0.35f, 0.7f, 1.0f);
    s.profileB = FalloffCurve::Smooth(0.2f, 0.6f, 0.5f);
    return s;
}

// The light's value at one pixel, every step of the rule written out, with the pixel's column
// offset dx8.
int32_t Evaluate(const SpotLight& light, int32_t row, int32_t c, int32_t dx8, bool modulated)
{
    // With field rendering a step of one row counts as much as two columns, both for the ellipse
    // and for the distance to the light.
    const float scale = light.fieldRendering ? 2.0f : 1.0f;
    const float dyE = (float(row) - light.centreFirst) * scale;
    const float dxE = float(c) - light.centreSecond;
    const float dist = std::sqrt(dxE * dxE + dyE * dyE);
    // Angles are in 1/256 degree, and both arguments are offsets in 1/256 pixel. Adding 23040,
    // which is 90 * 256, turns the sine lookup into a cosine.
    const int32_t phi = FixedAtan2Degrees8(int32_t(256.0f * dyE), dx8) - light.direction24;
    const float sine = float(SineDegrees8(phi)) / 65536.0f;
    const float cosine = float(SineDegrees8(phi + 23040)) / 65536.0f;
    // R is the denominator of the ellipse's polar form, so axesProduct / R is the distance from
    // the centre to the rim in this direction. Along the major axis the sine is 0, R is the minor
    // half-axis and the quotient is the major one. rho is therefore 0 at the centre and 1 on the
    // rim.
    const float R = std::sqrt(light.majorSquared * (sine * sine) + light.minorSquared * (cosine * cosine));
    const float rho = dist / (light.axesProduct / R);
    int32_t F;
    if (rho >= 1.0f) {
        F = 0;
    } else if (!light.ring) {
        // The hot spot is tested first and wins over both profiles. With two profiles, the outer
        // blendZone of the radius sums both curves, while further in innerLevel stands in for
        // profileA's share.
        if (rho < light.hotSpot)
            F = 65536;
        else if (!light.twoProfiles)
            F = light.profileA.PlainValue(rho);
        else if (1.0f - rho <= light.blendZone)
            F = int32_t(light.profileA.ScaledValue(rho)) + int32_t(light.profileB.ScaledValue(rho));
        else
            F = int32_t(light.profileB.ScaledValue(rho)) + light.innerLevel;
    } else if (rho < light.ringInner) {
        F = 0;
    } else if (rho <= light.ringRiseEnd) {
        // Reads profileB backwards, so a falloff curve serves as the rise: the argument is 1 at
        // the ring's inner edge and shrinks as rho grows.
        F = light.profileB.PlainValue(1.0f + light.ringInner - rho);
    } else if (rho < light.ringPlateauEnd) {
        F = 65536;
    } else {
        F = light.profileA.PlainValue(rho);
    }
    const float dyL = (float(row) - light.lightRow) * scale;
    // The squared distance is summed at 16 times scale, so its whole root counts quarter pixels,
    // and times 64 that is 1/256 pixel. At 100 pixels the sum is 160000, the root 400 and D 25600.
    // The root must be floored before the multiplication to match the integer result.
    const uint32_t q = uint32_t(int32_t(16.0f * (dyL * dyL))) + uint32_t(light.columnLightDistance[c]) +
                       uint32_t(light.heightTerm);
    const int32_t D = int32_t(std::floor(std::sqrt(double(q)))) * 64;
    // The product needs 64 bits. The shift is 15 and not 16, so a ratio of 65536 with intensity
    // 30000 gives 60000.
    const int64_t base = (int64_t(FixedDivide(light.distanceScale, D)) * light.intensity) >> 15;
    if (!modulated)
        return int32_t((base * F) >> 16);
    const uint32_t L = PatternLuminance(light.SamplePattern(row, c));
    // The falloff and the luminance are multiplied and truncated first, and only then applied to
    // the base; another order would round differently. The product has to be unsigned: 65536 *
    // 65280 fits in 32 bits but not in a signed int.
    return int32_t((base * int64_t((uint32_t(F) * L) >> 16)) >> 16);
}

// FillRow of every row against Evaluate; the entries outside each span stay untouched.
void ExpectBruteForce(const SpotLight& light, bool modulated, int* litRows)
{
    std::vector<int32_t> buffer(size_t(light.columns), kUntouched);
    *litRows = 0;
    for (int32_t row = 0; row < light.rows; ++row) {
        // Refilled for each row, so that values left from the previous row cannot hide a missing
        // or stray write.
        std::fill(buffer.begin(), buffer.end(), kUntouched);
        light.FillRow(row, buffer.data());
        const int32_t s = light.spanStart[row];
        const int32_t e = light.spanEnd[row];
        // The offset is truncated once, at the span's start, and then grows by exactly 256 per
        // column. Truncating at each column can differ by one: with the centre at 52.3 and a start
        // at 50, column 53 gets -588 + 768 = 180, while 0.7 * 256 truncates to 179.
        const int32_t dx8 = int32_t(256.0f * (float(s) - light.centreSecond));
        bool lit = false;
        for (int32_t c = 0; c < light.columns; ++c) {
            if (c < s || c >= e) {
                ASSERT_EQ(kUntouched, buffer[size_t(c)]) << row << ", " << c;
                continue;
            }
            const int32_t expected = Evaluate(light, row, c, dx8 + 256 * (c - s), modulated);
            ASSERT_EQ(expected, buffer[size_t(c)]) << "row " << row << " column " << c;
            // Counts rows with some light, so that callers can reject a comparison that matched
            // only because everything was dark.
            lit = lit || expected != 0;
        }
        *litRows += lit ? 1 : 0;
    }
}

// A pattern with all the tables its settings need. The settings hold plain pointers to the image,
// the vectors and rowScale, so this object must outlive their use.
struct Pattern {
    Pattern() : image(effect_test::RandomWorld(40, 30, 17))
    {
        AllocateRowScale();
        settings.pattern = image.get();
        settings.centreRow = 15 * 256;
        settings.centreColumn = 20 * 256 + 77;
        settings.rowLimit = 30 * 256;
        // Each distance is a column term plus a row term, both an offset and a step per pixel. At
        // row 60, column 80, along is -20 + 20 + 12 = 12 pixels.
        settings.alongColumn = LinearTerm{-20.0f, 0.25f};
        settings.alongRow = LinearTerm{0.0f, 0.2f};
        settings.acrossColumn = LinearTerm{0.0f, 0.1f};
        settings.acrossRow = LinearTerm{-8.0f, 0.3f};
        settings.depthColumn = LinearTerm{10.0f, 0.05f};
        settings.depthRow = LinearTerm{0.0f, 0.05f};
        // along from -20 to 43.75 pixels -> pattern-row offsets of 0.3 pattern rows per pixel.
        for (int i = 0; i < 70; ++i)
            along.push_back(int32_t(256 * 0.3 * (i - 25)));
        // The last value is the distance of entry 0, -25 pixels, so the 70 entries reach 44. A
        // distance of 12 pixels falls on entry 37, which holds 921, or 3.6 pattern rows.
        settings.along = SampledTerm{along.data(), int32_t(along.size()), -25 * 256};
        // depth from 10 to 24 pixels -> a scale falling from 2 to 1.
        for (int i = 0; i < 20; ++i)
            depth.push_back(65536 * 20 / (i + 10));
        // Entry 0 stands for a depth of 8 pixels, so 20 entries reach 27 and cover every depth the
        // image produces.
        settings.depth = SampledTerm{depth.data(), int32_t(depth.size()), 8 * 256};
        settings.rowScale = &rowScale;
    }
    ~Pattern() { rowScale.Free(); }

    void AllocateRowScale()
    {
        rowScale.Allocate(34);
        for (int i = 0; i < 36; ++i)
            rowScale.items[i] = 65536 - 400 * i;
    }

    std::unique_ptr<PixWorld> image;
    std::vector<int32_t> along;
    std::vector<int32_t> depth;
    IntBuffer rowScale;
    SpotPatternSettings settings;
};

}  // namespace

TEST(SpotLight, EveryRowEqualsTheBruteForceEvaluation)
{
    TestHost host;
    struct Case {
        const char* name;
        void (*adjust)(SpotLightSettings&);
    } cases[] = {
        {"one profile", [](SpotLightSettings&) {}},
        {"two profiles",
         [](SpotLightSettings& s) {
             // From rho 0.75 outwards both curves are summed; between the hot spot at 0.35 and
             // there, 26000 is added to profileB.
             s.twoProfiles = 1;
             s.blendZone = 0.25f;
             s.innerLevel = 26000;
         }},
        {"ring",
         [](SpotLightSettings& s) {
             s.ring = 1;
             s.ringInner = 0.3f;
             s.ringRiseEnd = 0.5f;
             s.ringPlateauEnd = 0.7f;
             // The rise from 0.3 to 0.5 reads this curve from 1.0 down to 0.8, so its range is
             // exactly the part used.
             s.profileB = FalloffCurve::Smooth(0.8f, 0.9f, 1.0f);
             s.profileA = FalloffCurve::Smooth(0.7f, 0.85f, 1.0f);
         }},
        {"field rows",
         [](SpotLightSettings& s) {
             // Rows count double here, so halving 50 and 64 keeps the light and the aim where the
             // base setup has them.
             s.fieldRendering = 1;
             s.lightRow = 25.0f;
             s.aimRow = 32.0f;
         }},
        {"aimed upwards",
         [](SpotLightSettings& s) {
             // Aims towards lower rows and columns, which puts the pool's direction in a different
             // quadrant from the other cases.
             s.lightRow = 110.0f;
             s.lightColumn = 120.0f;
             s.aimRow = 40.0f;
             s.aimColumn = 70.0f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpotLightSettings settings = Pool();
        c.adjust(settings);
        SpotLight light(&host, settings);
        int litRows = 0;
        ExpectBruteForce(light, false, &litRows);
        EXPECT_GT(litRows, 30);
    }
}

TEST(SpotLight, ModulatedRowsEqualTheBruteForceEvaluation)
{
    TestHost host;
    for (uint8_t mode : {uint8_t(1), uint8_t(2)}) {
        for (uint8_t ring : {uint8_t(0), uint8_t(1)}) {
            // Mode and ring share one number in the trace: 21 is mode 2 with the ring.
            SCOPED_TRACE(int(mode) * 10 + ring);
            Pattern pattern;
            pattern.settings.samplingMode = mode;
            SpotLightSettings settings = Pool();
            // Kind 3 makes FillRow multiply the light by the pattern's luminance, and it is
            // refused without a pattern.
            settings.lightKind = 3;
            if (ring) {
                settings.ring = 1;
                settings.ringInner = 0.3f;
                settings.ringRiseEnd = 0.5f;
                settings.ringPlateauEnd = 0.7f;
            }
            SpotLight light(&host, settings, &pattern.settings);
            int litRows = 0;
            ExpectBruteForce(light, true, &litRows);
            EXPECT_GT(litRows, 30);
        }
    }
}

TEST(SpotLight, RingCentreIsDarkAndRimLit)
{
    TestHost host;
    SpotLightSettings settings = Pool();
    settings.ring = 1;
    settings.ringInner = 0.3f;
    settings.ringRiseEnd = 0.5f;
    settings.ringPlateauEnd = 0.7f;
    SpotLight light(&host, settings);
    // Adding a half before truncating picks the pixel nearest the centre, which lies well inside
    // the dark inner radius.
    const int32_t row = int32_t(light.centreFirst + 0.5f);
    std::vector<int32_t> buffer(kColumns, kUntouched);
    light.FillRow(row, buffer.data());
    EXPECT_EQ(0, buffer[size_t(light.centreSecond + 0.5f)]);
    int lit = 0;
    for (int32_t c = light.spanStart[row]; c < light.spanEnd[row]; ++c)
        lit += buffer[size_t(c)] > 0 ? 1 : 0;
    EXPECT_GT(lit, 10);
}

TEST(SpotLight, PatternPositionsOffTheRowsAreOpaqueBlackAndAColumnOfMinusHalfIsColumnZero)
{
    TestHost host;
    Pattern pattern;
    pattern.settings.samplingMode = 2;
    // The along table's value everywhere: the pattern centre row + 128, so pr = -128.
    std::vector<int32_t> flat(70, 15 * 256 + 128);
    // Only the values are replaced; flat has 70 entries as well, so the count and the origin still
    // fit.
    pattern.settings.along.values = flat.data();
    SpotLightSettings settings = Pool();
    SpotLight below(&host, settings, &pattern.settings);
    EXPECT_EQ(0xFF000000u, below.SamplePattern(60, 80));

    // pr = 5 pixels and no across offset: column centre column = -128 truncates to column 0.
    std::fill(flat.begin(), flat.end(), 10 * 256);
    // The table value is subtracted from the centre row: 15 * 256 - 10 * 256 is pattern row 5.
    // With both across terms at zero, the column depends on centreColumn alone.
    pattern.settings.acrossColumn = LinearTerm{0.0f, 0.0f};
    pattern.settings.acrossRow = LinearTerm{0.0f, 0.0f};
    pattern.settings.centreColumn = -128;
    SpotLight inside(&host, settings, &pattern.settings);
    EXPECT_EQ(pattern.image->PixelRow(5)[0], inside.SamplePattern(60, 80));
    // -257 truncates to column -1, which is off the image. A missing column gives transparent 0,
    // whereas a missing row gives opaque black.
    pattern.settings.centreColumn = -257;
    SpotLight outside(&host, settings, &pattern.settings);
    EXPECT_EQ(0u, outside.SamplePattern(60, 80));
}

TEST(SpotLight, TransparentPatternGivesNoLight)
{
    TestHost host;
    Pattern pattern;
    pattern.image->SetAlpha(0);
    SpotLightSettings settings = Pool();
    settings.lightKind = 3;
    SpotLight light(&host, settings, &pattern.settings);
    std::vector<int32_t> buffer(kColumns, kUntouched);
    int filled = 0;
    for (int32_t row = 0; row < kRows; ++row) {
        light.FillRow(row, buffer.data());
        for (int32_t c = light.spanStart[row]; c < light.spanEnd[row]; ++c, ++filled)
            ASSERT_EQ(0, buffer[size_t(c)]);
    }
    // Makes sure the spans were not simply empty, in which case the loop would have compared
    // nothing.
    EXPECT_GT(filled, 1000);
}

TEST(SpotLight, RowsOutsideThePoolWriteNothingAndPatternRowsFillTheSpan)
{
    TestHost host;
    Pattern pattern;
    SpotLight light(&host, Pool(), &pattern.settings);
    std::vector<int32_t> buffer(kColumns, kUntouched);
    // The first two rows lie outside the image; row 0 is inside it, but its span is empty.
    for (int32_t row : {-1, kRows, 0}) {
        light.FillRow(row, buffer.data());
        light.FillPatternRow(buffer.data(), row);
    }
    EXPECT_EQ(light.spanStart[0], light.spanEnd[0]);
    for (int32_t v : buffer)
        ASSERT_EQ(kUntouched, v);
    // The row aimed at, where the span is not empty. The pattern colours are written as sampled,
    // without any light applied.
    const int32_t row = 64;
    light.FillPatternRow(buffer.data(), row);
    for (int32_t c = 0; c < kColumns; ++c) {
        const bool inSpan = c >= light.spanStart[row] && c < light.spanEnd[row];
        ASSERT_EQ(inSpan ? int32_t(light.SamplePattern(row, c)) : kUntouched, buffer[size_t(c)]) << c;
    }
}

TEST(SpotLight, RefusesSettingsWithoutALightAndPassesOnFailedTables)
{
    TestHost host;
    void (*bad[])(SpotLightSettings&) = {
        [](SpotLightSettings& s) { s.rows = 0; },
        [](SpotLightSettings& s) { s.coneAngle = 180.0f; },
        [](SpotLightSettings& s) { s.coneAngle = 0.0f; },
        [](SpotLightSettings& s) { s.height = 0.0f; },
        [](SpotLightSettings& s) { s.lightKind = 3; },  // no pattern
    };
    for (auto adjust : bad) {
        SpotLightSettings settings = Pool();
        adjust(settings);
        try {
            SpotLight light(&host, settings);
            ADD_FAILURE() << "built";
        } catch (const LException& e) {
            EXPECT_EQ(paramErr, e.GetErrorCode());
        }
    }
    // A pattern whose along table does not reach the image's far columns.
    Pattern pattern;
    // 40 entries from -25 end at 14 pixels, far short of what the right-hand columns need, and the
    // constructor has to notice.
    pattern.settings.along.count = 40;
    EXPECT_THROW(SpotLight(&host, Pool(), &pattern.settings), LException);

    // Built before the counting starts, so that only the light's own allocations are counted and
    // made to fail.
    Pattern full;
    const int count = CountAllocations([&] { SpotLight light(&host, Pool(), &full.settings); });
    EXPECT_GE(count, 12);
    // Fails each allocation of the constructor in turn, and each must surface as memFullErr. The
    // minimum count above keeps this loop from passing without a single round.
    for (int failing = 0; failing < count; ++failing) {
        FailingAllocation fail(failing);
        try {
            SpotLight light(&host, Pool(), &full.settings);
            ADD_FAILURE() << failing;
        } catch (const LException& e) {
            EXPECT_EQ(memFullErr, e.GetErrorCode()) << failing;
        }
    }
}

TEST(SpotLightGeometry, BisectionCentresThePoolWithItsFarEndAtHalfTheLength)
{
    // The base class solves for a root of the cosine. Between 0 and 3 the sign changes around pi /
    // 2; between 0 and 1 it stays positive, so no root is reported.
    BisectionMethod cosine;
    bool found = false;
    EXPECT_NEAR(1.5707963f, cosine.Solve(0.0f, 3.0f, 1e-6f, 60, &found), 1e-5f);
    EXPECT_TRUE(found);
    cosine.Solve(0.0f, 1.0f, 1e-6f, 60, &found);
    EXPECT_FALSE(found);

    SpotLightGeometry geometry(300.0f, 200.0f, 120.0f);
    const float x = geometry.Solve(0.0f, 2000.0f, 1e-3f, 80, &found);
    ASSERT_TRUE(found);
    // Function also sets the geometry's fields, so it is called once more at the root to make them
    // belong to x and not to some earlier trial.
    geometry.Function(x);
    EXPECT_NEAR(0.0f, geometry.centreSecond, 0.01f);
    EXPECT_NEAR(180.0f, std::fabs(geometry.directionDegrees), 1e-3f);
    // The light stands on the positive side and aims back: the far end is the pool's negative end.
    EXPECT_NEAR(-100.0f, geometry.centreSecond - geometry.poolLength / 2.0f, 0.05f);
    EXPECT_GT(x, 0.0f);
}
