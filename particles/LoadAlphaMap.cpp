/*
 * Turns a stored shape mask into the alpha bytes of a picture. The resource holds a big-endian
 * width and height, then one byte a pixel, row after row; the map is sized to it, filled as wholly
 * outside, then overwritten as far as the data goes. A missing resource gives false, while pixel
 * memory that cannot be had throws.
 */
#include "particles/LoadAlphaMap.h"

#include "base/Endian.h"
#include "base/StreamInPointer.h"
#include "imaging/PixWorld.h"
#include "port/LException.h"
#include "port/MacTypes.h"
#include "port/Resources.h"

#include <algorithm>
#include <vector>

namespace {

// Disposes the detached copy on every way out.
class DetachedResource {
public:
    explicit DetachedResource(Handle h) : mHandle(h) {}
    ~DetachedResource() { DisposeMemHandle(mHandle); }
    Handle Get() const { return mHandle; }
    DetachedResource(const DetachedResource&) = delete;
    DetachedResource& operator=(const DetachedResource&) = delete;

private:
    Handle mHandle;
};

}  // namespace

bool LoadAlphaMap(PixWorld* map, int32_t shape)
{
    if (map == nullptr || shape < 1 || shape > 8)
        return false;
    DetachedResource resource(GetDetachedResource('AMAP', int16_t(shape + 3999)));
    if (resource.Get() == nullptr)
        return false;
    StreamInHandle<BigEndian> in(resource.Get());
    int16_t width = 0, height = 0;
    in >> width >> height;
    // An empty mask counts as success and leaves map as it was.
    if (width <= 0 || height <= 0)
        return true;
    if (width > XGWorld::kMaxWidth)
        return false;
    const Rect bounds = {0, 0, height, width};
    if (!map->SetBounds(bounds) || !map->HasPixels())
        throw LException(memFullErr);
    // Pixels the data does not reach stay clear of the shape.
    map->FillRect(bounds, 0xFF000000u);
    std::vector<uint8_t> row(size_t(width), 255);
    for (int32_t y = 0; y < height; ++y) {
        // Data that ends early cuts a row short: with width 10 and 4 bytes left only x 0 to 3 are
        // written.
        const int32_t n = std::min<int32_t>(width, std::max<int32_t>(in.GetBytesLeft(), 0));
        if (n <= 0)
            break;
        in.Read(row.data(), n);
        uint8_t* out = reinterpret_cast<uint8_t*>(map->PixelRow(y));
        for (int32_t x = 0; x < n; ++x)
            out[4 * x + 3] = row[size_t(x)];
    }
    return true;
}
