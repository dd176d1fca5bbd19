// The host's interface frames, as the host lists them.
#include "sdk/max/CUIFrame.h"

#include <vector>

namespace {

// Holds a file-wide list of heap-allocated frame objects, each pairing a window handle with a
// content type, which the manager adds to, hands out by index and deletes. Pointers handed out die
// with RemoveAllFrames, while the windows themselves are left alone.
class Frame : public ICUIFrame {
public:
    Frame(HWND w, int type) : window(w), contentType(type) {}
    int GetContentType() override { return contentType; }
    HWND GetHwnd() override { return window; }

private:
    HWND window;
    int contentType;
};

std::vector<Frame*> gFrames;
CUIFrameMgr gManager;

}  // namespace

CUIFrameMgr* GetCUIFrameMgr()
{
    return &gManager;
}

int CUIFrameMgr::GetCount()
{
    return int(gFrames.size());
}

ICUIFrame* CUIFrameMgr::GetICUIFrame(int i)
{
    return i >= 0 && i < int(gFrames.size()) ? gFrames[size_t(i)] : nullptr;
}

void CUIFrameMgr::AddFrame(HWND window, int contentType)
{
    gFrames.push_back(new Frame(window, contentType));
}

void CUIFrameMgr::RemoveAllFrames()
{
    for (Frame* f : gFrames)
        delete f;
    gFrames.clear();
}
