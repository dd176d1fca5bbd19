/*
 * Fills an image with a grid of scaled copies of a cropped source, optionally with coloured gaps
 * between them. The filter turns its parameters into pixels and hands a copy of the target to
 * Replicate, whose Run paints the gap colour, calls Layout for the tile spans and then draws. When
 * all tiles are alike, one is resampled and its pixels are copied to the other places; otherwise
 * each tile is resampled by itself.
 */
#include "filters/distort/ReplicateFilter.h"

#include "base/Host.h"
#include "filters/ScaledResample.h"
#include "imaging/PixWorld.h"

#include <algorithm>
#include <cmath>

namespace {

enum : int32_t {
    kCountXParam = 160,
    kCountYParam = 161,
    kLeftParam = 162,
    kTopParam = 163,
    kRightParam = 164,
    kBottomParam = 165,
    kWidthParam = 166,
    kHeightParam = 167,
    kColorParam = 168,
    kOpacityParam = 169,
};

bool HasFraction(float v)
{
    return std::fmod(v, 1.0f) != 0.0f;
}

// Truncated toward zero, plus 1 when above 0 with a fraction.
int32_t Up(float v)
{
    // Converting a value outside the int32_t range is undefined, so huge values are held here. One
    // that is not a number fails the comparison too and gives the negative limit.
    if (!(std::fabs(v) < 1.0e9f))
        return v > 0.0f ? 1000000000 : -1000000000;
    const int32_t t = int32_t(v);
    return v > 0.0f && HasFraction(v) ? t + 1 : t;
}

// Halves go away from zero and the result is at least 1: 2.5 becomes 3, and 0.3 becomes 1.
float RoundWhole(float v)
{
    const float r = float(int32_t(v > 0.0f ? v + 0.5f : v - 0.5f));
    return r > 1.0f ? r : 1.0f;
}

// n tiles of size t from offset o with half gap g: inclusive spans.
void LayAxis(int32_t n, float t, float o, float g, float* edges, int32_t* starts, int32_t* ends)
{
    // Needs room for n + 1 edges. Two tiles of 50 from offset 0 with half gap 2 have edges 0, 50
    // and 100, and cover pixels 2 to 47 and 52 to 97.
    for (int32_t k = 0; k <= n; ++k)
        edges[k] = float(k) * t + o;
    for (int32_t i = 0; i < n; ++i) {
        starts[i] = Up(edges[i] + g);
        ends[i] = Up(edges[i + 1] - g - 1.0f);
    }
}

// A part tile counts as a whole one: 2.5 gives 3, and Layout lets the outer tiles hang over the
// edges.
int32_t TileCount(float count)
{
    const int32_t n = int32_t(count);
    return count > 0.0f && HasFraction(count) ? n + 1 : n;
}

}  // namespace

Replicate::Replicate(Host* host, float cx, float cy, bool whole, float left, float top, float right, float bottom,
                     float gapWidth, float gapHeight, uint32_t gapColour, float gapOpacity, bool centreTile,
                     bool gapPerTile, uint8_t quality, PixWorld* src, PixWorld* dst, float dx, float dy)
    : HostDependent(host), source(src), destination(dst), countX(cx), countY(cy), integerTiles(whole),
      cropLeft(left), cropTop(top), cropRight(right), cropBottom(bottom), centre(centreTile),
      perTileGap(gapPerTile), gapW(gapWidth), gapH(gapHeight), opacity(gapOpacity), colour(gapColour),
      renderQuality(quality), driftX(dx), driftY(dy)
{
    if (destination != nullptr) {
        destW = int32_t(int16_t(destination->bounds.right - destination->bounds.left));
        destH = int32_t(int16_t(destination->bounds.bottom - destination->bounds.top));
    }
    // At least one tile, and never more than the span arrays hold (a centred grid adds one).
    auto hold = [](float c, int32_t most) { return c >= 1.0f ? std::min(c, float(most)) : 1.0f; };
    countX = hold(countX, centre ? kMaxColumns - 1 : kMaxColumns);
    countY = hold(countY, centre ? kMaxRows - 1 : kMaxRows);
}

