#include "imaging/CompositePixWorld.h"
#include "imaging/BlendModes.h"
#include "imaging/RowKernels.h"

#include <algorithm>
#include <cstring>

namespace {

bool SameSize(const PixWorld& a, const PixWorld& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height();
}

}  // namespace

void BlendRowsMix(const uint32_t* src, uint32_t* dst, uint32_t* temp, int32_t count, int32_t mode, int32_t mix)
{
    BlendRows(src, temp, count, mode);
    for (int32_t i = 0; i < count; ++i)
        FadePixel(dst + i, temp + i, 256 - mix);
}

void StepRowToward(const uint32_t* a, uint32_t* b, int32_t count, int32_t c)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t ap = a[i], bp = b[i];
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int ac = int((ap >> shift) & 255);
            const int bc = int((bp >> shift) & 255);
            out |= uint32_t(StepToward(bc, ac, c) & 255) << shift;
        }
        b[i] = out;
    }
}

void MixPixWorlds(const PixWorld* a, PixWorld* b, int32_t c)
{
    if (a == nullptr || b == nullptr || !a->HasPixels() || !b->HasPixels())
        return;
    // b is expected to be a's size; never step past it.
    const int height = std::min(a->Height(), b->Height());
    const int width = std::min(a->Width(), b->Width());
    for (int y = 0; y < height; ++y)
        StepRowToward(a->PixelRow(y), b->PixelRow(y), width, c);
}

bool CompositePixWorld(CompositeParams* p)
{
    PixWorld* source = p->source;
    PixWorld* destination = p->destination;
    if (source == nullptr || destination == nullptr)
        return false;

    if (p->opacity == 0) {
        source->CopyInto(*destination);
        return true;
    }
    if (p->mix == 0)
        p->mode = 0;
    const int32_t mode = p->mode;
    if (mode == 0 && p->opacity == 256)
        return true;

    // Rows are walked over the source's size in every world: any world of another size would be
    // read or written past its pixels.
    const bool fromBackground = p->useDestination == 0;
    if (!source->HasPixels() || !destination->HasPixels() || !SameSize(*source, *destination))
        return false;
    if (fromBackground && (!p->background.HasPixels() || !SameSize(*source, p->background)))
        return false;

    const int height = source->Height();
    const int width = source->Width();
    const size_t rowBytes = size_t(width) * 4;

    if (mode != 0 && p->mix < 256 && mode != 25) {
        PixWorld temp(&source->bounds);
        if (!temp.HasPixels())
            return false;
        for (int i = 0; i < height; ++i) {
            const uint32_t* s = source->PixelRow(i);
            uint32_t* d = destination->PixelRow(i);
            uint32_t* t = temp.PixelRow(i);
            if (fromBackground) {
                const uint32_t* b = p->background.PixelRow(i);
                std::memmove(t, b, rowBytes);
                std::memmove(d, b, rowBytes);
            } else {
                std::memmove(t, d, rowBytes);
            }
            BlendRowsMix(s, d, t, width, mode, p->mix);
            if (p->opacity < 256)
                for (int x = 0; x < width; ++x)
                    FadePixel(d + x, s + x, p->opacity);
        }
        return true;
    }

    for (int i = 0; i < height; ++i) {
        const uint32_t* s = source->PixelRow(i);
        uint32_t* d = destination->PixelRow(i);
        if (fromBackground)
            std::memmove(d, p->background.PixelRow(i), rowBytes);
        BlendRowsOpacity(s, d, width, p->opacity, mode);
        if (mode == 25)
            StepRowToward(s, d, width, 256 - p->mix);
    }
    return true;
}
