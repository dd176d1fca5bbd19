/*
 * Keys pixels by brightness or by one channel through a table of 256 alpha factors. The
 * constructor lays the table out from level 0 upward with TableFill, and KeySpan then needs only
 * one lookup a pixel. LinearLumaKeyRows builds one table for each call and hands it to the region
 * walk as its span function; the row groups share it, which works because KeySpan only reads it.
 */
#include "filters/keys/LumaKeyTable.h"

#include "filters/keys/KeyArithmetic.h"
#include "filters/keys/KeyRegionWalk.h"

namespace {

// Fills factor[i] from i up to (not including) end, never past the table.
class TableFill {
public:
    explicit TableFill(int32_t* table) : t(table) {}

    // The cursor never moves back: an end at or below it, even a negative one, writes nothing, so
    // overlapping sections keep the earlier values.
    template <class Value>
    void To(int32_t end, Value value)
    {
        if (end > 256)
            end = 256;
        for (; i < end; ++i)
            t[i] = value(i);
    }
    // While i < bound as a floating-point comparison.
    template <class Value>
    void While(double bound, Value value)
    {
        // A fractional bound includes the level below it: 99.5 still fills 99, where To with the
        // truncated 99 would stop at 98. A NaN bound fills nothing.
        for (; i < 256 && double(i) < bound; ++i)
            t[i] = value(i);
    }
    void Rest(int32_t value) { To(256, [value](int32_t) { return value; }); }
    int32_t At() const { return i; }

private:
    int32_t* t;
    int32_t i = 0;
};

int32_t Ramp(double v)
{
    return TruncToByte(v);
}

}  // namespace

LumaKeyTable::LumaKeyTable(float threshold, float similarity, float softness, uint8_t keyType, uint8_t from)
    : keyFrom(from)
{
    const double T = threshold, S = similarity, F = softness;
    const bool soft = softness != 0.0f;
    TableFill fill(factor);
    auto all = [](int32_t v) { return [v](int32_t) { return v; }; };
    switch (keyType) {
    // With T 100 and F 50, levels 0 to 99 get 255, level 125 gets 25 x 255 / 50 = 127, and 150
    // upward gets 0.
    case kKeyBrighter:
        fill.While(T, all(255));
        if (soft)
            fill.To(TruncSaturated(T + F), [&](int32_t i) { return Ramp((T + F - i) * 255.0 / F); });
        fill.Rest(0);
        break;
    case kKeyDarker: {
        // When softness exceeds the threshold the ramp starts partway up: T 20 and F 50 give level
        // 0 the factor 30 x 255 / 50 = 153.
        const int32_t low = TruncSaturated(T - F);
        fill.To(low > 0 ? low : 0, all(0));
        if (soft)
            fill.While(T, [&](int32_t i) { return Ramp((i - (T - F)) * 255.0 / F); });
        fill.Rest(255);
        break;
    }
    case kKeySimilar:
    case kKeyDissimilar: {
        const bool similar = keyType == kKeySimilar;
        const int32_t out = similar ? 255 : 0, in = similar ? 0 : 255;
        fill.While(T - S, all(out));
        if (soft) {
            // Stopping at T leaves the upper levels to the second ramp when F exceeds S. For the
            // similar type with T 100, S 10 and F 30, level 99 gets 178 and level 100 gets 170, so
            // the factor never reaches 0.
            const double m = T < T - S + F ? T : T - S + F;
            fill.To(TruncSaturated(m), [&](int32_t i) {
                return Ramp(similar ? (T - S + F - i) * 255.0 / F : (i - (T - S)) * 255.0 / F);
            });
        }
        if (double(fill.At()) < T + S - F)
            fill.To(TruncSaturated(T + S - F), all(in));
        if (soft) {
            const int32_t top = TruncSaturated(T + S);
            // The level trunc(T + S) still belongs to the ramp, hence the + 1; testing top first
            // keeps a saturated value from overflowing.
            fill.To(top < 255 ? top + 1 : 256, [&](int32_t i) {
                return Ramp(similar ? (i - (T + S - F)) * 255.0 / F : (T + S - i) * 255.0 / F);
            });
        }
        fill.Rest(out);
        break;
    }
    default:
        fill.Rest(255);
        break;
    }
}

void LumaKeyTable::KeySpan(const uint32_t* s, uint32_t* d, int32_t n) const
{
    const int32_t* f = factor;
    switch (keyFrom) {
    case kKeyFromLuminance:
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t p = s[i];
            // The weights add up to 256, so white gives exactly 255 and the index cannot leave the
            // table.
            const uint32_t v = (77u * ((p >> 16) & 255u) + 150u * ((p >> 8) & 255u) + 29u * (p & 255u)) >> 8;
            d[i] = (p & 0x00FFFFFFu) | ScaleAlpha(p >> 24, uint32_t(f[v])) << 24;
        }
        break;
    case kKeyFromRed:
    case kKeyFromGreen:
    case kKeyFromBlue: {
        const int shift = keyFrom == kKeyFromRed ? 16 : (keyFrom == kKeyFromGreen ? 8 : 0);
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t p = s[i];
            d[i] = (p & 0x00FFFFFFu) | ScaleAlpha(p >> 24, uint32_t(f[(p >> shift) & 255u])) << 24;
        }
        break;
    }
    default:
        for (int32_t i = 0; i < n; ++i)
            d[i] = s[i];
        break;
    }
}

bool LinearLumaKeyRows(Host* host, PixWorld* source, PixWorld* destination, float threshold, float similarity,
                       float softness, uint8_t keyType, uint8_t keyFrom, float left, float top, float right,
                       float bottom, uint8_t region, uint8_t elsewhereTransparent)
{
    const LumaKeyTable table(threshold, similarity, softness, keyType, keyFrom);
    return WalkKeyRegion(host, source, destination, left, top, right, bottom, region, elsewhereTransparent, table);
}
