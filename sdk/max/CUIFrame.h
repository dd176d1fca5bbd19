// The host's customisable interface frames: the menu bar, tool bars and panels, each a window
// with a content type.
#pragma once
#include "sdk/max/MaxExport.h"
#include "sdk/max/MaxTypes.h"

const int CUI_TOOLBAR = 1;
const int CUI_MENU = 2;

class ICUIFrame {
public:
    virtual ~ICUIFrame() {}
    virtual int GetContentType() = 0;
    virtual HWND GetHwnd() = 0;
};

class CUIFrameMgr {
public:
    CoreExport int GetCount();
    CoreExport ICUIFrame* GetICUIFrame(int i);
    // Stand-in only: the host lists its frames.
    CoreExport void AddFrame(HWND window, int contentType);
    CoreExport void RemoveAllFrames();
};

CoreExport CUIFrameMgr* GetCUIFrameMgr();
