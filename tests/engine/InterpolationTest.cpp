/*
 * Checks the value worked out between two keys of one parameter, given both keys, their times and
 * the time asked for. The kind of the previous key picks the curve: straight, accelerating,
 * decelerating or held, while an easing key on either side of a linear stretch makes it a Bezier
 * curve shaped by value and time handles. Colours are packed into one word and checked byte by
 * byte. The last test gives the timing search extreme settings and asks only that it ends with a
 * result in range.
 */
#include "engine/Interpolation.h"
#include <gtest/gtest.h>

namespace {

const int32_t kOpacity = 3;     // type 0, range 0..100
const int32_t kPositionX = 4;   // type 2: the handles shape a path, timing stays linear
const int32_t kColor = 13;      // type 6

ParamValue Key(int32_t id, int16_t kind, float value)
{
    ParamValue v(id, kind);
    v.SetFloatValue(value);
    return v;
}

ParamValue ColorKey(int16_t kind, uint32_t word)
{
    ParamValue v(kColor, kind);
    v.SetValue(word);
    return v;
}

float Interpolate(const ParamValue& p, float t0, const ParamValue& n, float t1, float t)
{
    ParamValue result;
    // The last argument is the frame count, which matters to the timing search; 30 is the ordinary
    // case here, and the last test varies it.
    InterpolateParamValue(result, p, t0, n, t1, t, 30);
    return result.GetFloatValue();
}

} // namespace

TEST(Interpolation, NumbersFollowThePreviousKeysKind)
{
    struct Case {
        const char* name;
        int16_t kindP, kindN;
        float vp, t0, vn, t1, t, expected;
    } cases[] = {
        {"linear", kInterpLinear, kInterpLinear, 0, 0.2f, 10, 0.6f, 0.3f, 2.5f},
        {"linear at its key", kInterpLinear, kInterpLinear, 0, 0.2f, 10, 0.6f, 0.2f, 0},
        {"accelerate", kInterpAccelerate, kInterpLinear, 0, 0, 10, 1, 0.5f, 2.5f},
        {"decelerate", kInterpDecelerate, kInterpLinear, 0, 0, 10, 1, 0.5f, 7.5f},
        {"hold", kInterpHold, kInterpLinear, 3, 0, 10, 1, 0.99f, 3},
        {"hold before ease", kInterpHold, kInterpEaseInOut, 3, 0, 10, 1, 0.5f, 3},
        {"ease both, midpoint in time", kInterpEaseInOut, kInterpEaseInOut, 0, 0.2f, 10, 0.8f, 0.5f, 5},
        {"kinds no key carries", 2, kInterpLinear, 3, 0, 10, 1, 0.5f, 3},
        {"keys at one time", kInterpLinear, kInterpLinear, 3, 0.5f, 10, 0.5f, 0.5f, 3},
        {"linear falling", kInterpLinear, kInterpLinear, 80, 0, 40, 1, 0.25f, 70},
    };
    // Worked through: linear at 0.3 between 0.2 and 0.6 is a quarter of the way, so 2.5. At the
    // midpoint accelerate squares the fraction, 0.25, and decelerate mirrors that, 0.75. Two keys
    // at one time leave no span to divide by, and the previous value is the answer.
    for (const Case& c : cases) {
        float value = Interpolate(Key(kOpacity, c.kindP, c.vp), c.t0, Key(kOpacity, c.kindN, c.vn), c.t1, c.t);
        EXPECT_EQ(c.expected, value) << c.name;
    }
}

TEST(Interpolation, EaseValueHandlesBendTheCurveAndAreHeldToTheRange)
{
    // Equal values still run the Bezier when one key eases: h1 = 5 + 4, at s = 0.5 the curve is
    // 0.125*5 + 0.375*5 + 0.375*9 + 0.125*5 = 6.5.
    ParamValue p = Key(kOpacity, kInterpLinear, 5);
    // Only the later key eases, and that is enough to leave the straight line; a previous key set
    // to hold would still win, as the "hold before ease" row shows.
    ParamValue n = Key(kOpacity, kInterpEaseInOut, 5);
    n.SetHandleOffset(kHandleValueBefore, 4);
    EXPECT_EQ(6.5f, Interpolate(p, 0, n, 1, 0.5f));

    // 0.125*90 + 0.375*190 + 0.375*100 + 0.125*100 = 132.5, beyond the maximum of 100.
    p = Key(kOpacity, kInterpEaseInOut, 90);
    p.SetHandleOffset(kHandleValueAfter, 100);
    n = Key(kOpacity, kInterpLinear, 100);
    EXPECT_EQ(100.0f, Interpolate(p, 0, n, 1, 0.5f));
}

