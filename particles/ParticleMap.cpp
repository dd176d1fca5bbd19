/*
 * Cuts a frame into a grid of cells and derives the sizes for drawing particles, mostly in 24.8
 * fixed point. The constructor chooses columns, rows, cell and tile; PrepareShape then fits the
 * tile to a shape, settles the image size and builds the alpha map with a blur taken from the
 * depth. That blur reads the image size and depthRange, so both must be stored first. A refused
 * grid or image clears ok, which nothing here sets again.
 */
#include "particles/ParticleMap.h"

#include "base/Host.h"
#include "effects/shared/FixedPoint.h"
#include "particles/RandomOrder.h"

#include <algorithm>
#include <cmath>

namespace {

// Grids beyond this many cells are refused (a damaged count), long before sizes wrap.
constexpr int64_t kMaxCells = 16 * 1024 * 1024;
// The largest particle image: its bytes still count in an int32.
constexpr int64_t kMaxImagePixels = INT32_MAX / 4;

}  // namespace

ParticleMap::ParticleMap(Host* host, const PixWorld& frame, int32_t count, float aspect, int16_t margin,
                         float scale)
    : HostDependent(host), alphaMap(host)
{
    quality = host->GetRenderQuality();
    depthRange = 1000.0f;
    tileScale = scale;
    imageMode = 1;
    frame.GetBounds(&frameBounds);
    multiprocessor = host->GetWorkerPool() != nullptr ? 1 : 0;

    const float n = float(count);
    if (aspect > 0.0f) {
        // For 100 particles at aspect 4, columns is sqrt(400) = 20 and rows 100 / 20 = 5.
        // Truncation can lower the total: 10 at aspect 1 gives 3 x 3 = 9 cells.
        columns = SaturatingTrunc(double(std::sqrt(aspect * n)));
        rows = columns > 0 ? SaturatingTrunc(double(n / float(columns))) : 0;
    } else {
        columns = rows = SaturatingTrunc(double(std::sqrt(n)));
    }
    // Too few particles for one column or row, or far too many: nothing to draw.
    if (!(columns >= 1 && rows >= 1) || int64_t(columns) * int64_t(rows) > kMaxCells) {
        // At least one each, since the cell sizes below divide by them even when ok is 0.
        columns = std::max(columns, 1);
        rows = std::max(rows, 1);
        ok = 0;
    }
    if (int64_t(columns) * int64_t(rows) > kMaxCells)
        columns = rows = 1;
    cellCount = columns * rows;

    const int32_t w = int16_t(frameBounds.right - frameBounds.left);
    const int32_t h = int16_t(frameBounds.bottom - frameBounds.top);
    frameWidth = w << 8;
    frameHeight = h << 8;

    // A width of 640 in 20 columns with margin 2 gives 35, stored as 34 << 8.
    int32_t cw = margin + w / columns + 1;
    int32_t ch = margin + h / rows + 1;
    cw = std::min(std::max(cw, 2), w);
    ch = std::min(std::max(ch, 2), h);
    cellWidth = (cw - 1) << 8;
    cellHeight = (ch - 1) << 8;
    tileWidth = cellWidth;
    tileHeight = cellHeight;
    if (tileScale != 1.0f) {
        // 256 is one whole pixel in 24.8, so a small scale cannot shrink the tile to nothing.
        tileWidth = std::max(SaturatingTrunc(double(float(tileWidth) * tileScale)), 256);
        tileHeight = std::max(SaturatingTrunc(double(float(tileHeight) * tileScale)), 256);
    }
}

ParticleMap::~ParticleMap()
{
    delete randomOrder;
    randomOrder = nullptr;
}

bool ParticleMap::PrepareShape(Host*, const PixWorld& shape, bool build, uint8_t optionA, uint8_t optionB,
                               float depth, float range, uint8_t fitMode, uint8_t sampleAt)
{
    const bool usable = shape.HasPixels() && shape.Width() > 0 && shape.Height() > 0;
    const int32_t sw = usable ? shape.Width() : 0;
    const int32_t sh = usable ? shape.Height() : 0;
    float fx = 0.0f, fy = 0.0f;
    if (usable) {
        fx = float(double(tileWidth) / (double(sw) * 256.0));
        fy = float(double(tileHeight) / (double(sh) * 256.0));
    }
    int32_t w = tileWidth >> 8;
    int32_t h = tileHeight >> 8;
    if (usable && (fitMode == 1 || fitMode == 2)) {
        // Both modes keep the shape's proportions. For a 40 x 20 tile and a 100 x 100 shape, mode
        // 1 takes 0.4 and covers the tile with 40 x 40; mode 2 takes 0.2 and fits inside with 20 x
        // 20.
        float f;
        if (fitMode == 1)
            f = fx > fy ? fx : fy;
        else
            f = fx < fy ? fx : fy;
        w = SaturatingTrunc(double(float(sw) * f));
        h = SaturatingTrunc(double(float(sh) * f));
        cellWidth = SaturatingTrunc(double(float(cellWidth) * f));
        cellHeight = SaturatingTrunc(double(float(cellHeight) * f));
    }
    // Sizes from a scaled tile are held where their 24.8 form still fits.
    w = std::min(std::max(w, 0), INT32_MAX >> 8);
    h = std::min(std::max(h, 0), INT32_MAX >> 8);
    tileWidth = w << 8;
    tileHeight = h << 8;
    sampleAtCurrent = sampleAt;
    if (imageMode == 1 && !(tileScale >= 1.0f || sampleAtCurrent))
        imageMode = 2;
    if (imageMode == 1) {
        imageWidth = w + 1;
        imageHeight = h + 1;
    } else {
        // w and h change too, so the alpha map below is built at cell size, not tile size.
        w = cellWidth >> 8;
        h = cellHeight >> 8;
        imageWidth = w;
        imageHeight = h;
    }
    // An image too large to count in an int32 is never made: nothing is drawn, as when memory is
    // out.
    const int64_t pixels = int64_t(imageWidth) * int64_t(imageHeight);
    if (pixels > kMaxImagePixels) {
        imageWidth = imageHeight = 0;
        imagePixelCount = 0;
        if (ok)
            GetHost()->ShowOutOfMemoryAlert();
        ok = 0;
        return false;
    }
    imagePixelCount = int32_t(pixels);
    if (build) {
        depthRange = range;
        if (usable) {
            // The sign of depth is dropped: -250.7 becomes 250. The limits apply before the
            // conversion, which is undefined for a double outside int32.
            const double whole = std::trunc(double(depth));
            const int32_t r = whole < 0.0 ? int32_t(-std::max(whole, -2147483647.0))
                                          : int32_t(std::min(whole, 2147483647.0));
            alphaMap.Build(shape, w, h, optionA, optionB, BlurRadiusForDepth(r));
        }
    }
    return alphaMap.ready != 0;
}

int32_t ParticleMap::BlurRadiusForDepth(int32_t depth) const
{
    if (float(depth) >= depthRange)
        return 0;
    const int32_t m = std::max(imageWidth, imageHeight);
    // With depthRange 1000, depth 250 and a longer side of 61, 0.75 x 60 / 3 = 15, returned as
    // 983040.
    const long double r = ((long double)depthRange - (long double)depth) / (long double)depthRange *
                          (long double)(m - 1) * 65536.0L * (long double)0.33333334f;
    // The negated test also catches NaN, which fails both comparisons.
    if (!(r > -2147483648.0L && r < 2147483648.0L))
        return 0;
    return int32_t(r);
}
