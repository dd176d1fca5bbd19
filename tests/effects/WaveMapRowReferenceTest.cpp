// The wave's row mapping kept whole as a slow reference: the product's mapping must give the same
// points and highlight weights for random waves, with and without decay, light, pin and fields.
#include "effects/shared/FixedPoint.h"
#include "effects/wave/FixedWaveSupport.h"
#include "effects/wave/WaveParams.h"
#include "effects/shared/WaveTable.h"
#include "imaging/ReferenceRandom.h"
#include "imaging/SineTable.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Works one column at a time from the tables the support already holds, the same ones MapRow is
// given, so a mismatch points at the row arithmetic and not at how the tables were built.
void SlowMapRow(const FixedWaveSupport& s, int32_t y, MappedPoint* points, int32_t* weights)
{
    // With a negative sine the distance is counted up from the bottom row with the sign turned, so
    // for rows 0 to H the row's share of the table index does not go below zero.
    int32_t rowDistance = s.sinAngle >= 0.0f ? To24(double(float(y) * s.sinAngle))
                                             : To24(double(float(s.H - y) * -s.sinAngle));
    int32_t rowDecay = To24(double(float(y) * s.sinDecay));
    int32_t Y = y << 8;
    if (s.field) {
        rowDistance *= 2;
        rowDecay *= 2;
        Y = y << 9;
    }
    const int32_t* ly = s.longY.items;
    const int32_t* ty = s.transY.items;
    const int32_t* lx = s.longX.items;
    const int32_t* tx = s.transX.items;
    const int32_t* crest = s.crestWeight.items;
    const bool withLight = s.lightPass != 0;
    const bool moves = s.displacement != 0;
    const int32_t pinRow = s.edgePin->rowWeights[y];
    const int32_t* pinColumns = s.edgePin->columnWeights;
    const bool pinned = s.pinMode != 0 && moves;
    const bool polar = s.polarLight != 0;
    const bool angular = polar && s.light->angularOn;
    const FloatRamp& ramp = *s.decayRamp;

    for (int32_t x = 0; x <= s.W; ++x) {
        const int32_t X = x << 8;
        const int32_t d = rowDistance + s.columnDistance[x];
        // The high bits pick the table entry and the low 8 bits blend it with the next: d = 45 *
        // 256 + 64 reads entries 45 and 46, a quarter of the way between them. Entry i + 1 must
        // therefore exist for the farthest distance.
        const int32_t i = d >> 8;
        const int32_t f = d & 255;
        MappedPoint p;
        int32_t weight = 0;
        // Each table's blend is shifted down before the two are added. Adding first and shifting
        // once could round differently by one and break exact equality.
        const int32_t dy = ty[i] + (((ty[i + 1] - ty[i]) * f) >> 8) + ly[i] + (((ly[i + 1] - ly[i]) * f) >> 8);
        const int32_t dx = tx[i] + (((tx[i + 1] - tx[i]) * f) >> 8) + lx[i] + (((lx[i + 1] - lx[i]) * f) >> 8);
        if (!s.decayOn) {
            p.v = dy + Y;
            p.h = dx + X;
            if (withLight)
                weight = crest[i] + (((crest[i + 1] - crest[i]) * f) >> 8);
        } else {
            // The factor a is 256 for full strength. It holds still outside the ramp and runs
            // linearly inside it: from a startValue of 256 with a rise of -256, half the length
            // gives 128. The product is taken in 64 bits before the division.
            const int32_t e = rowDecay + s.columnDecay[x];
            int32_t a;
            if (e <= ramp.startPos)
                a = ramp.startValue;
            else if (e >= ramp.endPos)
                a = ramp.endValue;
            else
                a = ramp.startValue + int32_t((int64_t(e - ramp.startPos) * ramp.rise) / ramp.length);
            // The undisplaced point and a weight of 0 are the result when a is 0, so the branches
            // below only handle the other factors.
            p.v = Y;
            p.h = X;
            if (a == 256) {
                if (moves) {
                    p.v = dy + Y;
                    p.h = dx + X;
                }
                if (withLight)
                    weight = crest[i] + (((crest[i + 1] - crest[i]) * f) >> 8);
            } else if (a != 0) {
                if (moves) {
                    p.v = Y + int32_t((int64_t(dy) * a) >> 8);
                    p.h = X + int32_t((int64_t(dx) * a) >> 8);
                }
                if (withLight) {
                    const int32_t c = crest[i] + (((crest[i + 1] - crest[i]) * f) >> 8);
                    // The light takes the size of the factor without its sign: a = -128 turns the
                    // displacement round at half strength but still gives half the crest weight.
                    weight = int32_t((int64_t(c) * (a < 0 ? -a : a)) >> 8);
                }
            }
        }
        if (polar && weight != 0) {
            // The angle is taken from the undisplaced point, with Y still in frame lines. After
            // the shift it has 8 fraction bits, so the wrap at 92160 is 360 * 256.
            const int32_t phi = FixedAtan2(Y - s.lightCentre.startA, X - s.lightCentre.startB);
            const int32_t b = WrapModulo((phi - s.lightCentre.angle16) >> 8, 92160);
            if (angular)
                weight = int32_t((int64_t(weight) * InterpolateDegrees(s.light->angularGain, b)) >> 16);
        }
        if (s.field)
            p.v >>= 1;
        if (pinned) {
            // The shifts by 4 and 8 make w = 4096 the full displacement: 1024 becomes 64, then
            // 1024 again, while w = 2048 gives 512. This runs after the field halving because
            // baseV counts field rows.
            const uint32_t w = (uint32_t(pinColumns[x]) * uint32_t(pinRow)) >> 20;
            const int64_t baseV = y << 8;
            p.v = int32_t(baseV + ((((int64_t(p.v) - baseV) >> 4) * int64_t(w)) >> 8));
            p.h = int32_t(int64_t(X) + ((((int64_t(p.h) - X) >> 4) * int64_t(w)) >> 8));
        }
        points[x] = p;
        if (withLight)
            weights[x] = weight;
    }
}

}  // namespace

