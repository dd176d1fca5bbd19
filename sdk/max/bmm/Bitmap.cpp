// The bitmap library: pictures of 8 bits per channel, their G-buffer channels and render
// information, DIBs in and out, and the frame window.
#include "sdk/max/Bitmap.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Holds a picture as packed red, green, blue bytes, top row first, and converts it to and from the
// blue-first, padded rows of Windows DIBs and BMP files. Create makes the picture, FromDib fills
// it, and ToDib, WriteBmp, GetPixel and the window's paint handler read the same bytes. Display
// opens a window that keeps a pointer to the bitmap's Impl; FromDib and RefreshWindow merely
// invalidate it, and the drawing happens when WM_PAINT arrives. DeleteThis ends the object,
// destroying the window before it frees the Impl that the window points to.
struct BitmapStorage::Impl {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // top row first, red green blue
    RenderInfo* renderInfo = nullptr;
};

// The storage member points at storageImpl within the same object, so an Impl must not be copied
// or moved: the copy would still refer to the old one.
struct Bitmap::Impl {
    BitmapStorage storage;
    BitmapStorage::Impl storageImpl;
    bool hasStorage = false;
    float aspect = 1.0f;
    ULONG channels = 0;
    // One buffer for each of the channel bits 0 to 6, left empty until GetChannel first asks for
    // it.
    std::vector<std::vector<unsigned char>> channelBuffers = std::vector<std::vector<unsigned char>>(7);
    int fromDibCount = 0;
    bool refuse = false;
    HWND window = nullptr;
    std::string title;
    int refreshCount = 0;
};

namespace {

const char* const kFrameWindowClass = "StandInFrameWindow";

HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    // Looks up the module by the address of this function, which gives the right handle whether
    // the code sits in a DLL or in the program. The reference count is left alone, so there is
    // nothing to free.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisModule), &module);
    return module;
}

void DescribeDib(BITMAPINFOHEADER& h, int width, int height, int depth)
{
    std::memset(&h, 0, sizeof h);
    h.biSize = sizeof h;
    h.biWidth = width;
    // The sign matters: a positive height means bottom row first, a negative one top row first.
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(depth);
    h.biCompression = BI_RGB;
}

size_t RowBytes(int width, int depth)
{
    // Rounds a row up to a multiple of 4 bytes, as DIB rows require. Five pixels at 24 bits take
    // 15 bytes: 15 + 3 is 18, and clearing the low two bits gives 16.
    return (size_t(width) * size_t(depth / 8) + 3) & ~size_t(3);
}

