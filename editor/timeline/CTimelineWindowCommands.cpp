// The timeline window's commands, menus and keys. Everything the commands add goes to the insertion
// point: the selected node when it takes the item, else the nearest ancestor that does, in front of
// the branch that holds the selection.
#include "editor/timeline/CTimelineWindow.h"
#include "base/Host.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/CBaseControlView.h"
#include "editor/timeline/CKeyFrameTrackView.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "editor/undo/KeyFrameActions.h"
#include "editor/undo/SelectionActions.h"
#include "editor/undo/TrackActions.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/RenderTreeNode.h"
#include "filters/framework/FilterCatalogueTable.h"
#include "framework/LTableSelector.h"
#include "port/LException.h"
#include "port/QuestionBox.h"
#include "port/Resources.h"
#include "port/ToolboxMisc.h"
#include "port/XClipboardDataHandler.h"
#include <cmath>

namespace {

enum : CommandT {
    cmd_Cut = 12,
    cmd_Copy = 13,
    cmd_Paste = 14,
    cmd_Clear = 15,
    cmd_SelectAll = 16,
    cmd_Duplicate = 1010,
    cmd_Reset = 1011,
    cmd_NewKeyFrame = 1020,
    cmd_NewFilter = 1023,
    cmd_NewContainer = 1024,
    cmd_PreviewTrack = 1025,
    cmd_RenameTrack = 1035,
    cmd_NewShapeMenu = 3000,
    // ObeyCommand subtracts this number from the command to get the shape subtype, so the numbers
    // up to cmd_LastNewShape must stay consecutive and in subtype order: 3001 gives subtype 0 and
    // 3008 gives subtype 7.
    cmd_FirstNewShape = 3001,
    cmd_LastShapeItem = 3005,
    cmd_NewFlatShape = 3006,
    cmd_LastNewShape = 3008,
};

// The texts of the Edit items, each item 1 of its own list.
enum : int16_t {
    kCutTextList = 1050,
    kCopyTextList = 1051,
    kPasteTextList = 1052,
    kDeleteTextList = 1053,
    kDuplicateTextList = 1054,
    kResetTextList = 1055,
};

// These codes serve two uses: they are the kinds handed to CanPasteAt and the values that
// FindPastableKind gets as flavor types from a data handler. A flavor type is passed on as a kind
// without translation, so both sides must use the same codes.
constexpr OSType kKeyFrameScrap = 'ZEkf';
constexpr OSType kParamScrap = 'para';
constexpr OSType kShapeScrap = 'shap';
constexpr OSType kFilterScrap = 'filt';
constexpr OSType kContainerScrap = 'cont';
constexpr OSType kNoScrap = RenderTreeNode::kNoScrap;

constexpr MessageT msg_PreviewTrack = 'pvSC';
constexpr uint32_t kF2KeyMessage = 0x71;

// Two values mean that nothing usable is selected, zero and kNoScrap, and both have to be ruled
// out before a kind is acted on.
bool HasScrapKind(OSType kind)
{
    return kind != 0 && kind != kNoScrap;
}

// Rows whose own keyframes the keys move and step through.
bool TakesKeyFrameKeys(int32_t nodeKind)
{
    return nodeKind == 12100 || nodeKind == 12130 || nodeKind == 12140 || nodeKind == 12170;
}

// A keyframe time on the frame grid. Rounded, not truncated: a time a frame holds may come back
// from the float a hair below the frame, and truncation would then stop one frame short.
int32_t NearestFrame(float time, int32_t duration)
{
    // Frame 7 of 10 is stored as the float 0.7, which is really about 0.69999999. Times 10 that is
    // 6.9999999, which rounds back to 7 where truncation would give 6. The product is taken in
    // double so that it adds no float rounding of its own.
    return int32_t(std::lround(double(time) * double(duration)));
}

void SetItemText(unsigned char* name, int16_t list, OSType kind, bool withKindName)
{
    // A status query may come without a text buffer, and then only the enabled state is wanted.
    if (name == nullptr)
        return;
    LoadIndexedString(name, list, 1);
    if (withKindName)
        AppendScrapKindName(kind, name);
}

bool IsKeyDownEvent(const EventRecord& event)
{
    // WM_SYSKEYDOWN has to count too: Windows sends it instead of WM_KEYDOWN while Alt is held,
    // and Alt with an arrow key is one of the window's shortcuts.
    return event.message == WM_KEYDOWN || event.message == WM_SYSKEYDOWN;
}

}  // namespace

