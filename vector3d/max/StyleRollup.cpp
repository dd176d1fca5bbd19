/*
 * Runs the rollup page that shows and edits the line styles of the selected nodes.
 * S3DRollupDlgProc turns control messages into style writes, each wrapped in a hold step with a
 * StyleRestore, while RefreshRollupFromSelection brings the controls into line with the selection.
 * Both work on gState, whose control pointers are valid only between InitControls and
 * FreeControls. A signature of the selection in gState lets a refresh skip nodes already shown, so
 * code that changes styles from elsewhere has to call ForceRollupRefresh.
 */
#include "vector3d/max/StyleRollup.h"

#include "sdk/max/Hold.h"
#include "sdk/max/MaxDebug.h"
#include "vector3d/max/NodeStyle.h"
#include "vector3d/max/StrokonIds.h"
#include "vector3d/max/StrokonModule.h"
#include "vector3d/max/StylePickMode.h"
#include "vector3d/max/StyleRestore.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace {

StyleRollupState gState;

// Hidden in the compact layout. The controls of kApplyBlock lie below them and move up to close
// the gap.
const int kAdvancedControls[] = {IDC_HIGHLIGHT_WIDTH,     IDC_HIGHLIGHT_SWATCH, IDC_USE_OUTLINE_STYLE,
                                 IDC_HIGHLIGHT_GROUP,     IDC_BREAK_ANGLE_LABEL, IDC_BREAK_ANGLE_EDIT,
                                 IDC_BREAK_ANGLE_SPINNER, IDC_MESH_GROUP,        IDC_RENDER_BACK_FACES};
const int kApplyBlock[] = {IDC_APPLY_GROUP, IDC_APPLY_IN_SCENE, IDC_APPLY_BY_NAME};

// Gives the interface only while the host also has a main window, so the dialog procedure ignores
// messages outside that time.
Interface* LiveInterface()
{
    Interface* ip = GetCOREInterface();
    return ip != nullptr && ip->GetMAXHWnd() != nullptr ? ip : nullptr;
}

// Result is in the dialog's client coordinates, so the tops of two controls can be subtracted and
// the page's position on screen does not matter.
int TopOf(HWND dialog, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT p = {r.left, r.top};
    ScreenToClient(dialog, &p);
    return p.y;
}

// Gives an empty list for a null interface and leaves out null nodes, so callers can loop without
// further tests.
std::vector<INode*> SelectedNodes(Interface* ip)
{
    std::vector<INode*> nodes;
    const int n = ip != nullptr ? ip->GetSelNodeCount() : 0;
    for (int i = 0; i < n; ++i) {
        INode* node = ip->GetSelNode(i);
        if (node != nullptr)
            nodes.push_back(node);
    }
    return nodes;
}

// Throughout this code outline is 1 for the outline style and 0 for the highlight style.
HWND Swatch(int outline)
{
    return GetDlgItem(gState.hwndS3DRollup, outline ? IDC_OUTLINE_SWATCH : IDC_HIGHLIGHT_SWATCH);
}

HWND WidthList(int outline)
{
    return GetDlgItem(gState.hwndS3DRollup, outline ? IDC_OUTLINE_WIDTH : IDC_HIGHLIGHT_WIDTH);
}

void ShowNodeSwatchColour(INode* node, int outline)
{
    SetSwatchColour(GetStyleColour(node, outline), outline);
}

void ShowNodeComboWidth(INode* node, int outline)
{
    SelectComboWidth(GetStyleLineWidth(node, outline), outline);
}

// A three-state box: clicked, it goes to checked unless it was checked.
int ToggleCheck(HWND dialog, int id)
{
    const int on = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 0 : 1;
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
    return on;
}

// Writes the angle to the selection as one undo step, but only if at least one node has another
// value. An unchanged angle or an empty selection therefore leaves no empty entry in the undo
// list.
void ChangeBreakAngle(int value)
{
    Interface* ip = GetCOREInterface();
    const std::vector<INode*> nodes = SelectedNodes(ip);
    bool differs = false;
    for (INode* node : nodes)
        if (GetStyleBreakAngle(node) != value)
            differs = true;
    if (!differs)
        return;
    StyleHoldStep step;
    // The record must be made before the loop below, since its constructor reads the angles to be
    // restored.
    theHold.Put(new StyleRestore(ip));
    for (INode* node : nodes)
        SetStyleBreakAngle(node, value);
    step.Accept("Change Strokon3D breaking angle");
}

void DrawSwatch(const DRAWITEMSTRUCT& item)
{
    // A paint message can arrive when the colour setter has already been freed.
    if (gState.pColSetter == nullptr)
        return;
    const bool outline = item.CtlID == IDC_OUTLINE_SWATCH;
    // A disabled swatch takes the dialog's face colour and so blends into the page.
    HBRUSH brush = (item.itemState & ODS_DISABLED)
                       ? gState.pColSetter->faceBrush
                       : (outline ? gState.pColSetter->outlineBrush : gState.pColSetter->highlightBrush);
    FillRect(item.hDC, &item.rcItem, brush);
}

