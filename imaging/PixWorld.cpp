/*
 * Works in place on 32-bit images stored B, G, R, A: it lays views over existing memory, imports
 * GDI bitmaps, and fills, draws, copies, flips and edits alpha. The XGWorld base holds the state
 * shared by these operations: the pixel pointer, bounds, row stride and row order. SetPixels sets
 * that state, taking the lowest address as base and a negative height for bottom-up rows. The
 * loops then reach memory through RowBase or PixelRow, which count rows from the top in either
 * order. Drawing, copying and alpha operations do nothing on an image without pixels.
 */
#include "imaging/PixWorld.h"
#include "port/LException.h"
#include "port/ErrorBox.h"
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Win32 failures inside the bitmap import: shown and thrown; a failure with no error number goes on.
void ThrowIfApiFailed(bool failed)
{
    // Callers clear the thread's error with SetLastError(0) before the call they test; otherwise a
    // number left by an earlier call would be shown and thrown. When no number is set this returns
    // normally, so callers must still test their handles for null.
    if (!failed)
        return;
    DWORD error = GetLastError();
    if (error != 0) {
        ShowApiError(int32_t(error));
        throw LException(int32_t(error));
    }
}

} // namespace

PixWorld::PixWorld() : XGWorld() {}

PixWorld::PixWorld(const PixWorld& other) : XGWorld(other) {}

PixWorld::PixWorld(const Rect* rect) : XGWorld(rect) {}

// Lays the image over the caller's memory with tightly packed rows of width * 4 bytes, then
// narrows it to one field if asked. A negative height means bottom-up rows.
PixWorld::PixWorld(int16_t width, int height, void* base, uint8_t field)
{
    // The width is checked before any state is set, so a bad one throws with no pixels attached.
    if (width < 0 || width > kMaxWidth)
        throw LException(paramErr);
    SetPixels(width, height, width * 4, base);
    SelectField(field);
}

PixWorld::~PixWorld() {}

PixWorld& PixWorld::operator=(const PixWorld& other)
{
    XGWorld::operator=(other);
    return *this;
}

// Turns the image into a view of every second row of the same memory: the stride doubles, the
// height halves and the base may move by one row. Field 0 keeps the whole frame.
void PixWorld::SelectField(uint8_t field)
{
    if (field == 0)
        return;
    XPixMap map;
    if (!GetPixMap(&map))
        return;
    // A field view moves the base inside the block: only views over foreign pixels become one.
    if (ownsPixels)
        return;
    // The doubled stride must still fit 16 bits: a stride of 16380 bytes gives 32760 and passes,
    // 16384 gives 32768 and throws.
    const int doubled = int(map.rowBytes) * 2;
    if (doubled > INT16_MAX || doubled < INT16_MIN)
        throw LException(paramErr);
    uint8_t* base = static_cast<uint8_t*>(map.baseAddr);
    // The base is the lowest address, which is the top row in a top-down image but the bottom row
    // in a bottom-up one, so the field that needs the one-row step differs between the two orders.
    if ((field == 1 && bottomUp) || (field == 2 && !bottomUp))
        base += map.rowBytes;
    // Half the rows, rounded down: bounds 0..480 give 240, and 0..481 also give 240.
    int height = (map.bounds.bottom + map.bounds.top) / 2 - map.bounds.top;
    int width = map.bounds.right - map.bounds.left;
    // The view keeps the frame's row order, so field rows stay upright in either order.
    SetPixels(width, bottomUp ? -height : height, doubled, base);
}

// Shares the other world's memory instead of copying, so that memory must outlive the view. The
// part counts rows and columns from 0 at the top left and is not clipped here: the caller keeps it
// inside the world.
void PixWorld::ViewPartOf(const PixWorld& world, const Rect& part)
{
    const int rows = part.bottom - part.top;
    const int columns = part.right - part.left;
    // Bottom-up rows keep their order: the part's lowest address is its bottom row.
    uint8_t* base = world.bottomUp ? world.RowBase(part.bottom - 1) : world.RowBase(part.top);
    // The stride stays that of the whole world, so a step down one row skips the columns outside
    // the part. Each pixel is 4 bytes: a left edge of 10 moves the base by 40.
    SetPixels(columns, world.bottomUp ? -rows : rows, world.rowBytes, base + ptrdiff_t(part.left) * 4);
}

// The rectangle is taken by value, so UpdateGWorld gets the address of a copy and the caller's own
// stays as it was.
bool PixWorld::SetBounds(Rect rect)
{
    return UpdateGWorld(&rect);
}

void PixWorld::GetBounds(Rect* out) const
{
    *out = bounds;
}