// ---- Commands ----

bool CTimelineWindow::ObeyCommand(CommandT command, void* parameter)
{
    // The two groups of numbered commands are taken out before the switch, because their handlers
    // need a value worked out from the command number itself. Command 3003, for example, makes a
    // shape of subtype 2.
    if (command >= cmd_FirstNewShape && command <= cmd_LastNewShape) {
        DoNewShape(command - cmd_FirstNewShape);
        return true;
    }
    if (IsFilterMenuCommand(command)) {
        DoNewFilter(DigitToChar(command));
        return true;
    }
    switch (command) {
    case cmd_NewContainer:
        DoNewContainer();
        return true;
    case cmd_Cut:
        DoCut();
        return true;
    case cmd_Copy:
        DoCopy();
        return true;
    case cmd_Paste:
        DoPaste();
        return true;
    case cmd_Clear:
        DoClear();
        return true;
    case cmd_SelectAll:
        DoSelectAll();
        return true;
    case cmd_Duplicate:
        DoDuplicate();
        return true;
    case cmd_Reset:
        DoReset();
        return true;
    case cmd_NewKeyFrame:
        DoNewKeyFrame();
        return true;
    case cmd_PreviewTrack:
        DoPreviewTrack();
        return true;
    case cmd_RenameTrack:
        DoRenameTrack();
        return true;
    case cmd_NewFilter:
    case cmd_NewShapeMenu:
        // Items that only open a submenu. The application hands its track commands to this
        // window, so passing them up would come straight back here.
        return false;
    case cmd_Close:
        // The timeline is the editor: closing it quits.
        return CNoDeactivateWindow::ObeyCommand(cmd_Quit, parameter);
    default:
        return CNoDeactivateWindow::ObeyCommand(command, parameter);
    }
}

// Answers from the current selection and changes nothing in the document. The insertion fields are
// another matter: the paste and New items search with FindInsertPoint, which overwrites
// mInsertPath and mInsertIndex, and paste also sets mPasteKind. Those fields therefore can't be
// relied on across a menu update, and the commands search again when they run.
void CTimelineWindow::FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                                        unsigned char* name)
{
    if (mDocument == nullptr) {
        CNoDeactivateWindow::FindCommandStatus(command, enabled, usesMark, mark, name);
        return;
    }
    switch (command) {
    case cmd_Cut:
    case cmd_Copy:
    case cmd_Clear: {
        const OSType kind = mDocument->GetSelectionScrapType();
        // A selected parameter can't be cut, copied or cleared, so the item is disabled and its
        // text leaves out the kind name.
        enabled = kind != kParamScrap && HasScrapKind(kind);
        const int16_t list = command == cmd_Cut ? kCutTextList : command == cmd_Copy ? kCopyTextList : kDeleteTextList;
        SetItemText(name, list, kind, kind != kParamScrap);
        return;
    }
    case cmd_Duplicate: {
        const OSType kind = mDocument->GetSelectionScrapType();
        // Duplicate turns away keyframes as well as parameters, and for both the text stays
        // without a kind name.
        const bool named = kind != kKeyFrameScrap && kind != kParamScrap;
        enabled = named && HasScrapKind(kind);
        SetItemText(name, kDuplicateTextList, kind, named);
        return;
    }
    case cmd_Reset: {
        const OSType kind = mDocument->GetSelectionScrapType();
        // Unlike the items above, Reset also accepts a parameter, so any real scrap kind enables
        // it.
        enabled = HasScrapKind(kind);
        SetItemText(name, kResetTextList, kind, true);
        return;
    }
    case cmd_Paste: {
        XClipboardDataHandler reader(false);
        // FindPastableKind must run before the text is set, since it leaves in mPasteKind the kind
        // whose name is appended.
        enabled = FindPastableKind(reader, true);
        SetItemText(name, kPasteTextList, mPasteKind, true);
        return;
    }
    case cmd_SelectAll:
        // Ctrl+A reaches the window as a command, which runs only when enabled.
        enabled = mDocument->CountTracks() > 0;
        return;
    case cmd_Close:
        // The window has no close box, yet Ctrl+W on it quits the editor.
        enabled = true;
        return;
    case cmd_NewKeyFrame:
        // This is the same search NewTrack makes for filters, containers and shapes, so those
        // items are enabled when the selected node or one of its ancestors takes the item.
        enabled = FindInsertPoint(kKeyFrameScrap, true);
        return;
    case cmd_NewFilter:
        enabled = FindInsertPoint(kFilterScrap, true);
        return;
    case cmd_NewContainer:
        enabled = FindInsertPoint(kContainerScrap, true);
        return;
    case cmd_PreviewTrack:
    case cmd_RenameTrack: {
        const NodePath& selected = mDocument->GetSelectedPath();
        RenderTreeNode* node = selected.empty() ? nullptr : mDocument->FindNodeByPath(selected);
        // The tests match those in DoPreviewTrack and DoRenameTrack, which repeat them before
        // acting. Change them in pairs, or an enabled item may do nothing.
        enabled = node != nullptr && (command == cmd_PreviewTrack ? node->HasPreviewImage() : node->HasShape());
        return;
    }
    case cmd_NewShapeMenu:
    case 3001:
    case 3002:
    case 3003:
    case 3004:
    case 3005:
    case 3007:
    case cmd_LastNewShape:
        enabled = FindInsertPoint(kShapeScrap, true);
        return;
    default:
        CNoDeactivateWindow::FindCommandStatus(command, enabled, usesMark, mark, name);
    }
}