void Replicate::Layout()
{
    if (renderQuality != 2)
        integerTiles = true;
    // The gap comes in as a total for the axis and is shared out: 40 over 4 tiles is 10 each, 5 on
    // either side. It is divided in place, so a second Layout on the same object would divide it
    // again.
    if (perTileGap) {
        gapW = gapW / countX;
        gapH = gapH / countY;
    }
    cropW = cropRight - cropLeft;
    cropH = cropBottom - cropTop;
    nX = TileCount(countX);
    nY = TileCount(countY);
    tileW = float(destW) / countX;
    tileH = float(destH) / countY;
    if (integerTiles) {
        // Rounding up makes the grid cover the image: 100 pixels over 3 tiles gives 34 each, 102
        // in all, and an offset of -1.
        tileW = float(Up(tileW));
        tileH = float(Up(tileH));
    }
    // The share of a fractional tile that whole pixels can show, 1 for a whole size. DrawTile
    // trims the crop by it to keep the picture's scale.
    ratioX = tileW > 0.0f ? float(int32_t(tileW)) / tileW : 1.0f;
    ratioY = tileH > 0.0f ? float(int32_t(tileH)) / tileH : 1.0f;
    ok = tileW >= gapW + 1.0f && tileH >= gapH + 1.0f;
    // An odd count puts one tile exactly in the middle.
    if (centre) {
        if ((nX & 1) == 0)
            ++nX;
        if ((nY & 1) == 0)
            ++nY;
        copyFast = countX >= 1.0f && countY >= 1.0f;
    } else {
        copyFast = countX >= 2.0f && countY >= 2.0f;
    }
    // Copying works only when all tiles have the same whole size and show the same part of the
    // source; a fraction or a drift breaks that.
    if (HasFraction(tileW) || HasFraction(tileH) || driftX != 0.0f || driftY != 0.0f)
        copyFast = false;
    offsetX = (float(destW) - float(nX) * tileW) * 0.5f;
    offsetY = (float(destH) - float(nY) * tileH) * 0.5f;
    LayAxis(nX, tileW, offsetX, gapW * 0.5f, edgeX, tileStartX, tileEndX);
    LayAxis(nY, tileH, offsetY, gapH * 0.5f, edgeY, tileStartY, tileEndY);
    if (copyFast) {
        // Picks the first tile after tile 0 that does not begin before the image's edge. The model
        // is read back from the destination, so a part cut off at the left or top could not be
        // copied.
        auto model = [](int32_t n, const int32_t* starts) {
            if (n == 1)
                return int32_t(0);
            for (int32_t i = 1; i < n; ++i)
                if (starts[i] >= 0)
                    return i;
            return int32_t(0);
        };
        modelColumn = model(nX, tileStartX);
        modelRow = model(nY, tileStartY);
        modelX0 = tileStartX[modelColumn];
        modelX1 = tileEndX[modelColumn];
        modelY0 = tileStartY[modelRow];
        modelY1 = tileEndY[modelRow];
    }
}

void Replicate::Run()
{
    if (source == nullptr || destination == nullptr || !source->HasPixels() || !destination->HasPixels())
        return;
    // The colour goes down first and the tiles cover it, leaving the gaps. An opacity of 50 gives
    // alpha 127; a negative one gives 0.
    if (gapW != 0.0f || gapH != 0.0f) {
        const float a = opacity * 2.55f;
        const uint32_t alpha = !(a > 0.0f) ? 0u : (a >= 255.0f ? 255u : uint32_t(a));
        colour = (colour & 0x00FFFFFFu) | alpha << 24;
        Rect bounds;
        destination->GetBounds(&bounds);
        destination->FillRect(bounds, colour);
    }
    Layout();
    if (!ok)
        return;
    Host* host = GetHost();
    if (copyFast) {
        // The model must be drawn before the loop, which copies from its pixels.
        DrawTile(modelColumn, modelRow, modelX0, modelY0, modelX1, modelY1, false);
        for (int32_t j = 0; j < nY; ++j)
            for (int32_t i = 0; i < nX; ++i)
                if (i != modelColumn || j != modelRow)
                    CopyModelTo(tileStartX[i], tileStartY[j]);
        return;
    }
    for (int32_t j = 0; j < nY; ++j) {
        for (int32_t i = 0; i < nX; ++i) {
            if (host->CheckAbort(0, 0) != 0)
                return;
            DrawTile(i, j, tileStartX[i], tileStartY[j], tileEndX[i], tileEndY[j], true);
        }
    }
}