// Reads the bitmap into this image at this image's size and row order. A bitmap of another size is
// first stretched into a temporary one, because GetDIBits converts the format but does not scale.
void PixWorld::CopyFromBitmap(HBITMAP bitmap)
{
    const int width = Width();
    const int height = Height();
    HDC dc = nullptr;
    HDC stretchDC = nullptr;
    HBITMAP stretched = nullptr;
    try {
        SetLastError(0);
        dc = CreateCompatibleDC(nullptr);
        ThrowIfApiFailed(dc == nullptr);

        BITMAP info = {};
        GetObjectA(bitmap, sizeof(info), &info);
        HBITMAP source = bitmap;
        if (info.bmWidth != width || info.bmHeight != height) {
            BITMAP sized = info;
            sized.bmWidth = width;
            sized.bmHeight = height;
            sized.bmWidthBytes = width * 4;
            sized.bmBits = nullptr;
            SetLastError(0);
            stretched = CreateBitmapIndirect(&sized);
            ThrowIfApiFailed(stretched == nullptr);
            SetLastError(0);
            stretchDC = CreateCompatibleDC(dc);
            ThrowIfApiFailed(stretchDC == nullptr);
            if (dc != nullptr && stretchDC != nullptr && stretched != nullptr) {
                HGDIOBJ oldSource = SelectObject(dc, bitmap);
                HGDIOBJ oldTarget = SelectObject(stretchDC, stretched);
                // COLORONCOLOR drops surplus rows and columns instead of combining their bits as
                // the default mode does.
                int oldMode = SetStretchBltMode(stretchDC, COLORONCOLOR);
                StretchBlt(stretchDC, 0, 0, width, height, dc, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
                SetStretchBltMode(stretchDC, oldMode);
                // Both bitmaps are deselected before going on: GetDIBits requires that its bitmap
                // is not selected into a device context, and a selected bitmap cannot be deleted.
                SelectObject(stretchDC, oldTarget);
                SelectObject(dc, oldSource);
                source = stretched;
            }
        }

        BITMAPINFOHEADER header = {};
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = width;
        // In a DIB header a positive height means bottom-up rows and a negative one top-down, so
        // the rows arrive in the order this image already uses.
        header.biHeight = bottomUp ? height : -height;
        header.biPlanes = 1;
        header.biBitCount = 32;
        header.biCompression = BI_RGB;
        // The context can still be null here, since a failure without an error number does not
        // throw; the image then keeps its old pixels.
        if (dc != nullptr && pixels != nullptr) {
            SetLastError(0);
            int lines = GetDIBits(dc, source, 0, UINT(height), pixels, reinterpret_cast<BITMAPINFO*>(&header),
                                  DIB_RGB_COLORS);
            // GetDIBits returns the number of rows it wrote, so fewer than asked counts as a
            // failure.
            ThrowIfApiFailed(lines < height);
        }
    } catch (...) {
        // The same clean-up as on the normal path, so a throw from any step leaves no GDI object
        // behind.
        if (stretched != nullptr)
            DeleteObject(stretched);
        if (stretchDC != nullptr)
            DeleteDC(stretchDC);
        if (dc != nullptr)
            DeleteDC(dc);
        throw;
    }
    if (stretched != nullptr)
        DeleteObject(stretched);
    if (stretchDC != nullptr)
        DeleteDC(stretchDC);
    if (dc != nullptr)
        DeleteDC(dc);
}

// The rectangle is in the coordinates of bounds and is clipped to them. With bounds 10..20 and a
// rectangle 5..15, rows 0 to 4 of memory are filled.
void PixWorld::FillRect(Rect rect, uint32_t value)
{
    if (pixels == nullptr)
        return;
    const int top = std::max(rect.top, bounds.top) - bounds.top;
    const int left = std::max(rect.left, bounds.left) - bounds.left;
    const int bottom = std::min(rect.bottom, bounds.bottom) - bounds.top;
    const int right = std::min(rect.right, bounds.right) - bounds.left;
    if (top >= bottom || left >= right)
        return;
    // Four pixels a store: whole frames are filled every frame.
    const __m128i four = _mm_set1_epi32(int32_t(value));
    const int count = right - left;
    for (int y = top; y < bottom; ++y) {
        uint32_t* p = PixelRow(y) + left;
        int x = 0;
        for (; x + 4 <= count; x += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), four);
        for (; x < count; ++x)
            p[x] = value;
    }
}