TEST(Interpolation, TimeHandlesBendTimingExceptForPositions)
{
    // Position X: the fraction is linear in time whatever the time handles say, so at s = 0.25
    // the value is 0.2 + 0.4 * (3s^2 - 2s^3) = 0.2625.
    ParamValue p = Key(kPositionX, kInterpEaseInOut, 0.2f);
    ParamValue n = Key(kPositionX, kInterpEaseInOut, 0.6f);
    // Offsets count from their own key, so the time handles sit at 0.6 and 0.95. At s = 0.25 the
    // timing curve has already reached about 0.40, so time 0.25 belongs to a smaller s. Unbent
    // timing would give 20 + 40 * 0.15625 = 26.25 for the number below.
    p.SetHandleOffset(kHandleTimeAfter, 0.6f);
    n.SetHandleOffset(kHandleTimeBefore, -0.05f);
    EXPECT_NEAR(0.2625f, Interpolate(p, 0, n, 1, 0.25f), 1e-6);

    // A plain number with the same keys follows the timing curve: a late first handle holds the
    // fraction back, so the value lags behind.
    ParamValue pn = Key(kOpacity, kInterpEaseInOut, 20);
    ParamValue nn = Key(kOpacity, kInterpEaseInOut, 60);
    pn.SetHandleOffset(kHandleTimeAfter, 0.6f);
    nn.SetHandleOffset(kHandleTimeBefore, -0.05f);
    EXPECT_LT(Interpolate(pn, 0, nn, 1, 0.25f), 26.25f - 1.0f);
}

TEST(Interpolation, ColoursBlendPerByteAndCutTowardZero)
{
    struct Case {
        const char* name;
        int16_t kind;
        uint32_t from, to;
        float t;
        uint32_t expected;
    } cases[] = {
        {"linear up", kInterpLinear, 0x00000000, 0xFFFFFFFF, 0.5f, 0x007F7F7F},
        {"linear down", kInterpLinear, 0xFFFFFFFF, 0x00000000, 0.5f, 0xFF808080},
        {"accelerate", kInterpAccelerate, 0x00000000, 0x00FFFFFF, 0.5f, 0x003F3F3F},
        {"decelerate", kInterpDecelerate, 0x00000000, 0x00FFFFFF, 0.5f, 0x00BFBFBF},
        {"per channel", kInterpLinear, 0xFF102030, 0x00305010, 0.5f, 0xFF203820},
        {"ease counts as linear", kInterpEaseInOut, 0x00000000, 0x00FFFFFF, 0.5f, 0x007F7F7F},
        {"equal words", kInterpLinear, 0x12345678, 0x12345678, 0.5f, 0x12345678},
    };
    // The change is cut toward zero, not the result: upwards 127.5 becomes 127, or 7F, while
    // downwards 255 - 127 = 128, or 80. The top byte is not blended but taken from the previous
    // key, which is why "linear up" keeps 00 there and "linear down" keeps FF.
    for (const Case& c : cases) {
        // Ease In/Out on both keys with the default, symmetric time handles keeps s = 0.5 at mid-time.
        ParamValue p = ColorKey(c.kind, c.from);
        ParamValue n = ColorKey(c.kind == kInterpEaseInOut ? kInterpEaseInOut : kInterpLinear, c.to);
        ParamValue result;
        InterpolateParamValue(result, p, 0, n, 1, c.t, 30);
        EXPECT_EQ(c.expected, result.GetValue()) << c.name;
    }
}

TEST(Interpolation, TimingSearchEndsWhenTheToleranceIsOutOfReach)
{
    struct Case {
        const char* name;
        float a, b;
        int32_t frames;
    } cases[] = {
        {"huge frame count", 0.1f, 0.9f, 0x7FFFFFFF},
        {"no frames", 0.1f, 0.9f, 0},
        {"negative frame count", 0.1f, 0.9f, -30},
        {"crossing handles", 2.5f, -1.5f, 30},
    };
    for (const Case& c : cases) {
        ParamValue p = Key(kOpacity, kInterpEaseInOut, 0);
        ParamValue n = Key(kOpacity, kInterpEaseInOut, 100);
        p.SetHandleOffset(kHandleTimeAfter, c.a);
        // The table gives the second handle as a position between the keys, and the offset counts
        // from the next key at 1, so -1.5 becomes -2.5.
        n.SetHandleOffset(kHandleTimeBefore, c.b - 1.0f);
        for (float t : {0.1f, 0.37f, 0.5f, 0.93f}) {
            ParamValue result;
            InterpolateParamValue(result, p, 0, n, 1, t, c.frames);
            EXPECT_GE(result.GetFloatValue(), 0.0f) << c.name;
            EXPECT_LE(result.GetFloatValue(), 100.0f) << c.name;
        }
        // Neighbouring floats near 0.37 lie about 3e-8 apart, so a tolerance of 1e-12 may never be
        // met. The search needs another way to stop, or this test would hang instead of failing.
        const float s = EaseTimingFraction(0.37f, 0, c.a, c.b, 1, 1e-12f);
        EXPECT_GE(s, 0.0f) << c.name;
        EXPECT_LE(s, 1.0f) << c.name;
    }
}
