// The Scrap Manager on the Win32 clipboard.
#include "port/Scrap.h"
#include "port/ErrorBox.h"
#include <cstring>
#include <vector>

namespace {
const OSType kUnknownType = FourCC('?', '?', '?', '?');
}

// Registering a name that already exists answers the same format number, so repeated calls for a
// type agree with each other and with other programs.
UINT ScrapTypeToFormat(OSType type)
{
    if (type == 'TEXT')
        return CF_TEXT;
    if (type == 'PICT')
        return CF_BITMAP;
    // Every program that shares these formats spells the name from the bytes in memory order.
    char name[5];
    std::memcpy(name, &type, 4);
    name[4] = 0;
    return RegisterClipboardFormatA(name);
}

OSType FormatToScrapType(UINT format)
{
    if (format == CF_TEXT)
        return 'TEXT';
    if (format == CF_BITMAP)
        return 'PICT';
    // CF_TEXT and CF_BITMAP were handled above. The remaining predefined formats have no
    // registered name, so asking for one would fail and show the error box.
    if (format >= 3 && format <= 17)
        return kUnknownType;
    // Zero-filled, so that a name shorter than four characters yields zero bytes in the type.
    char name[256] = {};
    if (GetClipboardFormatNameA(format, name, sizeof(name)) == 0) {
        ShowApiError(int32_t(GetLastError()));
        return kUnknownType;
    }
    OSType type;
    // Undoes the copy in ScrapTypeToFormat: the name "DCBA" gives 'ABCD' again. Characters after
    // the fourth are lost, so a longer name does not map back to its own format.
    std::memcpy(&type, name, 4);
    return type;
}