// ---- Keys ----

bool CTimelineWindow::HandleKeyPress(const EventRecord& event)
{
    if (!IsKeyDownEvent(event) || mDocument == nullptr)
        return CNoDeactivateWindow::HandleKeyPress(event);
    const uint16_t modifiers = ModifierKeyState();
    const bool shift = (modifiers & shiftKey) != 0;
    const bool ctrl = IsKeyDown(VK_CONTROL) != 0;
    const bool alt = IsKeyDown(VK_MENU) != 0;
    // F2 is turned into Return, so both keys start the renaming through one case.
    const WPARAM key = event.wParam == kF2KeyMessage ? VK_RETURN : event.wParam;
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT: {
        const bool forward = key == VK_RIGHT;
        // The order of the tests settles the combinations. Shift with Ctrl moves by ten frames and
        // must be tested before Shift alone, which is left to the base class. Alt is tested before
        // Ctrl, so Ctrl+Alt with an arrow jumps to a keyframe instead of nudging.
        if (shift && ctrl) {
            NudgeSelectedKeyFrames(forward ? 10 : -10);
        } else if (shift) {
            break;
        } else if (alt) {
            JumpToAdjacentKeyFrame(forward);
        } else if (ctrl) {
            NudgeSelectedKeyFrames(forward ? 1 : -1);
        } else {
            break;
        }
        return true;
    }
    case VK_UP:
    case VK_DOWN:
        SelectSiblingRow(key == VK_DOWN);
        return true;
    case VK_TAB:
        // Tab without Ctrl is swallowed: it does nothing here and doesn't reach the base class
        // either.
        if (ctrl)
            JumpToAdjacentKeyFrame(true);
        return true;
    case VK_BACK:
    case VK_DELETE:
        // The key calls DoClear directly, without the menu's enabled state in between, so the
        // selection is tested here and a beep answers when there is nothing to clear.
        if (HasScrapKind(mDocument->GetSelectionScrapType()))
            DoClear();
        else
            SysBeep(1);
        return true;
    case VK_RETURN:
        DoRenameTrack();
        return true;
    case VK_HOME:
        NudgeSelectedKeyFrames(1);
        return true;
    case VK_END:
        NudgeSelectedKeyFrames(-1);
        return true;
    // Virtual key codes for letters are the capitals whatever the Shift state, so one case covers
    // both j and J.
    case 'J':
        JumpToAdjacentKeyFrame(false);
        return true;
    case 'K':
        JumpToAdjacentKeyFrame(true);
        return true;
    default:
        break;
    }
    return CNoDeactivateWindow::HandleKeyPress(event);
}

// ---- Insertion point and paste ----

