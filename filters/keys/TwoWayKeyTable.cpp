/*
 * Builds two colour tables, one for the key and one for the keep colour, and turns each pixel's
 * RGB distance from both into one alpha factor. TwoWayKeyRows makes the table on its stack, checks
 * that it is usable and hands it to the region walk as the span operation. Only the key table's
 * factors are read; the keep table supplies just its colour.
 */
#include "filters/keys/TwoWayKeyTable.h"

#include "base/Host.h"
#include "filters/keys/ColorKeyTable.h"
#include "filters/keys/KeyArithmetic.h"
#include "filters/keys/KeyRegionWalk.h"
#include "filters/keys/LumaKeyTable.h"
#include "port/TryAllocate.h"

namespace {

inline int32_t AbsDiff(uint32_t a, uint32_t b)
{
    const int32_t d = int32_t(a) - int32_t(b);
    return d < 0 ? -d : d;
}

// Sum of the three channel distances, 0..765; alpha takes no part.
inline int32_t RGBDistance(uint32_t p, uint32_t k)
{
    return AbsDiff(p & 255u, k & 255u) + AbsDiff((p >> 8) & 255u, (k >> 8) & 255u) +
           AbsDiff((p >> 16) & 255u, (k >> 16) & 255u);
}

}  // namespace

TwoWayKeyTable::TwoWayKeyTable(float similarity, float keepSimilarity, float softness, uint32_t keyColour,
                               uint32_t keepColour)
{
    keyTable = TryNew<ColorKeyTable>(similarity, 0.0f, 0.0f, 0.0f, softness, keyColour, false, false, kMatchRGB);
    keepTable = TryNew<ColorKeyTable>(keepSimilarity, 0.0f, 0.0f, 0.0f, softness, keepColour, false, false, kMatchRGB);
    ok = keyTable != nullptr && keepTable != nullptr;
    // In RGB distance units; a stored value outside 0..255 would push below or far past the table.
    const int32_t t = TruncSaturated(double(keepSimilarity) * 3.0);
    // Keep Similarity 10 gives 30, that is, 10 for each of the three channels.
    keepThreshold = t < 0 ? 0 : (t > 765 ? 765 : t);
}

TwoWayKeyTable::~TwoWayKeyTable()
{
    // Either pointer may be null after a failed allocation, which delete accepts.
    delete keyTable;
    delete keepTable;
}

int32_t TwoWayKeyTable::PixelAlpha(const uint32_t* pixel) const
{
    const int32_t dK = RGBDistance(*pixel, keyTable->keyColour);
    const int32_t dKeep = RGBDistance(*pixel, keepTable->keyColour);
    if (dKeep < keepThreshold) {
        // With a threshold of 30, dKeep 10 and dK 50, the factor is read at 70 instead of 50.
        const int32_t i = dK + (keepThreshold - dKeep);
        return keyTable->factor[i < ColorKeyTable::kSize ? i : ColorKeyTable::kSize - 1];
    }
    // Unclamped: dK can reach 765, so the table must have at least 766 entries.
    return keyTable->factor[dK];
}

// Same rule as PixelAlpha, written out for a span; change the two together.
void TwoWayKeyTable::KeySpan(const uint32_t* s, uint32_t* d, int32_t n) const
{
    const int32_t* f = keyTable->factor;
    const uint32_t key = keyTable->keyColour, keep = keepTable->keyColour;
    const int32_t kt = keepThreshold;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t p = s[i];
        const int32_t dK = RGBDistance(p, key), dKeep = RGBDistance(p, keep);
        int32_t j = dK;
        if (dKeep < kt) {
            j = dK + (kt - dKeep);
            if (j > ColorKeyTable::kSize - 1)
                j = ColorKeyTable::kSize - 1;
        }
        d[i] = (p & 0x00FFFFFFu) | ScaleAlpha(p >> 24, uint32_t(f[j])) << 24;
    }
}

bool TwoWayKeyRows(Host* host, PixWorld* source, PixWorld* destination, float similarity, float keepSimilarity,
                   float softness, uint32_t keyColour, uint32_t keepColour, float left, float top, float right,
                   float bottom, uint8_t region, uint8_t elsewhereTransparent)
{
    const TwoWayKeyTable table(similarity, keepSimilarity, softness, keyColour, keepColour);
    // This test must come before the walk, because KeySpan dereferences both tables.
    if (!table.ok) {
        if (host != nullptr)
            host->ShowOutOfMemoryAlert();
        return false;
    }
    return WalkKeyRegion(host, source, destination, left, top, right, bottom, region, elsewhereTransparent, table);
}
