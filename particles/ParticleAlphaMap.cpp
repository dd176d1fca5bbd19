/*
 * Builds the mask that gives particles their shape and lays it over blocks of pixels. Build fits a
 * source picture to the particle size, turns each pixel into a mask byte and stores the bytes
 * inside a border one cell wide that stays 0. ApplyAlpha then masks a block shifted by a fraction,
 * and CopyMaskedBlock cuts a block straight from a picture at the particle's home pixel. Both look
 * at ready, which Build sets as its last act, so a failed or empty build leaves them without a
 * mask.
 */
#include "particles/ParticleAlphaMap.h"

#include "imaging/GrowShrinkAlpha.h"
#include "particles/Particle.h"
#include "port/LException.h"
#include "port/MacTypes.h"
#include "port/TryAllocate.h"
#include "shapes/PixRow.h"

#include <cstdint>
#include <cstring>
#include <memory>

ParticleAlphaMap::~ParticleAlphaMap()
{
    Release();
}

// The dimensions keep their old values; ready and the null pointer are what tell that no mask is
// held.
void ParticleAlphaMap::Release()
{
    delete[] alpha;
    alpha = nullptr;
    ready = 0;
}

namespace {

// The mask value of a pixel by the source kind and the invert option.
uint8_t MaskValue(uint32_t pixel, uint8_t useAlphaChannel, uint8_t invert)
{
    if (useAlphaChannel) {
        // Without invert the alpha is read as transparency, the way the shape resources store it:
        // 0 gives mask 255, fully shown.
        const uint8_t a = uint8_t(pixel >> 24);
        return invert ? a : uint8_t(255 - a);
    }
    const int32_t l = (int32_t(pixel & 255u) + int32_t((pixel >> 8) & 255u) + int32_t((pixel >> 16) & 255u)) / 3;
    return invert ? uint8_t(255 - l) : uint8_t(l);
}

}  // namespace

void ParticleAlphaMap::Build(const PixWorld& source, int32_t w, int32_t h, uint8_t useAlpha, uint8_t inv,
                             int32_t growAmount)
{
    Release();
    useAlphaChannel = useAlpha;
    invert = inv;
    // The bordered mask is indexed in int32: a particle larger than that is memory not to be had.
    const int64_t cells = (int64_t(w) + 2) * (int64_t(h) + 2);
    // The first two tests also keep w + 2 and h + 2 below from overflowing.
    const bool fits = w < INT32_MAX - 2 && h < INT32_MAX - 2 && cells <= INT32_MAX;
    width = fits ? w + 2 : 0;
    height = fits ? h + 2 : 0;
    size = fits ? int32_t(cells) : 0;
    if (!source.HasPixels() || w < 1 || h < 1)
        return;
    // Growing goes through a Rect with 16-bit sides, hence the tighter limit.
    if (!fits || (growAmount != 0 && (w > 32767 || h > 32767)))
        throw LException(memFullErr);

    std::unique_ptr<uint32_t[]> picture(TryNewArray<uint32_t>(size_t(w) * size_t(h)));
    if (!picture)
        throw LException(memFullErr);
    alpha = TryNewArray<uint8_t>(size_t(size));
    if (alpha == nullptr)
        throw LException(memFullErr);
    try {
        const int32_t sw = source.Width();
        const int32_t sh = source.Height();
        if (sw == w && sh == h) {
            for (int32_t r = 0; r < h; ++r)
                std::memcpy(&picture[size_t(r) * size_t(w)], source.PixelRow(r), size_t(w) * 4);
        } else if (sw > 0 && sh > 0) {
            const float fY = float(sh) / float(h);
            const float fX = float(sw) / float(w);
            // Steps are 16.16: a picture 64 wide for a mask 16 wide gives stepX 262144, four
            // source pixels. A mask more than 65536 times the picture's size would truncate to 0,
            // so a step is at least 1.
            int32_t stepY = int32_t(65536.0f * fY);
            int32_t stepX = int32_t(65536.0f * fX);
            if (stepY == 0)
                stepY = 1;
            if (stepX == 0)
                stepX = 1;
            // The box never reaches past the picture's last row or column.
            const int32_t limitY = sh << 16;
            const int32_t limitX = sw << 16;
            PixRow rows;
            GetPixRowAddress(source, &rows, 0);
            for (int32_t r = 0; r < h; ++r) {
                const int32_t y = int32_t(float(r) * 65536.0f * fY);
                const int32_t spanY = (y + stepY > limitY) ? limitY - y : stepY;
                for (int32_t c = 0; c < w; ++c) {
                    const int32_t x = int32_t(float(c) * 65536.0f * fX);
                    const int32_t spanX = (x + stepX > limitX) ? limitX - x : stepX;
                    ResampleSpanFixed(&picture[size_t(r) * size_t(w) + size_t(c)], rows, x, spanX, y, spanY);
                }
            }
        }

        // This clears the border too, which ApplyAlpha reads as the empty surroundings of the
        // shape.
        std::memset(alpha, 0, size_t(size));
        for (int32_t r = 0; r < h; ++r) {
            uint8_t* out = alpha + (r + 1) * width + 1;
            const uint32_t* in = &picture[size_t(r) * size_t(w)];
            for (int32_t c = 0; c < w; ++c)
                out[c] = MaskValue(in[c], useAlphaChannel, invert);
        }

        // The mask travels through the alpha bytes of a picture to be grown or shrunk. Only the
        // interior is copied back, so the border stays 0.
        if (growAmount != 0) {
            const Rect bounds = {0, 0, int16_t(h), int16_t(w)};
            PixWorld matte(&bounds);
            if (!matte.HasPixels())
                throw LException(memFullErr);
            for (int32_t r = 0; r < h; ++r) {
                uint8_t* row = reinterpret_cast<uint8_t*>(matte.PixelRow(r));
                const uint8_t* m = alpha + (r + 1) * width + 1;
                for (int32_t c = 0; c < w; ++c)
                    row[4 * c + 3] = m[c];
            }
            GrowShrinkAlpha(matte, GetHost(), growAmount, bounds);
            for (int32_t r = 0; r < h; ++r) {
                const uint8_t* row = reinterpret_cast<const uint8_t*>(matte.PixelRow(r));
                uint8_t* m = alpha + (r + 1) * width + 1;
                for (int32_t c = 0; c < w; ++c)
                    m[c] = row[4 * c + 3];
            }
        }
    } catch (...) {
        // Drops the half-built mask before the error goes on to the caller; picture frees itself.
        Release();
        throw;
    }
    ready = 1;
}

