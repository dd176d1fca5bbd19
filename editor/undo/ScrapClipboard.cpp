#include "editor/undo/ScrapClipboard.h"
#include <cstring>

namespace {

// The clipboard's owner must be a window of this thread: a hidden message-only one for each copy.
// The data stays on the clipboard after the window goes.
class ClipboardOwnerWindow {
public:
    ClipboardOwnerWindow()
    {
        mWindow = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr),
                                  nullptr);
    }
    ~ClipboardOwnerWindow()
    {
        if (mWindow != nullptr)
            DestroyWindow(mWindow);
    }
    ClipboardOwnerWindow(const ClipboardOwnerWindow&) = delete;
    ClipboardOwnerWindow& operator=(const ClipboardOwnerWindow&) = delete;
    HWND Get() const { return mWindow; }

private:
    HWND mWindow = nullptr;
};

}  // namespace

void ScrapFormatName(OSType kind, char (&name)[5])
{
    for (int i = 0; i < 4; ++i)
        name[i] = char((kind >> (8 * i)) & 0xFF);
    name[4] = 0;
}

UINT ScrapClipboardFormat(OSType kind)
{
    if (kind == 'TEXT')
        return CF_TEXT;
    if (kind == 'PICT')
        return CF_DIB;
    char name[5];
    ScrapFormatName(kind, name);
    return RegisterClipboardFormatA(name);
}

OSErr PutScrapOnClipboard(OSType kind, const void* bytes, int32_t size)
{
    if (size < 0 || (bytes == nullptr && size > 0))
        return paramErr;
    const UINT format = ScrapClipboardFormat(kind);
    if (format == 0)
        return kClipboardRefusedErr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(size > 0 ? size : 1));
    if (block == nullptr)
        return memFullErr;
    void* target = GlobalLock(block);
    if (target == nullptr) {
        GlobalFree(block);
        return memFullErr;
    }
    if (size > 0)
        std::memcpy(target, bytes, size_t(size));
    GlobalUnlock(block);

    ClipboardOwnerWindow owner;
    if (owner.Get() == nullptr || !OpenClipboard(owner.Get())) {
        GlobalFree(block);
        return kClipboardBusyErr;
    }
    OSErr result = noErr;
    if (!EmptyClipboard() || SetClipboardData(format, block) == nullptr) {
        GlobalFree(block);  // still ours: the clipboard took nothing
        result = kClipboardRefusedErr;
    }
    CloseClipboard();
    return result;
}