// Blends two colours channel by channel, f being the share of a. With black as a, white as b and f
// at 0.25, each channel becomes 255 * 0.75 = 191.25, cut to 191.
COLORREF Mix(COLORREF a, COLORREF b, float f)
{
    const auto channel = [f](int x, int y) { return int(float(x) * f + float(y) * (1.0f - f)); };
    return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
               channel(GetBValue(a), GetBValue(b)));
}

// Draws one entry of a width list as a sample line with its label on top. Codes count twentieths
// of a pixel: 45 gives whole 2 and frac 5, so a pen two pixels wide, a fainter line above it at a
// quarter strength, and the label "2.25 px". The hairline is drawn as the faint line alone, with
// frac 1.
void DrawWidthItem(const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const COLORREF background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT
                                               : ((item.itemState & ODS_DISABLED) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    HBRUSH fill = CreateSolidBrush(background);
    FillRect(dc, &item.rcItem, fill);
    const int32_t code = int32_t(item.itemData);
    // An empty selection field arrives with item id -1; like the mixed code it gets only the
    // background.
    if (int(item.itemID) >= 0 && code != kWidthMixed) {
        const RECT& r = item.rcItem;
        const int mid = (r.top + r.bottom) / 2;
        const int whole = code == kWidthHairline ? 0 : code / 20;
        const int frac = code == kWidthHairline ? 1 : code % 20;
        if (whole != 0) {
            HPEN pen = CreatePen(PS_SOLID, whole, text);
            HGDIOBJ old = SelectObject(dc, pen);
            MoveToEx(dc, r.left, mid, nullptr);
            LineTo(dc, r.right, mid);
            // The pen must be out of the device context before it can be deleted.
            SelectObject(dc, old);
            DeleteObject(pen);
        }
        if (frac != 0) {
            HPEN pen = CreatePen(PS_SOLID, 1, Mix(text, background, float(frac) * 0.05f));
            HGDIOBJ old = SelectObject(dc, pen);
            // Places the faint line just above the solid one: for whole 2 that is mid - 2, for
            // whole 0 it is mid - 1.
            const int y = mid - whole / 2 - 1;
            MoveToEx(dc, r.left, y, nullptr);
            LineTo(dc, r.right, y);
            SelectObject(dc, old);
            DeleteObject(pen);
        }
        // Blanks four pixels at either end, so the sample line does not touch the border of the
        // entry.
        const RECT leftStrip = {r.left, r.top, r.left + 4, r.bottom};
        const RECT rightStrip = {r.right - 4, r.top, r.right + 1, r.bottom};
        FillRect(dc, &leftStrip, fill);
        FillRect(dc, &rightStrip, fill);
        char label[32];
        if (code == kWidthHairline)
            std::snprintf(label, sizeof label, " Hairline ");
        else if (code == kWidthNone)
            std::snprintf(label, sizeof label, " None ");
        else
            std::snprintf(label, sizeof label, " %2.2f px ", double(code) * 0.05);
        HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        LOGFONTA lf;
        // A negative height is the character height without internal leading; -11 stands in when
        // the font cannot be queried.
        const int fontHeight = GetObjectA(font, sizeof lf, &lf) != 0 ? lf.lfHeight : -11;
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetTextAlign(dc, TA_BASELINE | TA_LEFT);
        // Opaque text paints its own background and so cuts a gap for the label into the sample
        // line.
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, background);
        SetTextColor(dc, text);
        // The text is aligned on its baseline, so half the font height moves it down to look
        // centred: for -11 the division gives -5, and the baseline lies at mid + 4.
        TextOutA(dc, 10, mid - (fontHeight / 2) - 1, label, int(std::strlen(label)));
        SelectObject(dc, oldFont);
    }
    DeleteObject(fill);
    // The focus rectangle comes last, or the fill and the lines would cover it.
    if (item.itemState & ODS_FOCUS) {
        RECT focus = item.rcItem;
        focus.bottom -= 1;
        DrawFocusRect(dc, &focus);
    }
}

// Runs write on each selected node inside one hold step. The record is made before the loop so
// that it holds the old styles; if write throws, the step's destructor cancels the hold and
// nothing is left half applied.
void ApplyToSelection(const char* undoName, const std::function<void(INode*)>& write)
{
    Interface* ip = GetCOREInterface();
    const std::vector<INode*> nodes = SelectedNodes(ip);
    StyleHoldStep step;
    theHold.Put(new StyleRestore(ip));
    for (INode* node : nodes)
        write(node);
    step.Accept(undoName);
}