// a1 weighs the pixel's own cell, a2 the one to its left, a3 the one above and a4 the one above
// left, matching the taps of FillBlock.
bool ParticleAlphaMap::ApplyAlpha(uint32_t* block, int32_t columns, int32_t rows, int16_t a1, int16_t a2,
                                  int16_t a3, int16_t a4) const
{
    // Kept before columns is cut, as the block's rows stay this far apart.
    const int32_t stride = columns;
    if (!ready)
        return false;
    // A block larger than the mask allows is only sampled where the mask reaches.
    if (columns > width - 1)
        columns = width - 1;
    if (rows > height - 1)
        rows = height - 1;
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* m0 = alpha + r * width;
        const uint8_t* m1 = m0 + width;
        uint32_t* p = block + r * stride;
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t m = (m0[c] * a4 + m0[c + 1] * a3 + m1[c] * a2 + m1[c + 1] * a1) >> 8;
            // The + 1 keeps a full mask exact: 255 over alpha 255 gives 255, not 254.
            int32_t a = (m * (int32_t(p[c] >> 24) + 1)) >> 8;
            if (a > 255)
                a = 255;
            p[c] = (p[c] & 0x00FFFFFFu) | (uint32_t(a) << 24);
        }
    }
    return true;
}

bool ParticleAlphaMap::CopyMaskedBlock(const PixWorld& source, const Particle& particle, uint32_t* block,
                                       int32_t w, int32_t h) const
{
    // Only the whole home pixel counts here; the current position and its fractions are not used.
    const int32_t x0 = particle.homeX >> 8;
    const int32_t y0 = particle.homeY >> 8;
    const int32_t sw = source.Width();
    const int32_t sh = source.Height();
    for (int32_t r = 0; r < h; ++r) {
        uint32_t* out = block + r * w;
        const int32_t y = y0 + r;
        if (y < 0 || y >= sh) {
            std::memset(out, 0, size_t(w) * 4);
            continue;
        }
        const uint32_t* in = source.PixelRow(y);
        // Rows and columns past the mask's interior are copied with their own alpha.
        const bool masked = ready && r < height - 2;
        const uint8_t* m = masked ? alpha + (r + 1) * width + 1 : nullptr;
        for (int32_t c = 0; c < w; ++c) {
            const int32_t x = x0 + c;
            if (x < 0 || x >= sw) {
                out[c] = 0;
                continue;
            }
            uint32_t p = in[x];
            if (m != nullptr && c < width - 2) {
                const uint32_t a = ((uint32_t(m[c]) + 1) * (p >> 24)) >> 8;
                p = (p & 0x00FFFFFFu) | (a << 24);
            }
            out[c] = p;
        }
    }
    return true;
}