void Replicate::DrawTile(int32_t i, int32_t j, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool drift)
{
    const float sw = float(source->Width()), sh = float(source->Height());
    float left = cropLeft, right = cropRight, top = cropTop, bottom = cropBottom;
    if (drift) {
        // The drift is measured from the middle of the grid: with 4 columns and driftX 10, column
        // 0 shifts the crop by -20 and column 2 not at all.
        const float dx = (float(i) - float(nX) * 0.5f) * driftX;
        const float dy = (float(j) - float(nY) * 0.5f) * driftY;
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        // A crop pushed over an edge slides back inside at its full size instead of being cut, so
        // the scale stays the same.
        if (left < 0.0f) {
            left = 0.0f;
            right = cropW;
        }
        if (right > sw) {
            right = sw;
            left = sw - cropW;
        }
        if (top < 0.0f) {
            top = 0.0f;
            bottom = cropH;
        }
        if (bottom > sh) {
            bottom = sh;
            top = sh - cropH;
        }
    }
    // For a crop 200 wide and a ratio of 0.99, one source pixel is trimmed on each side.
    const float insetX = (1.0f - ratioX) * cropW * 0.5f, insetY = (1.0f - ratioY) * cropH * 0.5f;
    left += insetX;
    right -= insetX;
    top += insetY;
    bottom -= insetY;
    if (y1 < 0 || x1 < 0 || y0 >= destH || x0 >= destW)
        return;
    // The resampler needs its rectangles in order and the source one inside the source.
    if (x1 < x0 || y1 < y0)
        return;
    left = std::min(std::max(left, 0.0f), sw);
    right = std::min(std::max(right, 0.0f), sw);
    top = std::min(std::max(top, 0.0f), sh);
    bottom = std::min(std::max(bottom, 0.0f), sh);
    if (!(right > left) || !(bottom > top))
        return;
    ScaledResample scaler(GetHost(), source, destination, x0, y0, x1, y1, left, top, right, bottom);
    if (scaler.ok)
        scaler.Run();
    else
        GetHost()->ShowOutOfMemoryAlert();
}

void Replicate::CopyModelTo(int32_t x0, int32_t y0)
{
    // Rows above the image are skipped, but the first one past the bottom ends the loop, since
    // both row numbers only grow.
    for (int32_t y = modelY0; y <= modelY1; ++y) {
        const int32_t ty = y0 + (y - modelY0);
        if (ty < 0 || y < 0)
            continue;
        if (ty >= destH || y >= destH)
            break;
        const uint32_t* from = destination->PixelRow(y);
        uint32_t* to = destination->PixelRow(ty);
        for (int32_t x = modelX0; x <= modelX1; ++x) {
            const int32_t tx = x0 + (x - modelX0);
            if (x >= 0 && x < destW && tx >= 0 && tx < destW)
                to[tx] = from[x];
        }
    }
}

void ReplicateFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    // Options under ids 0 to 3: the registry stores none of them.
    const bool wholeCounts = mParams.Find(0) != 0, sameCount = mParams.Find(1) != 0;
    bool centre = mParams.Find(2) != 0;
    const bool squareGap = mParams.Find(3) != 0;
    // Counts are stored in tenths: 25 means 2.5 tiles.
    float countX = ParamFloat(kCountXParam) * 0.1f;
    float countY = sameCount ? countX : ParamFloat(kCountYParam) * 0.1f;
    if (wholeCounts) {
        countX = RoundWhole(countX);
        countY = RoundWhole(countY);
        centre = false;
    }
    const float w = float(target->Width()), h = float(target->Height());
    const float gapW = ParamFloat(kWidthParam) * w;
    const float gapH = squareGap ? h * gapW / w : ParamFloat(kHeightParam) * h;
    Rect bounds;
    target->GetBounds(&bounds);
    PixWorld copy(&bounds);
    if (!copy.HasPixels())
        return;
    copy.CopyFrom(*target);
    // Replicate writes the target while it reads its source, hence the copy. With whole tile sizes
    // and no drift passed in, the counts alone decide whether tiles are copied.
    Replicate replicate(GetHost(), countX, countY, true, ParamFloat(kLeftParam) * w, ParamFloat(kTopParam) * h,
                        ParamFloat(kRightParam) * w, ParamFloat(kBottomParam) * h, gapW, gapH, ParamBits(kColorParam),
                        ParamFloat(kOpacityParam), centre, true, GetHost()->GetRenderQuality(), &copy, target, 0.0f,
                        0.0f);
    replicate.Run();
}