void PickColour(int outline)
{
    Interface* ip = GetCOREInterface();
    const std::vector<INode*> nodes = SelectedNodes(ip);
    // A null interface also yields an empty list, so ip can be used without a test from here on.
    if (nodes.empty() || gState.pColSetter == nullptr)
        return;
    DWORD colour = outline ? gState.pColSetter->outlineColour : gState.pColSetter->highlightColour;
    // The picker changes colour in place. Cancelling it returns before the hold is opened, so no
    // undo step appears.
    if (!ip->NodeColorPicker(ip->GetMAXHWnd(), colour))
        return;
    StyleHoldStep step;
    theHold.Put(new StyleRestore(ip));
    bool all = true;
    for (INode* node : nodes)
        all = SetStyleColour(node, colour, outline) == 1 && all;
    // The swatch has to be set here, because the selection and its signature are unchanged and the
    // next refresh would skip it. It shows the new colour only when each node took it.
    if (all)
        SetSwatchColour(colour, outline);
    step.Accept(outline ? "Change Strokon3D outline color" : "Change Strokon3D highlight color");
}

// Takes hold of the page's controls, fills both width lists and leaves everything disabled until a
// refresh finds a selection. References gained here are given back by FreeControls.
void InitControls(HWND dialog)
{
    // A second initialisation first releases the old set, whose brushes and control references
    // would otherwise be lost.
    if (gState.controlsLive) {
        DebugPrint("*** S3DRollup WM_INITDIALOG called while controls already live!\n");
        DebugPrint("*** Freeing controls before proceeding.\n");
        FreeControls();
    } else {
        DebugPrint("*** S3DRollup WM_INITDIALOG executing, initializing the controls.\n");
    }
    DebugPrint("*** Initializing pColSetter.\n");
    // Stored after the FreeControls call above, which clears the handle, and before WidthList and
    // the enabling functions, which read it.
    gState.hwndS3DRollup = dialog;
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    // The first brush belongs to the system. The other two are separate objects, because
    // SetSwatchColour deletes and replaces each on its own.
    gState.pColSetter = new ColSetter{GetSysColorBrush(COLOR_3DFACE), CreateSolidBrush(face), CreateSolidBrush(face),
                                      0, 0, face, face};
    gState.pcbApplicator = GetICustButton(GetDlgItem(dialog, IDC_APPLY_IN_SCENE));
    if (gState.pcbApplicator != nullptr) {
        DebugPrint("*** Setting properties of applicator button.\n");
        gState.pcbApplicator->SetType(CBT_CHECK);
        gState.pcbApplicator->SetHighlightColor(RGB(192, 255, 192));
    }
    gState.pcbApplyToList = GetICustButton(GetDlgItem(dialog, IDC_APPLY_BY_NAME));
    if (gState.pcbApplyToList != nullptr) {
        DebugPrint("*** Setting properties of 'Apply to list' button.\n");
        gState.pcbApplyToList->SetType(CBT_CHECK);
        gState.pcbApplyToList->SetHighlightColor(RGB(192, 255, 192));
    }
    gState.pceBreakAngle = GetICustEdit(GetDlgItem(dialog, IDC_BREAK_ANGLE_EDIT));
    gState.pcsBreakAngle = GetISpinner(GetDlgItem(dialog, IDC_BREAK_ANGLE_SPINNER));
    if (gState.pceBreakAngle != nullptr && gState.pcsBreakAngle != nullptr) {
        DebugPrint("*** Setting properties of breaking angle controls.\n");
        // Links spinner and edit field with a range of 0 to 90 and a start value of 60. The call
        // returns a further reference, released at once because gState already holds its own.
        ISpinnerControl* linked =
            SetupIntSpinner(dialog, IDC_BREAK_ANGLE_SPINNER, IDC_BREAK_ANGLE_EDIT, 0, 90, 60);
        if (linked != nullptr)
            ReleaseISpinner(linked);
        gState.pcsBreakAngle->SetScale(10.0f);
        gState.pcsBreakAngle->SetIndeterminate(TRUE);
    }
    // Must be set before EnableStyleControls, which leaves the custom controls alone while this is
    // false.
    gState.controlsLive = true;
    CheckDlgButton(dialog, IDC_USE_OUTLINE_STYLE, BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_RENDER_BACK_FACES, BST_UNCHECKED);
    for (int outline = 0; outline < 2; ++outline) {
        HWND list = WidthList(outline);
        // Each entry carries its width code as item data, which drawing and
        // SetStyleLineWidthFromCombo read back. Entries must stay in the order of kLineWidthCodes,
        // since SelectComboWidth uses the table index as the list index.
        for (int i = 0; i < kLineWidthCodeCount; ++i)
            SendMessageA(list, CB_ADDSTRING, 0, LPARAM(kLineWidthCodes[i]));
    }
    EnableStyleControls(0);
    EnableHighlightStyleControls(0);
}