TEST(WaveMapRowReference, RowsEqualTheSlowMappingForRandomWaves)
{
    BuildSineTable(gSineTable, false);
    ReferenceRandom random(17);
    int sharedRows = 0;
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(random.Next()) / 32767.0f; };
    for (int trial = 0; trial < 96; ++trial) {
        SCOPED_TRACE(trial);
        // Rows of one to three points have no group of four; the rest end in a part group.
        const int32_t width = trial % 16 == 5 ? 1 + int32_t(random.Next() % 3) : 7 + random.Next() % 90;
        const int32_t height = 3 + random.Next() % 60;
        WaveParams p;
        p.waveform = uint8_t(random.Next() % 8);
        p.waveWidth = uniform(1.0f, 0.5f * float(width));
        // Every other wave moves along one axis only, as the defaults do.
        p.height = trial % 4 == 1 ? 0.0f : uniform(-40.0f, 40.0f);
        // Points thousands of pixels away, past the pin's 32-bit product.
        if (trial % 9 == 4)
            p.height *= 2000.0f;
        p.transHeight = trial % 4 == 0 ? 0.0f : uniform(-40.0f, 40.0f);
        // Three trials in a row take a multiple of 90 degrees and the next three an arbitrary
        // angle, so both axis-aligned and slanted waves are compared.
        p.angle = (trial / 3) % 2 == 0 ? float(90 * (random.Next() % 4)) : uniform(-400.0f, 400.0f);
        p.phase = uniform(-720.0f, 720.0f);
        p.pinMode = uint8_t(random.Next() % 11);
        p.edgeFraction = uniform(0.0f, 1.0f);
        p.level = trial % 5 == 2 ? 0 : random.Next() % 300;
        p.mix = trial % 7 == 3 ? 100 : 256;
        p.elevation = trial % 2 ? 0.0f : uniform(1.0f, 80.0f);
        p.lightAngle = uniform(0.0f, 360.0f);
        p.focus = uniform(0.0f, 100.0f);
        p.peakX = uniform(-20.0f, float(width));
        p.peakY = uniform(-20.0f, float(height));
        p.decayX = uniform(0.0f, 2.0f * float(width));
        p.decayY = uniform(0.0f, 2.0f * float(height));
        p.decay = trial % 3 == 1 ? 1.0f : uniform(-1.0f, 2.0f);
        TestHost host;
        host.fieldRendering = trial % 4 == 3;
        WaveTable table;
        BuildWaveTables(table, p.waveform, true);
        FixedWaveSupport support(&host, p, table, width, height);
        ASSERT_TRUE(support.ok);
        sharedRows += support.sharedRow != nullptr;
        std::vector<MappedPoint> fast(size_t(width) + 1), slow(size_t(width) + 1);
        // Both buffers start at -1 and the slow mapping writes weights only when there is light.
        // For an unlit wave the comparison thus also demands that MapRow leaves the weights alone.
        std::vector<int32_t> fastWeights(size_t(width) + 1, -1), slowWeights(size_t(width) + 1, -1);
        for (int32_t y = 0; y <= height; ++y) {
            support.MapRow(y, fast.data(), fastWeights.data());
            SlowMapRow(support, y, slow.data(), slowWeights.data());
            for (int32_t x = 0; x <= width; ++x) {
                ASSERT_EQ(slow[size_t(x)].v, fast[size_t(x)].v) << "row " << y << " column " << x;
                ASSERT_EQ(slow[size_t(x)].h, fast[size_t(x)].h) << "row " << y << " column " << x;
                ASSERT_EQ(slowWeights[size_t(x)], fastWeights[size_t(x)]) << "row " << y << " column " << x;
            }
        }
    }
    // Waves along the rows without decay or a lit angle: every row reads the row they share.
    EXPECT_GT(sharedRows, 4);
}