LRESULT CALLBACK FrameWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that come before WM_NCCREATE has stored the pointer, hence the null tests
    // below.
    Bitmap::Impl* impl = reinterpret_cast<Bitmap::Impl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The creation parameter is the Impl that Display gave to CreateWindowExA. The message
        // then goes on to DefWindowProcA, whose result lets the creation continue.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        break;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Called even when there is no picture to draw, because it validates the window; otherwise
        // WM_PAINT would keep coming.
        HDC dc = BeginPaint(hwnd, &ps);
        if (impl != nullptr && impl->hasStorage && !impl->storageImpl.rgb.empty()) {
            const int w = impl->storageImpl.width, h = impl->storageImpl.height;
            std::vector<unsigned char> bgr(RowBytes(w, 24) * size_t(h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const unsigned char* s = &impl->storageImpl.rgb[(size_t(y) * w + x) * 3];
                    unsigned char* d = &bgr[RowBytes(w, 24) * size_t(y) + size_t(x) * 3];
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                }
            BITMAPINFO info;
            // The negative height declares the rows top first, as they are stored, so the copy
            // above swaps colours but not rows.
            DescribeDib(info.bmiHeader, w, -h, 24);
            SetDIBitsToDevice(dc, 0, 0, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), bgr.data(), &info, DIB_RGB_COLORS);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_NCDESTROY:
        // Forgets the handle when the window goes, for instance when the user closes it. Display
        // can then open a new one, and DeleteThis does not destroy a dead handle.
        if (impl != nullptr && impl->window == hwnd)
            impl->window = nullptr;
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

int BitmapStorage::Width() const
{
    return impl->width;
}

int BitmapStorage::Height() const
{
    return impl->height;
}

RenderInfo* BitmapStorage::GetRenderInfo()
{
    // Made at the first request and freed by DeleteThis. The result is null when memory runs out,
    // and the next call tries again.
    if (impl->renderInfo == nullptr)
        impl->renderInfo = new (std::nothrow) RenderInfo;
    return impl->renderInfo;
}

Bitmap* Bitmap::Create(int width, int height, float aspect, ULONG channels)
{
    Bitmap* b = new (std::nothrow) Bitmap;
    if (b == nullptr)
        return nullptr;
    b->impl = new (std::nothrow) Impl;
    if (b->impl == nullptr) {
        delete b;
        return nullptr;
    }
    b->impl->hasStorage = true;
    b->impl->aspect = aspect;
    b->impl->channels = channels;
    b->impl->storage.impl = &b->impl->storageImpl;
    // Negative sizes become 0, which leaves the pixel buffer empty.
    b->impl->storageImpl.width = width > 0 ? width : 0;
    b->impl->storageImpl.height = height > 0 ? height : 0;
    b->impl->storageImpl.rgb.assign(size_t(b->impl->storageImpl.width) * size_t(b->impl->storageImpl.height) * 3, 0);
    return b;
}

Bitmap* Bitmap::CreateWithoutStorage()
{
    Bitmap* b = new (std::nothrow) Bitmap;
    if (b == nullptr)
        return nullptr;
    b->impl = new (std::nothrow) Impl;
    if (b->impl == nullptr) {
        delete b;
        return nullptr;
    }
    // hasStorage stays false, so the size reads as 0, Storage gives null, and FromDib, ToDib and
    // WriteBmp fail.
    b->impl->storage.impl = &b->impl->storageImpl;
    return b;
}

void Bitmap::DeleteThis()
{
    // DestroyWindow sends WM_NCDESTROY before it returns, and the window procedure then writes to
    // impl, so this must come before the deletes. Windows allows it only on the thread that
    // created the window.
    if (impl->window != nullptr)
        DestroyWindow(impl->window);
    // A raw pointer that Impl has no destructor for, so it must be freed before impl is.
    delete impl->storageImpl.renderInfo;
    delete impl;
    delete this;
}

int Bitmap::Width() const
{
    return impl->hasStorage ? impl->storageImpl.width : 0;
}

int Bitmap::Height() const
{
    return impl->hasStorage ? impl->storageImpl.height : 0;
}

float Bitmap::Aspect() const
{
    return impl->hasStorage ? impl->aspect : 0.0f;
}

BitmapStorage* Bitmap::Storage()
{
    return impl->hasStorage ? &impl->storage : nullptr;
}

ULONG Bitmap::ChannelsPresent() const
{
    return impl->channels;
}

void* Bitmap::GetChannel(ULONG channel, ULONG& type)
{
    type = 0;
    if ((impl->channels & channel) == 0 || !impl->hasStorage)
        return nullptr;
    int index = 0;
    // Finds the index of the single bit asked for: channel 4 gives index 2. A combination such as
    // 3 can pass the mask test above but matches no single bit, ends at 7 and gives null.
    while (index < 7 && (1ul << index) != channel)
        ++index;
    if (index == 7)
        return nullptr;
    // Four bytes per pixel serve every channel type.
    std::vector<unsigned char>& buffer = impl->channelBuffers[size_t(index)];
    // Allocated zeroed on first use and not resized later, so the pointer stays valid until
    // DeleteThis. The extra 4 bytes keep the buffer from being empty for a picture of size 0.
    if (buffer.empty())
        buffer.assign(size_t(Width()) * size_t(Height()) * 4 + 4, 0);
    type = channel;
    return buffer.data();
}

BITMAPINFO* Bitmap::ToDib(int depth)
{
    if (!impl->hasStorage || (depth != 24 && depth != 32))
        return nullptr;
    const int w = Width(), h = Height();
    const size_t row = RowBytes(w, depth);
    // At these depths no colour table stands between header and pixels. A 5 by 2 picture at 24
    // bits needs 40 + 16 * 2 = 72 bytes.
    const size_t bytes = sizeof(BITMAPINFOHEADER) + row * size_t(h);
    // LPTR zeroes the block, so row padding and the fourth byte of 32-bit pixels stay 0. The
    // caller owns the block and releases it with LocalFree.
    BITMAPINFO* dib = static_cast<BITMAPINFO*>(LocalAlloc(LPTR, bytes));
    if (dib == nullptr)
        return nullptr;
    DescribeDib(dib->bmiHeader, w, h, depth);
    dib->bmiHeader.biSizeImage = DWORD(row * size_t(h));
    unsigned char* bits = reinterpret_cast<unsigned char*>(dib) + sizeof(BITMAPINFOHEADER);
    for (int y = 0; y < h; ++y) {
        // The height is positive, so rows run bottom up: the top row, y = 0, lands in the last
        // row, h - 1.
        unsigned char* d = bits + row * size_t(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const unsigned char* s = &impl->storageImpl.rgb[(size_t(y) * w + x) * 3];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d += depth / 8;
        }
    }
    return dib;
}

BOOL Bitmap::FromDib(const BITMAPINFO* dib)
{
    // Counts the refused and failed calls too.
    ++impl->fromDibCount;
    if (impl->refuse || dib == nullptr || !impl->hasStorage)
        return FALSE;
    const BITMAPINFOHEADER& h = dib->bmiHeader;
    const int depth = h.biBitCount;
    const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // The DIB must have exactly the bitmap's size, as nothing is scaled or cropped. The tests come
    // before the first write, so a rejected DIB leaves the picture unchanged.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || (depth != 24 && depth != 32) ||
        h.biWidth != Width() || rows != Height())
        return FALSE;
    // Uses the header's own size, so longer header versions work as well.
    const unsigned char* bits = reinterpret_cast<const unsigned char*>(dib) + h.biSize;
    const size_t row = RowBytes(h.biWidth, depth);
    for (int y = 0; y < rows; ++y) {
        // Flips bottom-up DIBs and takes top-down ones as they are. With 10 rows and a positive
        // height, y = 0 reads row 9.
        const unsigned char* s = bits + row * size_t(h.biHeight > 0 ? rows - 1 - y : y);
        for (int x = 0; x < h.biWidth; ++x) {
            unsigned char* d = &impl->storageImpl.rgb[(size_t(y) * size_t(h.biWidth) + size_t(x)) * 3];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            s += depth / 8;
        }
    }
    if (impl->window != nullptr)
        InvalidateRect(impl->window, nullptr, FALSE);
    return TRUE;
}