// Blanks and disables the page when nothing is selected. Signature 0 stands for this state, so
// repeated refreshes without a selection return at once.
void RefreshNone()
{
    if (gState.signature == 0)
        return;
    gState.signature = 0;
    EnableStyleControls(0);
    EnableHighlightStyleControls(0);
    HWND dialog = gState.hwndS3DRollup;
    CheckDlgButton(dialog, IDC_USE_OUTLINE_STYLE, BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_RENDER_BACK_FACES, BST_UNCHECKED);
    // The mixed code selects no entry, which leaves the list blank.
    SelectComboWidth(kWidthMixed, 0);
    SelectComboWidth(kWidthMixed, 1);
    if (gState.controlsLive && gState.pceBreakAngle != nullptr)
        gState.pceBreakAngle->SetText("");
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    SetSwatchColour(face, 0);
    SetSwatchColour(face, 1);
}

// Shows the style of a single node. The low 32 bits of its address serve as the signature, so the
// page is filled again only when another node is selected or a refresh is forced.
void RefreshOne(INode* node)
{
    const uint32_t signature = uint32_t(reinterpret_cast<uintptr_t>(node));
    if (gState.signature == signature)
        return;
    gState.signature = signature;
    EnableStyleControls(1);
    const int32_t angle = GetStyleBreakAngle(node);
    // FALSE keeps the spinner from sending a change message, which would run ChangeBreakAngle as
    // if the user had turned it.
    if (gState.pcsBreakAngle != nullptr)
        gState.pcsBreakAngle->SetValue(int(angle), FALSE);
    if (gState.pceBreakAngle != nullptr)
        gState.pceBreakAngle->SetText(int(angle));
    ShowNodeComboWidth(node, 0);
    ShowNodeSwatchColour(node, 0);
    ShowNodeComboWidth(node, 1);
    ShowNodeSwatchColour(node, 1);
    HWND dialog = gState.hwndS3DRollup;
    CheckDlgButton(dialog, IDC_RENDER_BACK_FACES, GetStyleBackFaces(node) ? BST_CHECKED : BST_UNCHECKED);
    const int32_t linked = GetStyleLinked(node);
    CheckDlgButton(dialog, IDC_USE_OUTLINE_STYLE, linked ? BST_CHECKED : BST_UNCHECKED);
    // The highlight width and swatch can be edited only while the node is not linked.
    EnableHighlightStyleControls(linked == 0);
}

// Compares each further node with the first and shows a value only where all agree. With outline
// widths 20, 20 and 40 the third comparison sets differs[1], and the outline list goes blank. The
// list must not be empty, as nodes[0] is read.
void RefreshSeveral(const std::vector<INode*>& nodes)
{
    const uint32_t signature = SelectionSignature(nodes.data(), int(nodes.size()));
    if (gState.signature == signature)
        return;
    gState.signature = signature;
    INode* first = nodes[0];
    const int32_t highlightWidth = GetStyleLineWidth(first, 0), outlineWidth = GetStyleLineWidth(first, 1);
    const COLORREF highlightColour = GetStyleColour(first, 0), outlineColour = GetStyleColour(first, 1);
    const int32_t backFaces = GetStyleBackFaces(first), linked = GetStyleLinked(first);
    bool differs[6] = {false, false, false, false, false, false};
    for (size_t i = 1; i < nodes.size(); ++i) {
        // Or-ing keeps a difference once found, even if later nodes match the first again.
        differs[0] |= GetStyleLineWidth(nodes[i], 0) != highlightWidth;
        differs[1] |= GetStyleLineWidth(nodes[i], 1) != outlineWidth;
        differs[2] |= GetStyleColour(nodes[i], 0) != highlightColour;
        differs[3] |= GetStyleColour(nodes[i], 1) != outlineColour;
        differs[4] |= GetStyleBackFaces(nodes[i]) != backFaces;
        differs[5] |= GetStyleLinked(nodes[i]) != linked;
    }
    EnableStyleControls(1);
    SelectComboWidth(differs[0] ? kWidthMixed : highlightWidth, 0);
    SelectComboWidth(differs[1] ? kWidthMixed : outlineWidth, 1);
    if (differs[2])
        SetSwatchMixed(0);
    else
        SetSwatchColour(highlightColour, 0);
    if (differs[3])
        SetSwatchMixed(1);
    else
        SetSwatchColour(outlineColour, 1);
    HWND dialog = gState.hwndS3DRollup;
    CheckDlgButton(dialog, IDC_RENDER_BACK_FACES, differs[4] ? BST_INDETERMINATE : (backFaces ? BST_CHECKED : BST_UNCHECKED));
    CheckDlgButton(dialog, IDC_USE_OUTLINE_STYLE, differs[5] ? BST_INDETERMINATE : (linked ? BST_CHECKED : BST_UNCHECKED));
    // With linked and unlinked nodes together the highlight controls stay enabled, since some of
    // the nodes still use them.
    EnableHighlightStyleControls(differs[5] ? 1 : linked == 0);
}

}  // namespace