// Draws with an integer error term, stepping along the longer axis and including both end points.
// Coordinates count from pixel 0, not from bounds. From (0, 0) to (4, 2) the rows for columns 0 to
// 4 are 0, 1, 1, 2, 2.
void PixWorld::DrawLine(Point from, Point to, uint32_t value)
{
    if (pixels == nullptr)
        return;
    const int width = Width();
    const int height = Height();
    auto plot = [&](int column, int row) {
        // Clipping is done per pixel, so end points may lie outside the image and the visible part
        // keeps its exact slope.
        if (column >= 0 && column < width && row >= 0 && row < height)
            PixelRow(row)[column] = value;
    };
    // 32-bit error term: a 16-bit one overflows once twice the longer distance passes 32767.
    int column = from.h, row = from.v;
    const int dx = std::abs(to.h - from.h);
    const int dy = std::abs(to.v - from.v);
    const int stepH = to.h > from.h ? 1 : -1;
    const int stepV = to.v > from.v ? 1 : -1;
    // Equal distances take the second branch, as does a line of zero length, which plots its
    // single pixel and stops at once.
    if (2 * dy < 2 * dx) {
        int e = 2 * dy - dx;
        for (;;) {
            plot(column, row);
            if (column == to.h)
                break;
            column += stepH;
            if (e >= 0) {
                row += stepV;
                e -= 2 * dx;
            }
            e += 2 * dy;
        }
    } else {
        int e = 2 * dx - dy;
        for (;;) {
            plot(column, row);
            if (row == to.v)
                break;
            row += stepV;
            if (e >= 0) {
                column += stepH;
                e -= 2 * dy;
            }
            e += 2 * dx;
        }
    }
}

// Copies the common top-left area. Going through RowBase on both sides keeps the picture upright
// when the two row orders differ.
void PixWorld::CopyInto(PixWorld& destination) const
{
    if (pixels == nullptr || destination.pixels == nullptr)
        return;
    const int width = std::min(Width(), destination.Width());
    const int height = std::min(Height(), destination.Height());
    // A width below zero would turn into a huge byte count in the size_t conversion.
    if (width <= 0)
        return;
    for (int y = 0; y < height; ++y)
        std::memmove(destination.RowBase(y), RowBase(y), size_t(width) * 4);
}

void PixWorld::CopyFrom(const PixWorld& source)
{
    // Equal pointers mean the image would be copied onto itself.
    if (pixels == source.pixels || pixels == nullptr || source.pixels == nullptr)
        return;
    // Only what the source holds is copied; the caller is meant to pass one at least this large.
    const int width = std::min(Width(), source.Width());
    const int height = std::min(Height(), source.Height());
    if (width <= 0)
        return;
    for (int y = 0; y < height; ++y)
        std::memmove(RowBase(y), source.RowBase(y), size_t(width) * 4);
}

// Packs every second row, from row 0 or row 1, into consecutive rows of the destination.
void PixWorld::CopyField(PixWorld& destination, bool secondField) const
{
    if (pixels == nullptr || destination.pixels == nullptr)
        return;
    const int width = std::min(Width(), destination.Width());
    // Halving rounds down, which keeps 2 * i + 1 inside the image: of 5 rows, rows 0 and 2 or rows
    // 1 and 3 are copied.
    const int rows = std::min(Height() / 2, destination.Height());
    if (width <= 0)
        return;
    for (int i = 0; i < rows; ++i)
        std::memmove(destination.RowBase(i), RowBase(2 * i + (secondField ? 1 : 0)), size_t(width) * 4);
}

void PixWorld::SetAlpha(uint8_t alpha)
{
    if (pixels == nullptr)
        return;
    const int width = Width();
    // Four pixels at a time: the soft painters clear a whole frame's alpha for every polygon.
    const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
    // Alpha is the top byte of the little-endian pixel, the same byte the tail loop reaches as p[4
    // * x + 3].
    const __m128i put = _mm_set1_epi32(int32_t(uint32_t(alpha) << 24));
    for (int y = 0, height = Height(); y < height; ++y) {
        uint8_t* p = RowBase(y);
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            __m128i* q = reinterpret_cast<__m128i*>(p + 4 * x);
            _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(q), keep), put));
        }
        for (; x < width; ++x)
            p[4 * x + 3] = alpha;
    }
}

// Replaces B, G and R and keeps each pixel's alpha; the top byte of the given colour is ignored.
void PixWorld::FillColor(uint32_t colour)
{
    if (pixels == nullptr)
        return;
    const uint32_t rgb = colour & 0x00FFFFFFu;
    const int width = Width();
    for (int y = 0, height = Height(); y < height; ++y) {
        uint32_t* p = PixelRow(y);
        for (int x = 0; x < width; ++x)
            p[x] = (p[x] & 0xFF000000u) | rgb;
    }
}

void PixWorld::InvertAlpha()
{
    if (pixels == nullptr)
        return;
    const int width = Width();
    for (int y = 0, height = Height(); y < height; ++y) {
        uint8_t* p = RowBase(y);
        for (int x = 0; x < width; ++x)
            p[4 * x + 3] = uint8_t(255 - p[4 * x + 3]);
    }
}