int Bitmap::Display(const char* title, int position, BOOL autonomous, BOOL saveButton)
{
    impl->title = title != nullptr ? title : "";
    // An open window is reused: it gets the new title and a repaint, but keeps its place whatever
    // position says.
    if (impl->window != nullptr) {
        SetWindowTextA(impl->window, impl->title.c_str());
        InvalidateRect(impl->window, nullptr, FALSE);
        return 1;
    }
    const HINSTANCE module = ThisModule();
    WNDCLASSA wc;
    // The class is registered once for the module; later calls find it and skip this.
    if (!GetClassInfoA(module, kFrameWindowClass, &wc)) {
        std::memset(&wc, 0, sizeof wc);
        wc.lpfnWndProc = FrameWindowProc;
        wc.hInstance = module;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = kFrameWindowClass;
        if (RegisterClassA(&wc) == 0)
            return 0;
    }
    RECT r = {0, 0, Width(), Height()};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    AdjustWindowRect(&r, style, FALSE);
    // AdjustWindowRect has grown the rectangle by caption and borders, so that the client area
    // matches the picture. Its left and top may now be negative, hence the subtraction.
    const int w = r.right - r.left, h = r.bottom - r.top;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    if (position == BMM_CN) {
        x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    }
    // Messages already arrive during this call, while impl->window is still null; they reach the
    // Impl through the last argument.
    impl->window = CreateWindowExA(0, kFrameWindowClass, impl->title.c_str(), style, x, y, w, h, nullptr, nullptr,
                                   module, impl);
    if (impl->window == nullptr)
        return 0;
    ShowWindow(impl->window, SW_SHOWNOACTIVATE);
    return 1;
}

void Bitmap::RefreshWindow(const RECT* rect)
{
    ++impl->refreshCount;
    // A null rect repaints the whole window. Otherwise it is in picture pixels, since the picture
    // is drawn at the client area's origin.
    if (impl->window != nullptr)
        InvalidateRect(impl->window, rect, FALSE);
}

COLORREF Bitmap::GetPixel(int x, int y) const
{
    // Points outside give 0, which cannot be told from a black pixel.
    if (!impl->hasStorage || x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    const unsigned char* p = &impl->storageImpl.rgb[(size_t(y) * size_t(Width()) + size_t(x)) * 3];
    return RGB(p[0], p[1], p[2]);
}

int Bitmap::FromDibCount() const
{
    return impl->fromDibCount;
}

void Bitmap::SetRefuseDibs(BOOL refuse)
{
    impl->refuse = refuse != FALSE;
}

HWND Bitmap::DisplayWindow() const
{
    return impl->window;
}

const char* Bitmap::DisplayTitle() const
{
    // The pointer holds until the next Display call changes the title or the bitmap is deleted.
    return impl->title.c_str();
}

int Bitmap::RefreshCount() const
{
    return impl->refreshCount;
}

bool Bitmap::WriteBmp(const char* path) const
{
    if (!impl->hasStorage)
        return false;
    const int w = Width(), h = Height();
    const size_t row = RowBytes(w, 24);
    const DWORD imageBytes = DWORD(row * size_t(h));
    BITMAPFILEHEADER file;
    std::memset(&file, 0, sizeof file);
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + imageBytes;
    BITMAPINFOHEADER info;
    DescribeDib(info, w, h, 24);
    info.biSizeImage = imageBytes;
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(&file, sizeof file, 1, f) == 1 && std::fwrite(&info, sizeof info, 1, f) == 1;
    // Zeroed once and reused: the loop writes only the first w * 3 bytes, so the padding stays 0.
    std::vector<unsigned char> line(row, 0);
    // Writes the bottom row first, to match the positive height in the header, and stops at the
    // first failed write.
    for (int y = h - 1; ok && y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* s = &impl->storageImpl.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            line[size_t(x) * 3] = s[2];
            line[size_t(x) * 3 + 1] = s[1];
            line[size_t(x) * 3 + 2] = s[0];
        }
        ok = std::fwrite(line.data(), 1, row, f) == row;
    }
    // Closes the file first, so that it is closed after a failed write too. Buffered data may
    // reach the disk only now, so a failing close also counts as failure.
    return std::fclose(f) == 0 && ok;
}