StyleRollupState& RollupState()
{
    return gState;
}

void SetLastRollupRefreshTime(DWORD ticks)
{
    gState.lastRefresh = ticks;
}

// Clears the signature so the controls are filled again even for the same nodes, and moves the
// last refresh back ten seconds so the 50 ms limit does not hold it up. The signature covers node
// addresses only, so changed styles would otherwise go unnoticed.
void ForceRollupRefresh()
{
    gState.signature = 0;
    gState.lastRefresh -= 10000;
}

// Folds the count and the node addresses into one value that depends on their order. Two nodes at
// 0x1000 and 0x2000 start with 32 + 0x1000 = 0x1020, become 0x201020 after the exclusive or, and
// 0x402040 after the shift. Count must be at least 1, because nodes[0] is read at once.
uint32_t SelectionSignature(INode* const* nodes, int count)
{
    // Addresses are taken in 32 bits, as the signature is.
    uint32_t signature = uint32_t(count) * 16u + uint32_t(reinterpret_cast<uintptr_t>(nodes[0]));
    for (int i = 1; i < count; ++i) {
        signature ^= uint32_t(reinterpret_cast<uintptr_t>(nodes[i])) << 8;
        signature = (signature & 0x8000u) ? (signature << 1) ^ 0x1021u : signature << 1;
    }
    // Zero is reserved for "nothing shown", so a selection that happens to give 0 is reported as
    // 1.
    return signature == 0 ? 1u : signature;
}

// Adds the page, measures its layout and folds it to the compact form; returns 1 on success and 0
// otherwise. Creating the page runs InitControls through the dialog procedure, which stores the
// handle that ShowAdvancedControls needs.
int AddS3DRollup()
{
    Interface* ip = GetCOREInterface();
    if (ip == nullptr)
        return 0;
    DebugPrint("*** Adding S3DRollup to command panel...");
    HWND page = ip->AddRollupPage(StrokonInstance(), MAKEINTRESOURCEA(IDD_STYLE_ROLLUP), S3DRollupDlgProc,
                                  "Strokon3D Properties", 0, 0);
    if (page == nullptr) {
        DebugPrint("failed!\n");
        return 0;
    }
    DebugPrint("succeeded.\n");
    RECT r;
    GetWindowRect(page, &r);
    gState.fullHeight = r.bottom - r.top;
    // Measured while the page still has its full layout. With tops at 120 for the highlight group,
    // 200 for the apply group and 260 for the end marker, the offset is 80 and the compact height
    // 180.
    gState.advancedOffset = TopOf(page, IDC_APPLY_GROUP) - TopOf(page, IDC_HIGHLIGHT_GROUP);
    gState.compactHeight = TopOf(page, IDC_END_OF_STANDARD) - gState.advancedOffset;
    ShowAdvancedControls(0);
    return 1;
}

