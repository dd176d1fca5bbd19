/*
 * Works out what a parameter is worth at a time between two keys. InterpolateParamValue is the way
 * in: it starts from a copy of the previous key's value, returns early where there is nothing to
 * blend, and turns the time into a fraction s. That fraction then goes to BlendColor for colours,
 * to BezierValue when either key is Ease In/Out, and to BlendNumber otherwise. The functions share
 * no state, so a result depends on the arguments alone.
 */
#include "engine/Interpolation.h"
#include <cmath>

namespace {

// In single precision the bisection halves to nothing within about 25 steps; the cap only
// matters when the tolerance cannot be met (a huge frame count, crossing handles).
const int kMaxBisectionSteps = 64;

} // namespace

// Bisection relies on time rising with s between the keys. With t0 = a = 0 and b = t1 = 1 the
// curve is 3s² - 2s³: for t = 0.15625 the first guess 0.5 gives 0.5, too late, and the next guess
// 0.25 hits exactly.
float EaseTimingFraction(float t, float t0, float a, float b, float t1, float tolerance)
{
    const double A = 3.0 * (double(a) - b) - t0 + t1;
    const double B = 3.0 * (double(t0) - 2.0 * a + b);
    const double C = 3.0 * (double(a) - t0);
    float low = 0.0f, high = 1.0f, s = 0.5f;
    for (int step = 0; step < kMaxBisectionSteps; ++step) {
        const double x = ((A * s + B) * s + C) * s + t0;
        const double miss = x - t;
        // Written as a negated test so that a miss that is not a number also ends the search.
        if (!(std::fabs(miss) > tolerance))
            break;
        float next;
        if (miss < 0.0) {
            low = s;
            next = s + (high - s) * 0.5f;
        } else {
            high = s;
            next = s - (s - low) * 0.5f;
        }
        // Once half the remaining interval is too small to change s, further steps would repeat
        // the same guess.
        if (next == s)
            break;
        s = next;
    }
    return s;
}

float BlendNumber(int16_t kind, float previous, float next, float s)
{
    const double difference = double(next) - previous;
    switch (kind) {
    case kInterpLinear:
        return float(previous + difference * s);
    case kInterpAccelerate:
        return float(previous + difference * (double(s) * s));
    // From 0 to 100 at s = 0.5, u is -0.5 and the result 75, where Accelerate gives 25.
    case kInterpDecelerate: {
        const double u = double(s) - 1.0;
        return float(previous + difference * (1.0 - u * u));
    }
    default:  // Hold, and kinds no key carries
        return previous;
    }
}

float BezierValue(float previous, float handleAfter, float handleBefore, float next, float s)
{
    const double u = 1.0 - s;
    const double ds = s;
    return float(u * u * u * previous + 3.0 * ds * u * u * handleAfter + 3.0 * ds * ds * u * handleBefore +
                 ds * ds * ds * next);
}

uint32_t BlendColor(int16_t kind, uint32_t previous, uint32_t next, float s)
{
    double f;
    switch (kind) {
    case kInterpHold:
        f = 0.0;
        break;
    case kInterpAccelerate:
        f = double(s) * s;
        break;
    case kInterpDecelerate: {
        const double u = double(s) - 1.0;
        f = 1.0 - u * u;
        break;
    }
    // Ease In/Out lands here too: its s may already be bent by the timing curve, so it is used as
    // it is.
    default:
        f = s;
        break;
    }
    uint32_t result = previous & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t from = int32_t((previous >> shift) & 0xFF);
        const int32_t to = int32_t((next >> shift) & 0xFF);
        // From 10 to 5 at half way the step is -2.5, cut to -2, which gives 8.
        const int32_t step = int32_t((to - from) * f);  // cut toward zero
        result |= uint32_t((from + step) & 0xFF) << shift;
    }
    return result;
}

void InterpolateParamValue(ParamValue& result, const ParamValue& previous, float t0, const ParamValue& next,
                           float t1, float t, int32_t frameCount)
{
    // Copied before any test, so each early return below leaves the previous key's value in force.
    result = previous;
    if (t1 == t0)
        return;
    const int16_t kindP = previous.GetInterpolation();
    const int16_t kindN = next.GetInterpolation();
    if (kindP == kInterpHold)
        return;
    const int32_t id = previous.GetParamId();
    const uint8_t type = previous.GetType(id);
    // Equal numbers can still bulge between the keys through Ease In/Out handles, so they end the
    // work only without such a key. Colours have no value curve, and equal ones are done at once.
    if (type == kParamColor) {
        if (previous.GetValue() == next.GetValue())
            return;
    } else if (previous.GetFloatValue() == next.GetFloatValue() && kindP != kInterpEaseInOut &&
               kindN != kInterpEaseInOut) {
        return;
    }
    if (t == t0)
        return;

    float s;
    if (kindP == kInterpEaseInOut && kindN == kInterpEaseInOut && type != kParamHorzCoord &&
        type != kParamVertCoord) {
        const float a = t0 + previous.GetHandleOffset(kHandleTimeAfter);
        const float b = t1 + next.GetHandleOffset(kHandleTimeBefore);
        // The tolerance shrinks as frames are added: 100 frames give 0.00025.
        const float tolerance = float(0.025 / double(frameCount));
        s = EaseTimingFraction(t, t0, a, b, t1, tolerance);
    } else {
        // Widened so that keys on frame times give the fractions one works out by hand.
        s = float((double(t) - t0) / (double(t1) - t0));
    }

    if (type == kParamColor) {
        result.SetValue(BlendColor(kindP, previous.GetValue(), next.GetValue(), s));
        return;
    }
    const float vp = previous.GetFloatValue();
    const float vn = next.GetFloatValue();
    // A key that is not Ease In/Out uses its own value as its handle point. From 0 with a handle
    // at +30 to a Linear key at 100, s = 0.5 gives 11.25 + 37.5 + 12.5 = 61.25.
    if (kindP == kInterpEaseInOut || kindN == kInterpEaseInOut) {
        const float h0 = kindP == kInterpEaseInOut ? vp + previous.GetHandleOffset(kHandleValueAfter) : vp;
        const float h1 = kindN == kInterpEaseInOut ? vn + next.GetHandleOffset(kHandleValueBefore) : vn;
        float value = BezierValue(vp, h0, h1, vn, s);
        // Handles far out can overflow to infinities whose products are no number.
        if (value != value)
            value = vp;
        // Handles can carry the curve past both keys, so the result is held to the parameter's
        // range.
        const float low = previous.GetMin(id), high = previous.GetMax(id);
        if (value < low)
            value = low;
        if (value > high)
            value = high;
        result.SetFloatValue(value);
    } else {
        result.SetFloatValue(BlendNumber(kindP, vp, vn, s));
    }
}