namespace {

// Opens the clipboard for one call and always closes it again.
class ClipboardSession {
public:
    // Remembers whether the open succeeded, because the destructor may close only a clipboard this
    // session opened. The destructor also covers every early return in the calls below.
    ClipboardSession() : mOpen(OpenClipboard(nullptr) != FALSE) {}
    ~ClipboardSession()
    {
        if (mOpen)
            CloseClipboard();
    }
    bool IsOpen() const { return mOpen; }

private:
    bool mOpen;
};

// The clipboard holds a bitmap handle under CF_BITMAP, not a memory block: its bytes are
// rendered as a packed 32-bit DIB. Empty when the bitmap cannot be read.
std::vector<uint8_t> PackedDibFromBitmap(HBITMAP bitmap)
{
    std::vector<uint8_t> bytes;
    BITMAP info = {};
    if (GetObjectA(bitmap, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0)
        return bytes;
    // Computed in 64 bits, since 40000 by 40000 pixels already need 6,400,000,000 bytes. The limit
    // below keeps header and pixels together within the int32_t size that GetScrap answers. Rows
    // of 32-bit pixels need no padding.
    const int64_t imageSize = int64_t(info.bmWidth) * info.bmHeight * 4;
    if (imageSize > 0x7FFFFFFF - int64_t(sizeof(BITMAPINFOHEADER)))
        return bytes;
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = info.bmWidth;
    // A positive height asks GetDIBits for bottom-up rows.
    header.biHeight = info.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(imageSize);
    // Running out of memory is answered like an unreadable bitmap, with an empty vector, which
    // GetScrap turns into noTypeErr.
    try {
        bytes.resize(sizeof(header) + size_t(imageSize));
    } catch (...) {
        return std::vector<uint8_t>();
    }
    std::memcpy(bytes.data(), &header, sizeof(header));
    HDC screen = GetDC(nullptr);
    // GetDIBits may write a colour table after the header; give it a full BITMAPINFO to use.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } request = {};
    request.header = header;
    const int rows = GetDIBits(screen, bitmap, 0, UINT(info.bmHeight), bytes.data() + sizeof(header),
                               reinterpret_cast<BITMAPINFO*>(&request), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // A partial read would leave zeroed rows in the image, so it counts as a failure.
    if (rows != info.bmHeight)
        bytes.clear();
    return bytes;
}

// Makes a bitmap from a packed DIB held in length bytes; null when the bytes are not a DIB
// whose header, colour table and rows all lie inside them.
HBITMAP BitmapFromPackedDib(const uint8_t* bytes, int32_t length)
{
    if (bytes == nullptr || length < int32_t(sizeof(BITMAPINFOHEADER)))
        return nullptr;
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes, sizeof(header));
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > DWORD(length) || header.biPlanes != 1 ||
        header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN)
        return nullptr;
    const int bits = header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return nullptr;
    int64_t tableBytes = 0;
    if (header.biCompression == BI_BITFIELDS) {
        if (bits != 16 && bits != 32)
            return nullptr;
        // Only the plain 40-byte header is followed by three separate 4-byte colour masks. Longer
        // headers contain the masks, so biSize already covers them.
        if (header.biSize == sizeof(BITMAPINFOHEADER))
            tableBytes = 12;
    } else if (header.biCompression != BI_RGB) {
        return nullptr;
    }
    if (bits <= 8) {
        // Zero colours used means a full table: 8 bits give 256 entries, or 1024 bytes.
        const DWORD colors = header.biClrUsed != 0 ? header.biClrUsed : (1u << bits);
        if (colors > (1u << bits))
            return nullptr;
        tableBytes += int64_t(colors) * 4;
    } else {
        // Deeper images may still carry an optional colour table, and the pixels start after it.
        tableBytes += int64_t(header.biClrUsed) * 4;
    }
    const int64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : int64_t(header.biHeight);
    // Each row is padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, or 15 bytes,
    // and take 16.
    const int64_t rowBytes = ((int64_t(bits) * header.biWidth + 31) / 32) * 4;
    const int64_t pixelStart = int64_t(header.biSize) + tableBytes;
    if (pixelStart + rowBytes * height > length)
        return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, &header, CBM_INIT, bytes + pixelStart,
                                    reinterpret_cast<const BITMAPINFO*>(bytes), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

} // namespace

int32_t GetScrap(Handle destination, OSType type, int32_t* offset)
{
    ClipboardSession clipboard;
    if (!clipboard.IsOpen())
        return noScrapErr;
    // The clipboard keeps ownership of this handle: it is not freed here, and its contents must be
    // copied before the session closes the clipboard.
    HANDLE data = GetClipboardData(ScrapTypeToFormat(type));
    if (data == nullptr)
        return noTypeErr;

    // Declared outside the branch because bytes points into it until the final copy.
    std::vector<uint8_t> rendered;
    const void* bytes = nullptr;
    int32_t size = 0;
    HGLOBAL block = nullptr;
    // A bitmap handle has no block size to ask for, so even a call that only wants the size
    // renders the whole image.
    if (type == 'PICT') {
        rendered = PackedDibFromBitmap(static_cast<HBITMAP>(data));
        if (rendered.empty())
            return noTypeErr;
        bytes = rendered.data();
        size = int32_t(rendered.size());
    } else {
        block = static_cast<HGLOBAL>(data);
        // The size of the allocated block, which can be larger than the length given when the data
        // was put there.
        const SIZE_T blockSize = GlobalSize(block);
        if (blockSize > 0x7FFFFFFF)
            return noScrapErr;
        size = int32_t(blockSize);
    }
    // A call for the size ends here and leaves *offset untouched.
    if (destination == nullptr)
        return size;

    SetMemHandleSize(destination, size);
    if (MemError() != noErr)
        return memFullErr;  // the handle keeps what it held
    if (block != nullptr && size > 0) {
        bytes = GlobalLock(block);
        if (bytes == nullptr)
            return noScrapErr;
        std::memcpy(destination->data, bytes, size_t(size));
        GlobalUnlock(block);
    } else if (size > 0) {
        std::memcpy(destination->data, bytes, size_t(size));
    }
    if (offset != nullptr)
        *offset = 0;
    return size;
}

OSErr PutScrap(int32_t length, OSType type, const void* source)
{
    ClipboardSession clipboard;
    if (!clipboard.IsOpen())
        return noScrapErr;
    if (type == 'PICT') {
        // A global block under CF_BITMAP would be taken for a bitmap handle by every reader.
        HBITMAP bitmap = BitmapFromPackedDib(static_cast<const uint8_t*>(source), length);
        if (bitmap == nullptr)
            return paramErr;
        // On success the system owns the bitmap and it must not be deleted here. After a refusal
        // it is still ours. The block further down follows the same rule.
        if (SetClipboardData(CF_BITMAP, bitmap) == nullptr) {
            DeleteObject(bitmap);
            return noScrapErr;
        }
        return noErr;
    }
    if (length < 0)
        return paramErr;
    // The clipboard requires movable memory. A movable block of zero bytes has nothing to lock,
    // which is why the copy is skipped for an empty length.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, SIZE_T(length));
    if (block == nullptr)
        return memFullErr;
    if (length > 0) {
        void* bytes = GlobalLock(block);
        if (bytes == nullptr) {
            GlobalFree(block);
            return memFullErr;
        }
        std::memcpy(bytes, source, size_t(length));
        GlobalUnlock(block);
    }
    if (SetClipboardData(ScrapTypeToFormat(type), block) == nullptr) {
        GlobalFree(block);
        return noScrapErr;
    }
    return noErr;
}

OSErr ZeroScrap()
{
    ClipboardSession clipboard;
    // The order matters: EmptyClipboard works only on a clipboard that this thread has opened.
    if (!clipboard.IsOpen() || !EmptyClipboard())
        return noScrapErr;
    return noErr;
}
