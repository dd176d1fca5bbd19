// What the plug-in's windows need of the 3D program in a test: its core interface with a main
// window, a selection and plug-in folders, pages added as plain dialogs, and the plug-in file's
// resources (the classes under test are linked in, so they find the resources through the module
// handle the entry routine records).
#pragma once
#include "sdk/max/CustomControls.h"
#include "sdk/max/Interface.h"
#include "sdk/max/Renderer.h"
#include "vector3d/max/StrokonModule.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace strokon_test {

class TestInterface : public Interface {
public:
    HWND GetMAXHWnd() override { return mainWindow; }
    INode* GetRootNode() override { return nullptr; }
    void DisableSceneRedraw() override { ++redrawOff; }
    void EnableSceneRedraw() override { --redrawOff; }
    int GetRendTimeType() override { return rendTimeType; }
    TimeValue GetTime() override { return 0; }
    void RedrawViews(TimeValue) override { ++redraws; }
    int GetSelNodeCount() override { return int(selection.size()); }
    INode* GetSelNode(int i) override { return selection[size_t(i)]; }
    Renderer* GetProductionRenderer() override { return production; }
    Renderer* GetDraftRenderer() override { return draft; }
    void AssignNewRenderer(Renderer* r) override { Replace(production, r); }
    void AssignDraftRenderer(Renderer* r) override { Replace(draft, r); }
    void SetCommandMode(CommandMode* mode) override { commandMode = mode; }
    void SetStdCommandMode(int id) override
    {
        commandMode = nullptr;
        stdCommandMode = id;
    }
    CommandMode* GetCommandMode() override { return commandMode; }
    INode* PickNode(HWND, IPoint2, PickNodeCallback*) override { return picked; }
    void FlagNodeForRedraw(INode* node, BOOL) override { flagged.push_back(node); }
    BOOL DoHitByNameDialog(HitByNameDlgCallback*) override { return FALSE; }
    BOOL NodeColorPicker(HWND, DWORD&) override { return FALSE; }
    HWND AddRollupPage(HINSTANCE instance, const char* dialogTemplate, DLGPROC proc, const char* title,
                       LPARAM param, DWORD) override
    {
        pageTitles.push_back(title != nullptr ? title : "");
        HWND page = CreateDialogParamA(instance, dialogTemplate, mainWindow, proc, param);
        if (page != nullptr)
            pages.push_back(page);
        return page;
    }
    IRollupWindow* GetCommandPanelRollup() override { return nullptr; }
    int GetPlugInEntryCount() override { return int(pluginEntries.size()); }
    const char* GetPlugInDesc(int i) override { return pluginEntries[size_t(i)].first.c_str(); }
    const char* GetPlugInDir(int i) override { return pluginEntries[size_t(i)].second.c_str(); }
    const char* GetDir(int) override { return rootDir.c_str(); }

    ~TestInterface() override
    {
        DestroyPages();
        Replace(production, nullptr);
        Replace(draft, nullptr);
    }
    // While the interface is still installed: the pages free their controls as they go.
    void DestroyPages()
    {
        for (HWND page : pages)
            if (IsWindow(page))
                DestroyWindow(page);
        pages.clear();
    }

    HWND mainWindow = nullptr;
    // How many times the scene redraw is off; 0 is on.
    int redrawOff = 0;
    int rendTimeType = REND_TIMESINGLE;
    std::vector<INode*> selection;
    INode* picked = nullptr;
    std::vector<INode*> flagged;
    int redraws = 0;
    Renderer* production = nullptr;
    Renderer* draft = nullptr;
    CommandMode* commandMode = nullptr;
    int stdCommandMode = -1;
    std::vector<std::string> pageTitles;
    std::vector<HWND> pages;
    std::vector<std::pair<std::string, std::string>> pluginEntries;
    std::string rootDir;

private:
    static void Replace(Renderer*& slot, Renderer* r)
    {
        if (slot != nullptr && slot != r)
            slot->DeleteThis();
        slot = r;
    }
};

// The plug-in file loaded for its resources and recorded as the module, the controls its
// dialogs name registered, and a core interface installed; all undone at the end of the test.
class StrokonUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = LoadLibraryA(STROKON_DLR_PATH);
        ASSERT_NE(module, nullptr) << GetLastError();
        StrokonDllEntry(module, DLL_PROCESS_ATTACH);
        InitCustomControls(module);
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_ANIMATE_CLASS};
        InitCommonControlsEx(&controls);
        SetCOREInterface(&host);
    }

    void TearDown() override
    {
        host.DestroyPages();
        SetCOREInterface(nullptr);
        if (module != nullptr) {
            StrokonDllEntry(module, DLL_PROCESS_DETACH);
            // Back to the program's own resources, so that no later test meets a freed module.
            StrokonDllEntry(nullptr, DLL_THREAD_ATTACH);
            FreeLibrary(module);
        }
    }

    // Hands the thread's posted and sent messages to their windows until none is left.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    HMODULE module = nullptr;
    TestInterface host;
};

}  // namespace strokon_test