// Compares each alpha with that of the first pixel and stops at the first difference. A uniform
// alpha gives false whatever its value, as does an empty image.
bool PixWorld::HasVaryingAlpha() const
{
    if (pixels == nullptr || Width() <= 0 || Height() <= 0)
        return false;
    const uint8_t first = RowBase(0)[3];
    const int width = Width();
    for (int y = 0, height = Height(); y < height; ++y) {
        const uint8_t* p = RowBase(y);
        for (int x = 0; x < width; ++x)
            if (p[4 * x + 3] != first)
                return true;
    }
    return false;
}

// With keep, alpha is only ever cleared: outside the rectangle, or inside it when invert is set,
// and the other pixels retain theirs. Without keep, every alpha becomes 255 or 0. The rectangle
// counts from pixel 0 and leaves out its right and bottom edges.
void PixWorld::MaskAlphaToRect(Rect rect, bool keep, bool invert)
{
    if (pixels == nullptr)
        return;
    const int width = Width();
    for (int y = 0, height = Height(); y < height; ++y) {
        uint8_t* p = RowBase(y);
        const bool rowInside = rect.top <= y && y < rect.bottom;
        for (int x = 0; x < width; ++x) {
            const bool inside = rowInside && rect.left <= x && x < rect.right;
            uint8_t& a = p[4 * x + 3];
            if (keep) {
                if (inside == invert)
                    a = 0;
            } else {
                a = inside != invert ? 255 : 0;
            }
        }
    }
}

// Shows one channel as grey, 1 to 4 for red, green, blue and alpha, and leaves the alpha byte
// itself alone.
void PixWorld::ShowChannel(int16_t channel)
{
    if (pixels == nullptr || channel < 1 || channel > 4)
        return;
    // Byte index of the shown channel in B, G, R, A memory order.
    static const int kSource[5] = {0, 2, 1, 0, 3};
    const int from = kSource[channel];
    const int width = Width();
    for (int y = 0, height = Height(); y < height; ++y) {
        uint8_t* p = RowBase(y);
        for (int x = 0; x < width; ++x, p += 4) {
            // Read before the writes, because the source byte is usually one of the three
            // overwritten.
            const uint8_t v = p[from];
            p[0] = p[1] = p[2] = v;
        }
    }
}

// 1 mirrors left to right, 2 top to bottom, and 3 does both, which is a half turn. An odd middle
// column or row stays in place: a width of 5 swaps columns 0 with 4 and 1 with 3.
void PixWorld::Flip(int16_t how)
{
    if (pixels == nullptr || how < 1 || how > 3)
        return;
    const int width = Width();
    const int height = Height();
    if (how == 1 || how == 3) {
        for (int y = 0; y < height; ++y) {
            uint32_t* p = PixelRow(y);
            for (int j = 0; j < width / 2; ++j)
                std::swap(p[j], p[width - 1 - j]);
        }
    }
    if (how == 2 || how == 3) {
        const size_t bytes = size_t(width) * 4;
        // One spare row is enough to swap rows in pairs. If it cannot be allocated, the rows keep
        // their order.
        uint8_t* buffer = new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1];
        if (buffer == nullptr)
            return;
        for (int i = 0; i < height / 2; ++i) {
            uint8_t* a = RowBase(i);
            uint8_t* b = RowBase(height - 1 - i);
            std::memcpy(buffer, a, bytes);
            std::memcpy(a, b, bytes);
            std::memcpy(b, buffer, bytes);
        }
        delete[] buffer;
    }
}

// Compares whole address spans, from the lowest row to the end of the highest, not single pixels.
// Two field views of one frame therefore count as overlapping although they share no pixel.
bool PixelsOverlap(const PixWorld& a, const PixWorld& b)
{
    if (!a.HasPixels() || !b.HasPixels())
        return false;
    // In a bottom-up image row 0 has the highest address, so the two ends are put in order before
    // the last row's length is added.
    auto extent = [](const PixWorld& w, uintptr_t* lo, uintptr_t* hi) {
        const uintptr_t first = reinterpret_cast<uintptr_t>(w.PixelRow(0));
        const uintptr_t last = reinterpret_cast<uintptr_t>(w.PixelRow(w.Height() - 1));
        *lo = std::min(first, last);
        *hi = std::max(first, last) + uintptr_t(w.Width()) * 4;
    };
    uintptr_t aLo, aHi, bLo, bHi;
    extent(a, &aLo, &aHi);
    extent(b, &bLo, &bHi);
    // The upper ends are exclusive, so blocks that merely touch do not overlap.
    return aLo < bHi && bLo < aHi;
}