bool CTimelineWindow::FindInsertPoint(OSType kind, bool useSelection)
{
    if (mDocument == nullptr)
        return false;
    if (useSelection) {
        mInsertPath = mDocument->GetSelectedPath();
        mInsertIndex = -1;
    }
    for (;;) {
        if (mDocument->CanPasteAt(mInsertPath, mInsertIndex, kind))
            return true;
        // The empty path is the root and has no parent, so the climb must end here; back() and
        // pop_back() below need a path that isn't empty.
        if (!useSelection || mInsertPath.empty())
            return false;
        // In front of the branch the search comes from.
        mInsertIndex = mInsertPath.back() - 1;
        mInsertPath.pop_back();
    }
}

bool CTimelineWindow::FindPastableKind(XDataHandler& handler, bool useSelection)
{
    // Cleared first, so that a failure or an early return can't leave the kind of an earlier
    // search behind.
    mPasteKind = kNoScrap;
    uint16_t count = 0;
    if (handler.CountFlavors(&count) != noErr)
        return false;
    // Flavors are numbered from 1 and tried in the handler's order, so the first one with a place
    // wins even if a later one would fit nearer the selection. With useSelection each try starts
    // again from the selected node. On success the insertion fields belong to the chosen kind,
    // because the loop stops at once.
    for (uint16_t i = 1; i <= count; ++i) {
        OSType type = kNoScrap;
        if (handler.GetFlavorType(i, &type) != noErr)
            break;
        if (type != kNoScrap && FindInsertPoint(type, useSelection)) {
            mPasteKind = type;
            break;
        }
    }
    return mPasteKind != kNoScrap;
}

void CTimelineWindow::PasteFromHandler(XDataHandler& handler)
{
    // The clipboard may hold another program's bytes: as with a drop, they are read whole before
    // anything is posted, so data that comes up short pastes nothing rather than its first part.
    PasteWholeFlavor(handler);
}

bool CTimelineWindow::NewTrack(OSType kind, int32_t subtype)
{
    // The search fills in mInsertPath and mInsertIndex, which the action below is built from, so
    // it has to come first. When no node takes the kind, nothing is posted.
    if (!FindInsertPoint(kind, true))
        return false;
    PostAction(new CNewTrackAction(mDocument, mInsertPath, mInsertIndex, kind, subtype));
    return true;
}

// ---- Rows ----

CTimelineWindow::RowKindCode CTimelineWindow::ClassifySelectedRow(int32_t& cellKind)
{
    cellKind = 0;
    if (mDocument == nullptr || mNameTable == nullptr || mTrackTable == nullptr)
        return rowKind_None;
    const NodePath selected = mDocument->GetSelectedPath();
    if (selected.empty())
        return rowKind_None;
    const STableCell cell = FindRowForPath(selected);
    if (cell.IsNullCell())
        return rowKind_None;
    // A row with a keyframe track must also have a cell view, and its absence throws. Selected
    // keyframes take precedence over the kind of the row, so a shape row with one selected answers
    // rowKind_SelectedKeyFrame.
    if (auto* track = dynamic_cast<CKeyFrameTrackView*>(mTrackTable->GetCellPane(cell))) {
        auto* cellView = dynamic_cast<CBaseCellView*>(mNameTable->GetCellPane(cell));
        if (cellView == nullptr)
            throw LException('nilP');
        cellKind = cellView->GetCellKind();
        if (track->HasSelectedKeyFrames())
            return rowKind_SelectedKeyFrame;
        switch (cellKind) {
        case 2:
            return rowKind_Shape;
        case 4:
            return rowKind_Parameter;
        case 6:
            return rowKind_Filter;
        case 7:
            return rowKind_Container;
        default:
            return rowKind_None;
        }
    }
    auto* cellView = dynamic_cast<CBaseCellView*>(mNameTable->GetCellPane(cell));
    if (cellView == nullptr)
        return rowKind_None;
    cellKind = cellView->GetCellKind();
    switch (cellKind) {
    case 2:
        return rowKind_Shape;
    case 3:
        return rowKind_Face;
    case 4:
        return rowKind_Parameter;
    case 6:
        return rowKind_Filter;
    case 7:
        return rowKind_Container;
    default:
        return rowKind_None;
    }
}

// Goes by the track table's own cell selection, not by the document's selected path as
// ClassifySelectedRow does. Null means no selector, no selected cell or a track view of another
// class.
CKeyFrameTrackView* CTimelineWindow::GetSelectedKeyFrameTrackView()
{
    if (mTrackTable == nullptr || mTrackTable->GetTableSelector() == nullptr)
        return nullptr;
    const STableCell cell = mTrackTable->GetTableSelector()->GetFirstSelectedCell();
    if (cell.IsNullCell())
        return nullptr;
    return dynamic_cast<CKeyFrameTrackView*>(mTrackTable->GetCellPane(cell));
}

