/*
 * Copies the widths and colours shown in the rollup to nodes picked in a viewport or chosen from a
 * list. StartStylePickMode gives the host a StylePickMode, whose mouse procedure handles clicks
 * and cursors; ApplyByNameCallback does the same writing for a whole table of nodes. Both paths
 * open a StyleHoldStep, put a StyleRestore in the hold and only then write, so that each
 * application is one undo step.
 */
#include "vector3d/max/StylePickMode.h"

#include "sdk/max/Hold.h"
#include "sdk/max/MaxDebug.h"
#include "vector3d/max/StrokonIds.h"
#include "vector3d/max/StrokonModule.h"
#include "vector3d/max/StyleRestore.h"
#include "vector3d/max/StyleRollup.h"

#include <new>

namespace {

HCURSOR gSavedCursor = nullptr;
HCURSOR gApplyCursor = nullptr;
HCURSOR gRefuseCursor = nullptr;
// The mode handed over last; it stays allocated after picking ends, until a later start replaces
// it.
StylePickMode* gLastMode = nullptr;

// The rollup can be closed while the mode is still active, so the button is touched only while its
// controls live.
void CheckApplicator(BOOL on)
{
    StyleRollupState& state = RollupState();
    if (state.controlsLive && state.pcbApplicator != nullptr)
        state.pcbApplicator->SetCheck(on);
}

}  // namespace

HCURSOR PickSavedCursor()
{
    return gSavedCursor;
}

HCURSOR PickApplyCursor()
{
    return gApplyCursor;
}

HCURSOR PickRefuseCursor()
{
    return gRefuseCursor;
}

void StylePickMode::EnterMode()
{
    DebugPrint("*** Started command mode, checking 'apply to scene' button.\n");
    CheckApplicator(TRUE);
}

void StylePickMode::ExitMode()
{
    DebugPrint("*** Exiting command mode, unchecking 'apply to scene' button.\n");
    CheckApplicator(FALSE);
}

int StylePickMouseProc::proc(HWND hwnd, int msg, int point, int flags, IPoint2 m)
{
    try {
        Interface* ip = GetCOREInterface();
        if (ip == nullptr || msg > MOUSE_PROPCLICK)
            return 1;
        switch (msg) {
        case MOUSE_POINT:
        case MOUSE_DBLCLICK: {
            DebugPrint("*** MOUSE_POINT or MOUSE_DBLCLICK.\n");
            INode* node = ip->PickNode(hwnd, m, nullptr);
            if (node == nullptr)
                return 1;
            // The hold must be open before the record goes in, and the record must read the old
            // style before the first write. If anything throws, the step's destructor cancels the
            // hold.
            StyleHoldStep step;
            theHold.Put(new StyleRestore(node));
            // Index 0 is the highlight, 1 the outline. A blank width list or a mixed swatch writes
            // nothing, so the node keeps that value.
            SetStyleLineWidthFromCombo(node, 0);
            SetStyleLineWidthFromCombo(node, 1);
            SetStyleColourFromSwatch(node, 0);
            SetStyleColourFromSwatch(node, 1);
            ip->FlagNodeForRedraw(node, FALSE);
            step.Accept("Change Strokon3D properties");
            ip->RedrawViews(ip->GetTime());
            return 1;
        }
        case MOUSE_INIT:
            DebugPrint("*** MOUSE_INIT.\n");
            // Taken before the first free move replaces the cursor, so that MOUSE_UNINIT can put
            // it back.
            gSavedCursor = GetCursor();
            gApplyCursor = LoadCursorA(StrokonInstance(), MAKEINTRESOURCEA(IDC_APPLY_CURSOR));
            gRefuseCursor = LoadCursorA(StrokonInstance(), MAKEINTRESOURCEA(IDC_REFUSE_CURSOR));
            return 1;
        case MOUSE_UNINIT:
            DebugPrint("*** MOUSE_UNINIT: Returning cursor to old cursor.\n");
            SetCursor(gSavedCursor);
            // Both cursors are the module's shared resources: let go of them, never destroy them.
            gApplyCursor = nullptr;
            gRefuseCursor = nullptr;
            return 1;
        case MOUSE_FREEMOVE: {
            INode* node = ip->PickNode(hwnd, m, nullptr);
            SetCursor(node != nullptr && node->IsFrozen() == 0 ? gApplyCursor : gRefuseCursor);
            return 1;
        }
        case MOUSE_ABORT:
            DebugPrint("*** MOUSE_ABORT.\n");
            // An abort leaves the mode as a right-click does.
            [[fallthrough]];
        case MOUSE_PROPCLICK:
            DebugPrint("*** MOUSE_PROPCLICK: Exiting.\n");
            // Going back to object selection makes the host leave this mode, and ExitMode then
            // unchecks the button.
            ip->SetStdCommandMode(CID_OBJSELECT);
            return 0;
        }
        return 1;
    } catch (...) {
        return 1;
    }
}

int ApplyByNameCallback::filter(INode* node)
{
    return node != nullptr && node->IsFrozen() <= 0;
}

void ApplyByNameCallback::proc(INodeTab& nodes)
{
    try {
        Interface* ip = GetCOREInterface();
        StyleHoldStep step;
        // One record covers the whole table, so a single undo puts all the chosen nodes back.
        theHold.Put(new StyleRestore(nodes));
        for (int i = 0; i < nodes.Count(); ++i) {
            INode* node = nodes[i];
            SetStyleLineWidthFromCombo(node, 0);
            SetStyleColourFromSwatch(node, 0);
            SetStyleLineWidthFromCombo(node, 1);
            SetStyleColourFromSwatch(node, 1);
            if (ip != nullptr)
                ip->FlagNodeForRedraw(node, FALSE);
        }
        step.Accept("Change Strokon3D properties");
        if (ip != nullptr)
            ip->RedrawViews(ip->GetTime());
    } catch (...) {
        // Nothing may unwind into the host's dialog.
    }
}

void StartStylePickMode(Interface* ip)
{
    StylePickMode* mode = new (std::nothrow) StylePickMode;
    if (mode == nullptr || ip == nullptr) {
        delete mode;
        return;
    }
    StylePickMode* previous = gLastMode;
    ip->SetCommandMode(mode);
    gLastMode = mode;
    // The old mode is deleted only once the host reports another as current; otherwise the host
    // would be left with a dangling pointer.
    if (previous != nullptr && ip->GetCommandMode() != previous)
        delete previous;
}
