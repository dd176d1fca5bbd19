// The stand-in 3D program's menu bar before any plug-in adds to it: "&File" and "&Rendering".
#pragma once
#include <windows.h>

namespace standin_max {

inline HMENU MakeMenuBar()
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 1, "E&xit");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    HMENU rendering = CreatePopupMenu();
    AppendMenuA(rendering, MF_STRING, 2, "&Render...");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(rendering), "&Rendering");
    return bar;
}

}  // namespace standin_max