void CTimelineWindow::SelectSiblingRow(bool down)
{
    if (mDocument == nullptr || mNameTable == nullptr)
        return;
    const NodePath selected = mDocument->GetSelectedPath();
    if (selected.empty())
        return;
    const STableCell oldCell = FindRowForPath(selected);
    // The candidate keeps the parent's path and only its last number changes, so the search stays
    // among siblings and passes over the rows of their descendants.
    NodePath candidate(selected.begin(), selected.end() - 1);
    const int32_t n = mDocument->CountChildrenAt(candidate);
    int32_t i = selected.back();
    candidate.push_back(0);
    // Child numbers run from 1 to n and wrap at both ends: with three siblings and {2, 3}
    // selected, down tries {2, 1}, then {2, 2}. Siblings without a row or with an unselectable one
    // are passed over. The n steps come round to the starting row last, and the search ends there
    // with the selection unchanged.
    for (int32_t step = 0; step < n; ++step) {
        i = down ? i + 1 : i - 1;
        if (i < 1)
            i = n;
        else if (i > n)
            i = 1;
        candidate.back() = i;
        const STableCell cell = FindRowForPath(candidate);
        if (cell.IsNullCell())
            continue;
        auto* view = dynamic_cast<CBaseCellView*>(mNameTable->GetCellPane(cell));
        if (view == nullptr || !view->IsSelectable())
            continue;
        if (cell == oldCell)
            return;
        // The old row is unselected explicitly before the new one is selected, and then both
        // tables scroll to the row so that its name and its track come into view together.
        mNameTable->UnselectCell(oldCell);
        mNameTable->SelectCell(cell);
        mNameTable->ScrollCellIntoFrame(cell);
        if (mTrackTable != nullptr)
            mTrackTable->ScrollCellIntoFrame(cell);
        mNameTable->Refresh();
        return;
    }
}

void CTimelineWindow::MakeTarget()
{
    LCommander::SwitchTarget(this);
    LCommander::SetUpdateCommandStatus(true);
}

// ---- Keyframe keys ----

// The keyframes of the selected node when its row takes the keyframe keys; null otherwise, with
// path the selected node's.
KeyFrameList* CTimelineWindow::SelectedKeyFrameKeyList(NodePath& path)
{
    if (mDocument == nullptr)
        return nullptr;
    path = mDocument->GetSelectedPath();
    if (path.empty())
        return nullptr;
    // A path that isn't empty must lead to a node; if it doesn't, this throws rather than
    // answering null.
    RenderTreeNode* node = ThrowIfNil(mDocument->FindNodeByPath(path));
    if (!TakesKeyFrameKeys(node->GetViewPPobID()))
        return nullptr;
    return node->GetKeyFrameList();
}

void CTimelineWindow::NudgeSelectedKeyFrames(int32_t frames)
{
    NodePath path;
    KeyFrameList* list = SelectedKeyFrameKeyList(path);
    if (list == nullptr || list->HasSelection() == 0)
        return;
    // The move carries the keyframe clicked last to the new time and the other selected ones by
    // the same distance, so the step is counted from that one.
    const KeyFrame* current = list->GetKeyFrame(list->GetCurrentIndex());
    const int32_t duration = GetHost()->GetFrameCount();
    if (current == nullptr || duration <= 0)
        return;
    const float oldTime = current->GetTime();
    // Times are fractions of the duration, so the step is made in whole frames and divided back.
    // At 10 frames, a time of 0.7 moved by 1 becomes 8 / 10 = 0.8. A keyframe lying between frames
    // lands on the frame grid this way.
    const float newTime = float(NearestFrame(oldTime, duration) + frames) / float(duration);
    PostAnAction(new CMoveKeyFrameAction(path, &mDocument->GetShepherd(), oldTime, newTime, false, false, true, 0));
}

