// The host's core interface as plug-ins reach it through GetCOREInterface: its windows, the
// selection, the renderers, command modes, dialogs, the command panel and its folders; the class
// directory behind CreateInstance.
#pragma once
#include "sdk/max/ClassDesc.h"
#include "sdk/max/CommandMode.h"
#include "sdk/max/CustomControls.h"
#include "sdk/max/Objects.h"
#include "sdk/max/Renderer.h"

// Host folders by number.
const int APP_MAXROOT_DIR = 18;

// What the select-by-name dialog asks its caller.
class HitByNameDlgCallback {
public:
    virtual ~HitByNameDlgCallback() {}
    virtual const char* dialogTitle() { return ""; }
    virtual const char* buttonText() { return ""; }
    virtual BOOL singleSelect() { return FALSE; }
    virtual BOOL useFilter() { return FALSE; }
    virtual int filter(INode* node) { return TRUE; }
    virtual BOOL useProc() { return FALSE; }
    virtual void proc(INodeTab& nodes) {}
    virtual BOOL doCustomHilite() { return FALSE; }
    virtual BOOL doHilite(INode* node) { return FALSE; }
    virtual BOOL showHiddenAndFrozen() { return FALSE; }
};

class Interface {
public:
    virtual ~Interface() {}
    virtual HWND GetMAXHWnd() = 0;
    virtual INode* GetRootNode() = 0;
    virtual void DisableSceneRedraw() = 0;
    virtual void EnableSceneRedraw() = 0;
    virtual int GetRendTimeType() = 0;
    virtual TimeValue GetTime() = 0;
    virtual void RedrawViews(TimeValue t) = 0;

    virtual int GetSelNodeCount() = 0;
    virtual INode* GetSelNode(int i) = 0;

    virtual Renderer* GetProductionRenderer() = 0;
    virtual Renderer* GetDraftRenderer() = 0;
    // The host takes the renderer and deletes the one it replaces.
    virtual void AssignNewRenderer(Renderer* renderer) = 0;
    virtual void AssignDraftRenderer(Renderer* renderer) = 0;

    virtual void SetCommandMode(CommandMode* mode) = 0;
    virtual void SetStdCommandMode(int cid) = 0;
    virtual CommandMode* GetCommandMode() = 0;
    // The node under the point of the viewport window, or null.
    virtual INode* PickNode(HWND viewport, IPoint2 point, PickNodeCallback* filter = nullptr) = 0;
    // Marks the node's display out of date; with redrawNow the viewports are redrawn at once.
    virtual void FlagNodeForRedraw(INode* node, BOOL redrawNow) = 0;

    // Nonzero when the user chose nodes.
    virtual BOOL DoHitByNameDialog(HitByNameDlgCallback* callback = nullptr) = 0;
    // TRUE when the user accepted a colour (a COLORREF).
    virtual BOOL NodeColorPicker(HWND owner, DWORD& colour) = 0;

    // A page in the command panel; its window, or null.
    virtual HWND AddRollupPage(HINSTANCE instance, const char* dialogTemplate, DLGPROC proc, const char* title,
                               LPARAM param = 0, DWORD flags = 0) = 0;
    virtual IRollupWindow* GetCommandPanelRollup() = 0;

    virtual int GetPlugInEntryCount() = 0;
    virtual const char* GetPlugInDesc(int i) = 0;
    virtual const char* GetPlugInDir(int i) = 0;
    virtual const char* GetDir(int which) = 0;
};

// Null until the host has installed its interface.
CoreExport Interface* GetCOREInterface();
// A new object of the listed class, or null.
CoreExport void* CreateInstance(SClass_ID superClassID, Class_ID classID);

// Stand-in only: the host installs its interface and lists the classes CreateInstance makes.
CoreExport void SetCOREInterface(Interface* ip);
CoreExport void RegisterClassDesc(ClassDesc* cd);
CoreExport void ClearClassDirectory();
