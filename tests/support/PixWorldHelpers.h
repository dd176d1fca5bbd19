// Making, filling and comparing whole images in tests.
#pragma once
#include "imaging/PixWorld.h"

#include <memory>
#include <vector>

namespace pixworld_test {

// Own buffer in either row order (a rectangle with bottom above top gives top-down rows).
inline Rect Frame(int width, int height, bool bottomUp = true)
{
    return bottomUp ? Rect{0, 0, int16_t(height), int16_t(width)} : Rect{int16_t(height), 0, 0, int16_t(width)};
}

inline void Fill(PixWorld& w, uint32_t value)
{
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            w.PixelRow(y)[x] = value;
}

// A bottom-up image of its own, every pixel value.
inline std::unique_ptr<PixWorld> FilledWorld(int width, int height, uint32_t value)
{
    const Rect r = Frame(width, height);
    auto w = std::make_unique<PixWorld>(&r);
    Fill(*w, value);
    return w;
}

// Row by row from row 0.
inline std::vector<uint32_t> Pixels(const PixWorld& w)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < w.Height(); ++y)
        out.insert(out.end(), w.PixelRow(y), w.PixelRow(y) + w.Width());
    return out;
}

// Whether b matches a over a's size.
inline bool SamePixels(const PixWorld& a, const PixWorld& b)
{
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.PixelRow(y)[x] != b.PixelRow(y)[x])
                return false;
    return true;
}

}  // namespace pixworld_test