void CTimelineWindow::JumpToAdjacentKeyFrame(bool forward)
{
    NodePath path;
    KeyFrameList* list = SelectedKeyFrameKeyList(path);
    const int32_t duration = GetHost()->GetFrameCount();
    if (list == nullptr || list->Count() == 0 || duration <= 0)
        return;
    // Searched from half a frame past the current frame: a keyframe between frames shows at its
    // nearest frame, and searching from that frame itself could find the same keyframe again.
    const int32_t frame = GetHost()->GetCurrentFrame();
    // At frame 10 of 100 the search starts from 0.105 forward and 0.095 backward. A keyframe at
    // 0.104 shows at frame 10, and the forward search correctly starts beyond it.
    const float from = (float(frame) + (forward ? 0.5f : -0.5f)) / float(duration);
    mDocument->SetCurrentFrame(NearestFrame(list->FindAdjacentTime(from, forward), duration), true);
}

// ---- Command handlers ----

void CTimelineWindow::DoCut()
{
    PostAnAction(new CCutSelectionAction(mDocument));
}

void CTimelineWindow::DoCopy()
{
    PostAnAction(new CCopySelectionAction(mDocument, 0));
}

void CTimelineWindow::DoPaste()
{
    XClipboardDataHandler reader(false);
    // Searched again at the moment of pasting, since the clipboard or the selection may have
    // changed since the menu was updated. The same reader then supplies the data for the kind just
    // found.
    if (FindPastableKind(reader, true))
        PasteFromHandler(reader);
}

void CTimelineWindow::DoClear()
{
    PostAnAction(new CClearSelectionAction(mDocument));
}

void CTimelineWindow::DoSelectAll()
{
    if (mDocument != nullptr)
        mDocument->SelectAllTracks();
}

void CTimelineWindow::DoDuplicate()
{
    PostAnAction(new CDupSelectionAction(mDocument));
}

void CTimelineWindow::DoReset()
{
    PostAnAction(new CResetSelectionAction(mDocument));
}

void CTimelineWindow::DoNewKeyFrame()
{
    int32_t cellKind = 0;
    const RowKindCode code = ClassifySelectedRow(cellKind);
    // Relies on the order of RowKindCode: filter, shape, selected keyframe and parameter are 1 to
    // 4, while faces, containers and no row fall outside. A new code put between them would be let
    // through.
    if (code < rowKind_Filter || code > rowKind_Parameter)
        return;
    CKeyFrameTrackView* track = GetSelectedKeyFrameTrackView();
    const int32_t duration = GetHost()->GetFrameCount();
    if (track == nullptr || duration <= 0)
        return;
    // The current frame as a fraction of the duration: frame 30 of 120 gives 0.25. If the track
    // already has a keyframe at that time, a beep answers and no second one is made.
    const float t = float(GetHost()->GetCurrentFrame()) / float(duration);
    if (track->HasKeyFrameAtTime(t)) {
        SysBeep(1);
        return;
    }
    PostAction(new CNewKeyFrameAction(track->GetNodePath(), &mDocument->GetShepherd(), t, track->GetParamID()));
}

void CTimelineWindow::DoNewShape(int32_t subtype)
{
    NewTrack(kShapeScrap, subtype);
}

void CTimelineWindow::DoNewFilter(int32_t filterNumber)
{
    NewTrack(kFilterScrap, filterNumber);
}

void CTimelineWindow::DoNewContainer()
{
    NewTrack(kContainerScrap, 0);
}

void CTimelineWindow::DoPreviewTrack()
{
    if (mDocument == nullptr)
        return;
    NodePath path = mDocument->GetSelectedPath();
    if (path.empty())
        return;
    RenderTreeNode* node = mDocument->FindNodeByPath(path);
    // The listeners get a pointer to the local copy of the path, which is gone once this method
    // returns, so they must copy the path if they need it later.
    if (node != nullptr && node->HasPreviewImage())
        BroadcastMessage(msg_PreviewTrack, &path);
}

void CTimelineWindow::DoRenameTrack()
{
    if (mDocument == nullptr || mNameTable == nullptr)
        return;
    const NodePath path = mDocument->GetSelectedPath();
    if (path.empty())
        return;
    RenderTreeNode* node = mDocument->FindNodeByPath(path);
    if (node == nullptr || !node->HasShape())
        return;
    const STableCell cell = FindRowForPath(path);
    // The node may have no row at the moment, for example under a collapsed parent, and then there
    // is no title to edit.
    if (cell.IsNullCell())
        return;
    if (auto* view = dynamic_cast<CBaseControlView*>(mNameTable->GetCellPane(cell)))
        view->BeginTitleEdit();
}
