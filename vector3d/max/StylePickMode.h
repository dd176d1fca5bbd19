// Applying the line widths and colours the rollup shows to other nodes: picked in a viewport
// ("In scene") or chosen from the host's select-by-name list ("By name...").
#pragma once
#include "sdk/max/CommandMode.h"
#include "sdk/max/Interface.h"

class StylePickMouseProc : public MouseCallBack {
public:
    int proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) override;
};

class StylePickMode : public CommandMode {
public:
    int Class() override { return PICK_COMMAND; }
    int SuperID() override { return 0; }
    int ID() override { return 0x11834; }
    MouseCallBack* MouseProc(int* numPoints) override
    {
        *numPoints = 1;
        return &mouseProc;
    }
    ChangeForegroundCallback* ChangeFGProc() override { return nullptr; }
    BOOL ChangeFG(CommandMode* oldMode) override { return FALSE; }
    void EnterMode() override;
    void ExitMode() override;

    StylePickMouseProc mouseProc;
};

class ApplyByNameCallback : public HitByNameDlgCallback {
public:
    const char* dialogTitle() override { return "Apply to objects by name"; }
    const char* buttonText() override { return "Apply"; }
    BOOL singleSelect() override { return FALSE; }
    BOOL useFilter() override { return TRUE; }
    int filter(INode* node) override;
    BOOL useProc() override { return TRUE; }
    void proc(INodeTab& nodes) override;
    BOOL doCustomHilite() override { return TRUE; }
    BOOL doHilite(INode* node) override { return FALSE; }
    BOOL showHiddenAndFrozen() override { return FALSE; }
};

// Hands the host a new pick mode; the one made before is deleted once the host no longer holds it.
void StartStylePickMode(Interface* ip);

// The cursors of picking: the one before picking started, apply and refuse.
HCURSOR PickSavedCursor();
HCURSOR PickApplyCursor();
HCURSOR PickRefuseCursor();