// Switches between the full and the compact layout. The apply block moves by a relative offset, so
// calls have to alternate: hiding twice in a row would push the block up twice.
void ShowAdvancedControls(int show)
{
    Interface* ip = GetCOREInterface();
    if (ip == nullptr) {
        DebugPrint("*** Couldn't get interface pointer while showing advanced controls!\n");
        return;
    }
    IRollupWindow* panel = ip->GetCommandPanelRollup();
    if (panel == nullptr) {
        DebugPrint("*** Couldn't get command panel pointer while showing advanced controls!\n");
        return;
    }
    HWND dialog = gState.hwndS3DRollup;
    for (int id : kAdvancedControls)
        ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
    for (int id : kApplyBlock) {
        HWND control = GetDlgItem(dialog, id);
        RECT r;
        GetWindowRect(control, &r);
        POINT p = {r.left, r.top};
        if (!ScreenToClient(dialog, &p)) {
            DebugPrint("*** Unable to get hwndS3DRollup client co-ords!\n");
            p.x = r.left;
            p.y = r.top;
        }
        // The zero width and height are ignored because of SWP_NOSIZE.
        SetWindowPos(control, nullptr, p.x, p.y + (show ? gState.advancedOffset : -gState.advancedOffset), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(control, nullptr, TRUE);
    }
    SetDlgItemTextA(dialog, IDC_APPLY_GROUP, show ? "Apply styles to objects" : "Apply style to objects");
    // During AddS3DRollup the panel may not list the page yet; the controls are moved all the same
    // and only the page height is left as it is.
    const int index = panel->GetPanelIndex(dialog);
    if (index < 0)
        DebugPrint("*** Panel has not yet been added, skipping panel resize.\n");
    else
        panel->SetPageDlgHeight(index, show ? gState.fullHeight : gState.compactHeight);
    gState.advancedShown = show != 0;
}

// Copies the width shown in the list to the node. Returns 0 and leaves the node untouched when no
// entry is selected, which is how a mixed selection appears, so differing widths are not levelled
// by accident.
int SetStyleLineWidthFromCombo(INode* node, int outline)
{
    HWND list = WidthList(outline);
    if (list == nullptr) {
        DebugPrint("*** Couldn't get handle of linewidth combo.\n");
        return 0;
    }
    const LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return 0;
    const LRESULT data = SendMessageA(list, CB_GETITEMDATA, WPARAM(index), 0);
    if (data == CB_ERR)
        return 0;
    SetStyleLineWidth(node, int32_t(data), outline);
    DebugPrint("succeeded.\n");
    return 1;
}

// Counterpart of SetStyleLineWidthFromCombo for colours: a mixed swatch stands for no single
// colour, so nothing is written and 0 is returned.
int SetStyleColourFromSwatch(INode* node, int outline)
{
    if (gState.pColSetter == nullptr)
        return 0;
    if (outline ? gState.pColSetter->outlineMixed : gState.pColSetter->highlightMixed)
        return 0;
    SetStyleColour(node, outline ? gState.pColSetter->outlineColour : gState.pColSetter->highlightColour, outline);
    return 1;
}

void SetSwatchColour(COLORREF colour, int outline)
{
    ColSetter* s = gState.pColSetter;
    if (s == nullptr)
        return;
    // The setter owns this brush; DrawSwatch paints with it until the next change or FreeControls
    // deletes it.
    HBRUSH brush = CreateSolidBrush(colour);
    HBRUSH& slot = outline ? s->outlineBrush : s->highlightBrush;
    if (slot != nullptr)
        DeleteObject(slot);
    slot = brush;
    (outline ? s->outlineColour : s->highlightColour) = colour;
    (outline ? s->outlineMixed : s->highlightMixed) = 0;
    // Nothing is drawn here: invalidating the swatch brings a WM_DRAWITEM, which paints with the
    // new brush.
    InvalidateRect(Swatch(outline), nullptr, TRUE);
}

// Puts the pattern brush in the swatch and marks it mixed. The stored colour stays, and PickColour
// still offers it as the starting colour.
void SetSwatchMixed(int outline)
{
    ColSetter* s = gState.pColSetter;
    if (s == nullptr)
        return;
    HBITMAP pattern = LoadBitmapA(StrokonInstance(), MAKEINTRESOURCEA(IDB_MIXED_PATTERN));
    HBRUSH brush = pattern != nullptr ? CreatePatternBrush(pattern) : nullptr;
    // A pattern brush keeps its own copy of the bitmap, so the source can go at once.
    if (pattern != nullptr)
        DeleteObject(pattern);
    HBRUSH& slot = outline ? s->outlineBrush : s->highlightBrush;
    // Without a new brush the old one remains on show, but the mixed mark below still stops the
    // colour from being copied.
    if (brush != nullptr) {
        if (slot != nullptr)
            DeleteObject(slot);
        slot = brush;
    }
    (outline ? s->outlineMixed : s->highlightMixed) = 1;
    InvalidateRect(Swatch(outline), nullptr, TRUE);
}

// Selects the entry for a width code; returns 1 when the list shows what was asked, a blank list
// for the mixed code included, and 0 otherwise. Selecting by message sends no CBN_SELCHANGE, so a
// refresh never writes back to the nodes.
int SelectComboWidth(int32_t code, int outline)
{
    HWND list = WidthList(outline);
    if (list == nullptr) {
        DebugPrint("*** Couldn't get handle of linewidth combo.\n");
        return 0;
    }
    if (code == kWidthMixed) {
        SendMessageA(list, CB_SETCURSEL, WPARAM(-1), 0);
        return 1;
    }
    for (int i = 0; i < kLineWidthCodeCount; ++i) {
        if (kLineWidthCodes[i] == code) {
            SendMessageA(list, CB_SETCURSEL, WPARAM(i), 0);
            return 1;
        }
    }
    // A width the list does not offer shows no item: never the previous node's, which a pick or
    // an apply by name would then copy.
    DebugPrint("*** Couldn't get comboindex of linewidth.\n");
    SendMessageA(list, CB_SETCURSEL, WPARAM(-1), 0);
    return 0;
}

// Covers everything but the highlight width and swatch, which depend on the link state as well and
// are left to EnableHighlightStyleControls. The custom controls are enabled through their
// interfaces, the plain ones through their windows.
void EnableStyleControls(int on)
{
    HWND dialog = gState.hwndS3DRollup;
    if (gState.controlsLive) {
        if (gState.pcbApplicator != nullptr)
            gState.pcbApplicator->Enable(on);
        if (gState.pcbApplyToList != nullptr)
            gState.pcbApplyToList->Enable(on);
        if (gState.pceBreakAngle != nullptr)
            gState.pceBreakAngle->Enable(on);
        if (gState.pcsBreakAngle != nullptr)
            gState.pcsBreakAngle->Enable(on);
    }
    for (int id : {IDC_OUTLINE_SWATCH, IDC_OUTLINE_WIDTH, IDC_USE_OUTLINE_STYLE, IDC_RENDER_BACK_FACES,
                   IDC_BREAK_ANGLE_LABEL})
        EnableWindow(GetDlgItem(dialog, id), on);
}

void EnableHighlightStyleControls(int on)
{
    EnableWindow(GetDlgItem(gState.hwndS3DRollup, IDC_HIGHLIGHT_WIDTH), on);
    EnableWindow(GetDlgItem(gState.hwndS3DRollup, IDC_HIGHLIGHT_SWATCH), on);
}

// Releases what InitControls acquired and clears each pointer, so a second call finds nothing to
// free. Other code tests these pointers or controlsLive before using a control.
void FreeControls()
{
    if (!gState.controlsLive) {
        DebugPrint("*** Called FreeControls() while controls not live, ignoring.\n");
        gState.hwndS3DRollup = nullptr;
        return;
    }
    if (gState.pColSetter != nullptr) {
        DeleteObject(gState.pColSetter->faceBrush);
        DeleteObject(gState.pColSetter->highlightBrush);
        DeleteObject(gState.pColSetter->outlineBrush);
        delete gState.pColSetter;
        gState.pColSetter = nullptr;
        DebugPrint("*** Freed pColSetter.\n");
    }
    if (gState.pcsBreakAngle != nullptr) {
        ReleaseISpinner(gState.pcsBreakAngle);
        gState.pcsBreakAngle = nullptr;
        DebugPrint("*** Freed pcsBreakAngle.\n");
    }
    if (gState.pceBreakAngle != nullptr) {
        ReleaseICustEdit(gState.pceBreakAngle);
        gState.pceBreakAngle = nullptr;
        DebugPrint("*** Freed pceBreakAngle.\n");
    }
    if (gState.pcbApplicator != nullptr) {
        ReleaseICustButton(gState.pcbApplicator);
        gState.pcbApplicator = nullptr;
        DebugPrint("*** Freed pcbApplicator.\n");
    }
    if (gState.pcbApplyToList != nullptr) {
        ReleaseICustButton(gState.pcbApplyToList);
        gState.pcbApplyToList = nullptr;
        DebugPrint("*** Freed pcbApplyToList.\n");
    }
    gState.controlsLive = false;
    // Cleared last; from here on the page counts as closed until the next WM_INITDIALOG.
    gState.hwndS3DRollup = nullptr;
}

// Brings the controls into line with the selection, at most once in 50 ms. After a refresh at tick
// 1000 a call at 1030 returns at once and one at 1050 goes ahead.
void RefreshRollupFromSelection()
{
    if (!gState.controlsLive)
        return;
    const DWORD now = GetTickCount();
    if (now - gState.lastRefresh < 50)
        return;
    gState.refreshing = true;
    gState.lastRefresh = now;
    // Clears the refreshing flag on each way out, by early return or exception too.
    struct ClearOnExit {
        ~ClearOnExit() { gState.refreshing = false; }
    } clear;
    Interface* ip = GetCOREInterface();
    if (ip == nullptr) {
        DebugPrint("*** Couldn't get a core interface pointer.\n");
        return;
    }
    const std::vector<INode*> nodes = SelectedNodes(ip);
    if (nodes.empty())
        RefreshNone();
    else if (nodes.size() == 1)
        RefreshOne(nodes[0]);
    else
        RefreshSeveral(nodes);
}

// Routes the page's messages. User edits end in a hold step; initialisation and destruction
// bracket the lifetime of the controls in gState.
INT_PTR CALLBACK S3DRollupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        Interface* ip = LiveInterface();
        if (ip == nullptr)
            return FALSE;
        switch (message) {
        case WM_INITDIALOG:
            InitControls(dialog);
            return TRUE;
        case WM_DESTROY:
            DebugPrint("*** S3DRollup WM_DESTROY executing, freeing the controls.\n");
            FreeControls();
            return FALSE;
        // Sent while the dialog is still being built, before WM_INITDIALOG, so the answer depends
        // on the control id alone and not on gState.
        case WM_MEASUREITEM: {
            MEASUREITEMSTRUCT* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (m->CtlID == IDC_OUTLINE_WIDTH || m->CtlID == IDC_HIGHLIGHT_WIDTH) {
                m->itemHeight = 16;
                return TRUE;
            }
            return FALSE;
        }
        case WM_DRAWITEM: {
            const DRAWITEMSTRUCT& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item.CtlID == IDC_OUTLINE_SWATCH || item.CtlID == IDC_HIGHLIGHT_SWATCH) {
                DrawSwatch(item);
                return TRUE;
            }
            if (item.CtlID == IDC_OUTLINE_WIDTH || item.CtlID == IDC_HIGHLIGHT_WIDTH) {
                DrawWidthItem(item);
                return TRUE;
            }
            return FALSE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if ((id == IDC_OUTLINE_WIDTH || id == IDC_HIGHLIGHT_WIDTH) && code == CBN_SELCHANGE) {
                // Captured by value, so the lambda reads the right list for each node.
                const int outline = id == IDC_OUTLINE_WIDTH;
                ApplyToSelection(outline ? "Change Strokon3D outlines linewidth" : "Change Strokon3D highlights linewidth",
                                 [outline](INode* node) { SetStyleLineWidthFromCombo(node, outline); });
                return TRUE;
            }
            if (code != BN_CLICKED)
                return FALSE;
            switch (id) {
            case IDC_RENDER_BACK_FACES: {
                // The box is switched by hand, and the new state names the undo step. A mixed box
                // becomes checked, which then applies to all selected nodes.
                const int on = ToggleCheck(dialog, id);
                ApplyToSelection(on ? "Render back faces" : "Don't render back faces",
                                 [on](INode* node) { SetStyleBackFaces(node, on); });
                return TRUE;
            }
            case IDC_USE_OUTLINE_STYLE: {
                const int on = ToggleCheck(dialog, id);
                ApplyToSelection(on ? "Link Strokon3D styles" : "Separate Strokon3D styles",
                                 [on](INode* node) { SetStyleLinked(node, on); });
                // Done here because the selection is unchanged, so the next refresh would skip the
                // page and leave the highlight controls as they were.
                EnableHighlightStyleControls(!on);
                return TRUE;
            }
            case IDC_HIGHLIGHT_SWATCH:
            case IDC_OUTLINE_SWATCH:
                PickColour(id == IDC_OUTLINE_SWATCH);
                return TRUE;
            case IDC_APPLY_BY_NAME: {
                DebugPrint("*** 'Apply to objects by name' button pressed.\n");
                // Lives on the stack, which is enough because the dialog is modal; its proc does
                // the writing while the dialog call runs.
                ApplyByNameCallback callback;
                if (ip->DoHitByNameDialog(&callback))
                    DebugPrint("*** Style was taken from object specified in list.\n");
                // The button is of the check type and would stay pressed once the dialog has
                // closed.
                if (gState.pcbApplyToList != nullptr)
                    gState.pcbApplyToList->SetCheck(FALSE);
                return TRUE;
            }
            case IDC_APPLY_IN_SCENE:
                DebugPrint("*** 'Apply to scene objects' button pressed, setting command mode.\n");
                // This button stays checked while picking lasts; the mode's ExitMode unchecks it.
                StartStylePickMode(ip);
                return TRUE;
            }
            DebugPrint("*** Unknown control was BN_CLICKED.\n");
            return FALSE;
        }
        default:
            if (message == CC_SPINNER_CHANGE && LOWORD(wParam) == IDC_BREAK_ANGLE_SPINNER) {
                if (gState.pcsBreakAngle != nullptr)
                    ChangeBreakAngle(gState.pcsBreakAngle->GetIVal());
                return TRUE;
            }
            // A number typed but not yet entered is handed to the spinner before it starts
            // turning, so it counts on from there. Values outside 0 to 90 are left out, and TRUE
            // makes the spinner report the change, which stores it through ChangeBreakAngle.
            if (message == CC_SPINNER_BUTTONDOWN && LOWORD(wParam) == IDC_BREAK_ANGLE_SPINNER) {
                if (gState.pceBreakAngle != nullptr && gState.pcsBreakAngle != nullptr) {
                    const int v = gState.pceBreakAngle->GetInt();
                    if (v >= 0 && v <= 90 && v != gState.pcsBreakAngle->GetIVal())
                        gState.pcsBreakAngle->SetValue(v, TRUE);
                }
                return TRUE;
            }
            // Enter in the edit field stores the typed angle directly, without going through the
            // spinner.
            if (message == WM_CUSTEDIT_ENTER && int(wParam) == IDC_BREAK_ANGLE_EDIT) {
                if (gState.pceBreakAngle != nullptr)
                    ChangeBreakAngle(gState.pceBreakAngle->GetInt());
                return TRUE;
            }
            return FALSE;
        }
    } catch (...) {
        // Nothing may unwind into the dialog manager.
        return FALSE;
    }
}
