/*
 * Shows a document's node tree as two tables side by side, names in one and tracks in the other,
 * and keeps them in step. SetRenderTree binds it all: it finds the panes, makes the tick counter
 * at the popup's scale, then builds the rows. Row n of both tables belongs to the same node, so
 * rows are inserted, removed and resized in both. ListenToMessage takes messages from document,
 * panes and preferences, adjusts rows, scrolling or scale, and passes many of them on to the views
 * that listen to the window. The tick counter is shared by the views that turn frames into pixels.
 */
#include "editor/timeline/CTimelineWindow.h"

#include "base/EditorHost.h"
#include "base/UserPrefs.h"
#include "editor/controls/CBevelButton.h"
#include "editor/controls/CScrollerView.h"
#include "editor/curves/CTickCounter.h"
#include "editor/document/KeyFrameShepherd.h"
#include "editor/document/ParamTree.h"
#include "editor/document/RenderTree.h"
#include "editor/document/TrackArchitect.h"
#include "editor/fields/CDurationControl.h"
#include "editor/fields/CKeyFrameTimeField.h"
#include "editor/fields/CTimeCodeControl.h"
#include "editor/timeline/C3DContainerTrackView.h"
#include "editor/timeline/CBaseControlView.h"
#include "editor/timeline/CBaseTrackView.h"
#include "editor/timeline/CFaceTrackView.h"
#include "editor/timeline/CFilterTrackView.h"
#include "editor/timeline/CMarkerView.h"
#include "editor/timeline/CMiniTimelineControl.h"
#include "editor/timeline/CParamCurveTrackView.h"
#include "editor/timeline/CParamTrackView.h"
#include "editor/timeline/CRulerView.h"
#include "editor/timeline/CShapeTrackView.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "editor/timeline/CViewDivider.h"
#include "framework/LBevelButton.h"
#include "framework/LButtonControls.h"
#include "framework/LScrollBar.h"
#include "framework/UReanimator.h"
#include "port/LException.h"
#include <algorithm>

namespace {

// Row kinds: the view resource of a node's row.
enum : int32_t {
    kShapeRow = 12100,
    kParamTabRow = 12110,
    kChannelRow = 12120,
    kFilterRow = 12130,
    kParamRow = 12140,
    kColorParamRow = 12150,
    kCurveRow = 12160,
    kContainerRow = 12170,
    kMaskRow = 12180,
    kMediaRow = 12190,
};

// Preference items whose change shows or hides rows.
enum : int32_t { kPrefShowMaskTracks = 37, kPrefShowTransformTracks = 38 };

// The track view of a row kind; null for a kind that has none.
CBaseTrackView* MakeTrackView(int32_t kind, CTickCounter* counter, const NodePath& path, RenderTree* document)
{
    switch (kind) {
    case kShapeRow:
        return new CShapeTrackView(counter, path, document);
    case kParamTabRow:
    case kMaskRow:
        return new CBaseTrackView(counter, path, document);
    case kChannelRow:
    case kMediaRow:
        return new CFaceTrackView(document, path, counter);
    case kFilterRow:
        return new CFilterTrackView(counter, path, document);
    case kParamRow:
    case kColorParamRow:
        return new CParamTrackView(counter, path, document);
    case kCurveRow:
        return new CParamCurveTrackView(counter, path, document);
    case kContainerRow:
        return new C3DContainerTrackView(counter, path, document);
    default:
        return nullptr;
    }
}

// Must accept the same kinds as MakeTrackView: a kind let through here but unknown there would
// give CreateRowViews a null track view, which it uses without a test.
bool IsRowKind(int32_t kind)
{
    switch (kind) {
    case kShapeRow:
    case kParamTabRow:
    case kChannelRow:
    case kFilterRow:
    case kParamRow:
    case kColorParamRow:
    case kCurveRow:
    case kContainerRow:
    case kMaskRow:
    case kMediaRow:
        return true;
    default:
        return false;
    }
}

// Null for an empty cell or a pane of another class. The result points at the cell's own path, so
// it must not be kept once the row may be removed.
const NodePath* PathOfPane(LPane* pane)
{
    auto* cell = dynamic_cast<CBaseCellView*>(pane);
    return cell != nullptr ? &cell->GetNodePath() : nullptr;
}

}  // namespace

CTimelineWindow::CTimelineWindow(LStream* stream)
    : CNoDeactivateWindow(stream), LDragAndDrop(GetNativeWindow(), this), RenderTreeDependent()
{
}

CTimelineWindow::~CTimelineWindow()
{
    mTickCounter.reset();
    // The window joins the preferences' listeners only in SetRenderTree, so without a document
    // there is nothing to leave.
    if (mDocument != nullptr)
        if (EditorHost* host = GetEditorHost())
            host->GetUserPrefs().RemoveListener(this);
    BroadcastMessage('tlWD', nullptr);
}

// A missing pane and a pane of another class both end in 'nilP', so callers use the result without
// a test.
template <typename T>
T* CTimelineWindow::FindPane(PaneIDT id)
{
    T* pane = dynamic_cast<T*>(FindPaneByID(id));
    if (pane == nullptr)
        throw LException('nilP');
    return pane;
}

// ---- Binding ----

void CTimelineWindow::SetRenderTree(RenderTree* document)
{
    ThrowIfNil(document);
    RenderTreeDependent::SetRenderTree(document);
    document->AddListener(this);
    document->GetShepherd().AddListener(this);
    // Comes after the base has stored the document, which the tables need, and before the tick
    // counter is made, whose first scale is read from the popup found here.
    SetupPanes();

    mTickCounter.reset(new CTickCounter(document, GetResolutionPixelsPerFrame()));
    mTrackTable->SetTickCounter(mTickCounter.get());
    mRuler->SetTickCounter(mTickCounter.get(), GetEditorHost());
    mMiniTimeline->SetTickCounter(mTickCounter.get());
    mMarkerView->SetTickCounter(mTickCounter.get());

    CTimeCodeControl* fields[] = {FindPane<CTimeCodeControl>('TmCd'), FindPane<CDurationControl>('DurC'),
                                  FindPane<CKeyFrameTimeField>('KFtf')};
    for (CTimeCodeControl* field : fields) {
        field->SetRenderTree(document);
        AddListener(field);
        field->AddListener(this);
    }

    UpdateResolutionPopup();

    Rect revealed = {0, 0, 0, 0};
    mTrackTable->CalcRevealedRect(revealed);
    // An inverted rectangle counts as 0; its negative width cast to unsigned would come out huge.
    const uint32_t visible = uint32_t(std::max(0, revealed.right - revealed.left));
    // The column takes the larger of the timeline and the visible area: an extent of 400 in a 900
    // pixel view gives 900, while one of 50000 is cut to 32767.
    uint16_t width = ColumnWidth(std::max(uint32_t(mTickCounter->GetTimelineExtent()), visible));
    mTrackTable->SetColWidth(width, 1, 1);
    // Listeners get the address of a local variable, so they must read the width during the
    // broadcast.
    BroadcastMessage('tvwC', &width);
    SDimension16 rulerSize;
    mRuler->GetFrameSize(rulerSize);
    // The ruler's image gets the column's width because the ruler and the tracks share one
    // horizontal scroll bar and have to end at the same place.
    mRuler->ResizeImageTo(width, rulerSize.height, true);

    if (EditorHost* host = GetEditorHost())
        host->GetUserPrefs().AddListener(this);
    RebuildRows();
    // The button announces 'expD', so the rows show their option controls from the start.
    mExpandButton->SetValue(1);
}

void CTimelineWindow::SetupPanes()
{
    mDivider = FindPane<CViewDivider>('divV');
    AddListener(mDivider);
    mDivider->AddListener(this);

    mNameTable = FindPane<CPaneTable>('tcTB');
    mNameTable->SetRenderTree(mDocument);
    mTrackTable = FindPane<CTrackViewPaneTable>('tdTB');
    mTrackTable->SetRenderTree(mDocument);
    mNameTable->AddListener(mTrackTable);
    mTrackTable->AddListener(mNameTable);
    mNameTable->AddListener(this);
    mTrackTable->AddListener(this);
    AddListener(mTrackTable);
    // Both tables start with one column and no rows; CreateRowViews later adds the rows to both,
    // one at a time.
    mNameTable->InsertCols(1, 0);
    mTrackTable->InsertCols(1, 0);

    mNameScroller = FindPane<CScrollerView>('tpnS');
    mTrackScroller = FindPane<CScrollerView>('trkS');
    // One bar scrolls both sides, so the name rows and the track rows show the same rows.
    auto* bar = FindPane<LScrollBar>('rhtS');
    mNameScroller->SetLinkedVerticalBar(bar);
    mTrackScroller->SetLinkedVerticalBar(bar);
    mTrackScroller->AddListener(this);

    mExpandButton = FindPane<LBevelButton>('expD');
    mExpandButton->AddListener(this);

    mRulerScroller = FindPane<CScrollerView>('rulS');
    mRulerScroller->SetLinkedHorizontalBar(mTrackScroller->GetHorizontalScrollBar());

    mRuler = FindPane<CRulerView>('rulV');
    AddListener(mRuler);
    mRuler->AddListener(this);
    mMarkerView = FindPane<CMarkerView>('mrkV');
    AddListener(mMarkerView);
    mMarkerView->AddListener(this);

    mResolutionPopup = FindPane<CBevelButton>('resC');
    mResolutionPopup->AddListener(this);

    mMiniTimeline = FindPane<CMiniTimelineControl>('mtlC');
    mMiniTimeline->AddListener(this);
    AddListener(mMiniTimeline);
    mMiniTimeline->SetTrackTable(mTrackTable);

    mZoomInButton = FindPane<LBevelButton>('zIn ');
    mZoomOutButton = FindPane<LBevelButton>('zOut');
    mZoomInButton->AddListener(this);
    mZoomOutButton->AddListener(this);
    FindPane<CBevelButton>('OK  ')->AddListener(this);
    FindPane<CBevelButton>('Cncl')->AddListener(this);

    mDocument->GetArchitect().AddListener(this);
}

// ---- Rows ----

void CTimelineWindow::RebuildRows()
{
    // Nothing of the old rows is saved, because fresh views take their selection and expansion
    // from the path and the document. Pointers to cell views do not survive this call.
    TableIndexT rows = 0, cols = 0;
    mNameTable->GetTableSize(rows, cols);
    if (rows > 0) {
        mNameTable->RemoveRows(rows, 1);
        mTrackTable->GetTableSize(rows, cols);
        mTrackTable->RemoveRows(rows, 1);
    }
    STableCell cell(1, 1);
    const int16_t tracks = mDocument->CountTracks();
    for (int16_t i = 1; i <= tracks; ++i) {
        const NodePath path = {i};
        // The call leaves cell at the last row it filled. If track {1} is open with two closed
        // children, it fills rows 1 to 3 and leaves cell.row at 3, so track {2} starts at row 4.
        InsertNodeRows(cell, mDocument->GetNodeKindAt(path), path);
        cell.row = cell.row + 1;
    }
    RefreshTables();
}

// Adds the row of one node and, if the node is open, those of its descendants through
// InsertChildRows, which calls back here for each child. On entry cell is the wanted row, on
// return the last row filled.
void CTimelineWindow::InsertNodeRows(STableCell& cell, int32_t kind, const NodePath& path)
{
    if (!CreateRowViews(cell, kind, path)) {
        // No row: the last row inserted is the one before.
        cell.row = cell.row - 1;
        // A node refused at row 5 hands back 4, so the caller's next step tries row 5 again and no
        // gap is left.
        return;
    }
    if (kind == kCurveRow)
        if (auto* curve = dynamic_cast<ParamCurveNode*>(mDocument->FindNodeByPath(path))) {
            // The node's stored height comes from a file: keep it to what a row can be.
            const int32_t height = std::clamp<int32_t>(curve->GetSetting(), 1, 0x7FFF);
            // A stored 0 becomes 1 and 40000 becomes 32767. Both tables get the same height, or
            // the halves of the rows below would no longer line up.
            mNameTable->SetRowHeight(uint16_t(height), cell.row, cell.row);
            mTrackTable->SetRowHeight(uint16_t(height), cell.row, cell.row);
        }
    auto* view = dynamic_cast<CBaseControlView*>(mNameTable->GetCellPane(cell));
    if (view == nullptr)
        return;
    // The table knows nothing yet of a row just inserted, so a selected node is selected again in
    // the table.
    if (view->IsSelected())
        mNameTable->SelectCell(cell);
    if (view->IsExpanded()) {
        auto* triangle = dynamic_cast<LDisclosureTriangle*>(view->FindPaneByID('Flip'));
        if (triangle == nullptr)
            throw LException('nilP');
        // The triangle has to match the open node. The child rows are inserted right below, not by
        // way of 'Flip' and DisclosureChanged.
        triangle->StoreValue(1);
        cell.row = InsertChildRows(cell.row, path);
        cell.col = 1;
    }
}

// Goes depth first, so the whole subtree of one child is in place before the next child. Returns
// the last row filled, which is the given row itself when no child made one.
uint32_t CTimelineWindow::InsertChildRows(uint32_t row, const NodePath& path)
{
    STableCell cell(row, 1);
    const int16_t children = mDocument->CountChildrenAt(path);
    for (int16_t i = 1; i <= children; ++i) {
        NodePath child = path;
        child.push_back(i);
        cell.row = cell.row + 1;
        cell.col = 1;
        InsertNodeRows(cell, mDocument->GetNodeKindAt(child), child);
    }
    return cell.row;
}

// Builds both halves of a row, connects them to document, tick counter and window, and only then
// inserts the row in the two tables, so an exception while building leaves their row counts equal.
// False means that no row was added.
bool CTimelineWindow::CreateRowViews(STableCell cell, int32_t kind, const NodePath& path)
{
    // A kind without a track view makes no row at all: a row whose right half is missing would
    // break every walk that pairs the two tables.
    if (!IsRowKind(kind))
        return false;
    LPane* made = UReanimator::CreateView(int16_t(kind), mNameTable, this);
    auto* view = dynamic_cast<CBaseControlView*>(made);
    if (view == nullptr) {
        // The resource gave a pane of another class; nothing owns it yet, so it is deleted here.
        delete made;
        return false;
    }
    // Until SetCellPane takes the views, the two unique_ptrs delete them if a step in between
    // throws.
    std::unique_ptr<CBaseControlView> cellOwner(view);
    view->Hide();
    // The path goes in before the document, because a cell may look up its node in SetRenderTree;
    // CTextEditParamCellView throws 'asrt' there if its path is empty.
    view->SetNodePath(path);
    view->SetRenderTree(mDocument);
    view->AddListener(this);
    SDimension16 size;
    view->GetFrameSize(size);
    // A frame height of 0 or less becomes 1, since a negative one would turn into a huge row in
    // the unsigned type.
    const uint16_t height = uint16_t(std::max<int16_t>(size.height, 1));
    view->SetTickCounter(mTickCounter.get());
    mDocument->GetArchitect().AddListener(view);
    mDocument->GetShepherd().AddListener(view);
    Str255 name = {0};
    mDocument->GetNodeNameAt(path, name);
    view->SetCellTitle(name);

    std::unique_ptr<CBaseTrackView> trackOwner(MakeTrackView(kind, mTickCounter.get(), path, mDocument));
    CBaseTrackView* track = trackOwner.get();
    track->Hide();
    track->AddListener(this);
    track->FinishCreate();
    // Both halves hear the architect and the shepherd directly and, through the two calls below,
    // the window's broadcasts as well.
    mDocument->GetArchitect().AddListener(track);
    mDocument->GetShepherd().AddListener(track);
    AddListener(track);
    AddListener(view);

    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Only left and right are used; the height comes from the name half so that both match. The
    // column is at most 32767 wide, so the cast to int16_t does not wrap.
    mTrackTable->GetImageCellBounds(cell, left, top, right, bottom);
    track->ResizeFrameTo(int16_t(right - left), int16_t(height), false);

    // InsertRows takes the row to insert after: for cell.row 4 the new row follows row 3, becomes
    // row 4 and pushes the old one to 5.
    mNameTable->InsertRows(1, cell.row - 1);
    mTrackTable->InsertRows(1, cell.row - 1);
    // From here the tables own the views.
    mNameTable->SetCellPane(cell, cellOwner.release());
    mTrackTable->SetCellPane(cell, trackOwner.release());
    mNameTable->SetRowHeight(height, cell.row, cell.row);
    mTrackTable->SetRowHeight(height, cell.row, cell.row);
    // Rows that exist when the button changes learn of it from the 'expD' broadcast. A row made
    // afterwards has missed that, so it is told here.
    if (mExpandButton != nullptr && mExpandButton->GetValue() != 0)
        view->ExpandOptions();
    view->Show();
    track->Show();
    return true;
}

// A node's descendants directly follow it and have longer paths, so counting stops at the first
// path that is no longer than depth. With {2} at row 3 and {2,1}, {2,1,1} and {3} below it, depth
// is 1 and rows 4 and 5 go.
uint16_t CTimelineWindow::RemoveDeeperRows(uint32_t row, size_t depth)
{
    TableIndexT rows = 0, cols = 0;
    mNameTable->GetTableSize(rows, cols);
    uint16_t count = 0;
    for (TableIndexT r = row + 1; r <= rows; ++r) {
        const NodePath* path = PathOfPane(mNameTable->GetCellPane(STableCell(r, 1)));
        if (path == nullptr || path->size() <= depth)
            break;
        ++count;
    }
    // The rows are counted first and removed in one call per table, so row numbers do not shift
    // during the walk.
    if (count > 0) {
        mNameTable->RemoveRows(count, row + 1);
        mTrackTable->RemoveRows(count, row + 1);
    }
    return count;
}

// Makes the rows follow a state that has already changed, since the cell updates its node before
// it broadcasts 'Flip'. Only rows below cellView are touched, so the view that sent the message
// outlives the call.
void CTimelineWindow::DisclosureChanged(CBaseControlView* cellView)
{
    ThrowIfNil(cellView);
    const bool expanded = cellView->IsExpanded();
    STableCell cell;
    TableIndexT rows = 0, cols = 0;
    mNameTable->GetTableSize(rows, cols);
    for (TableIndexT r = 1; r <= rows; ++r)
        if (mNameTable->GetCellPane(STableCell(r, 1)) == cellView) {
            cell = STableCell(r, 1);
            break;
        }
    // Rows count from 1, so 0 means that the view was not found.
    if (cell.row == 0)
        return;
    const NodePath path = cellView->GetNodePath();
    if (expanded) {
        InsertChildRows(cell.row, path);
    } else if (RemoveDeeperRows(cell.row, path.size()) > 0) {
        LCommander::SetUpdateCommandStatus(true);
    }
    RefreshTables();
    UpdatePort();
}

// Replaces only the rows below the given one and keeps that row's own view. The cell (0, 0), which
// FindRowForPath returns for a path without a row, leads to a full rebuild instead.
void CTimelineWindow::RefreshRowChildren(STableCell cell)
{
    if (cell.row == 0 && cell.col == 0) {
        RebuildRows();
        return;
    }
    auto* view = dynamic_cast<CBaseControlView*>(mNameTable->GetCellPane(STableCell(cell.row, 1)));
    if (view == nullptr) {
        RebuildRows();
        return;
    }
    // The last row too: an expanded node that gains its first children shows them at once.
    const NodePath path = view->GetNodePath();
    RemoveDeeperRows(cell.row, path.size());
    if (view->IsExpanded())
        InsertChildRows(cell.row, path);
    RefreshTables();
}

STableCell CTimelineWindow::FindRowForPath(const NodePath& path)
{
    if (mNameTable == nullptr)
        return STableCell(0, 0);
    TableIndexT rows = 0, cols = 0;
    mNameTable->GetTableSize(rows, cols);
    for (TableIndexT r = 1; r <= rows; ++r) {
        const NodePath* shown = PathOfPane(mNameTable->GetCellPane(STableCell(r, 1)));
        if (shown != nullptr && *shown == path)
            return STableCell(r, 1);
    }
    return STableCell(0, 0);
}

void CTimelineWindow::RefreshTables()
{
    mNameTable->Refresh();
    mTrackTable->Refresh();
}

// Treats the parameter as a bare address and compares it with the known rows, so it is not
// dereferenced. With several base classes the address of the whole object may differ from that of
// its CBaseControlView part, hence the two comparisons.
CBaseControlView* CTimelineWindow::FindCellView(void* parameter)
{
    if (parameter == nullptr || mNameTable == nullptr)
        return nullptr;
    TableIndexT rows = 0, cols = 0;
    mNameTable->GetTableSize(rows, cols);
    for (TableIndexT r = 1; r <= rows; ++r) {
        auto* view = dynamic_cast<CBaseControlView*>(mNameTable->GetCellPane(STableCell(r, 1)));
        if (view != nullptr && (dynamic_cast<void*>(view) == parameter || static_cast<void*>(view) == parameter))
            return view;
    }
    return nullptr;
}

// ---- Messages ----

void CTimelineWindow::ListenToMessage(MessageT message, void* parameter)
{
    switch (message) {
    case UserPrefs::ChangedMessage:
        if (parameter != nullptr) {
            const int32_t item = *static_cast<const int32_t*>(parameter);
            if (item == kPrefShowMaskTracks || item == kPrefShowTransformTracks)
                RebuildRows();
        }
        break;
    case 'pvSC':
    case 'nwPV':
    case 900:
    case 901:
        BroadcastMessage(message, parameter);
        break;
    case 16:
    case 17:
        RebuildRows();
        break;
    case 'Flip':
        if (parameter == nullptr)
            throw LException('nilP');
        if (CBaseControlView* view = FindCellView(parameter))
            DisclosureChanged(view);
        break;
    case 'expD':
        BroadcastMessage(message, parameter);
        UpdateResolutionPopup();
        break;
    case 'DBdg':
        UpdateResolutionPopup();
        break;
    case 'ScrH':
        if (parameter != nullptr) {
            int32_t distance = *static_cast<const int32_t*>(parameter);
            // Tracks and ruler move by the same distance, or the frames would no longer sit under
            // their ruler marks.
            mTrackScroller->ScrollHorizontally(distance);
            mRulerScroller->ScrollHorizontally(distance);
            BroadcastMessage(msg_HorizontalScroll, &distance);
            DrawMiniTimelineNow();
        }
        break;
    case 'ScrV':
        if (parameter != nullptr) {
            int32_t distance = *static_cast<const int32_t*>(parameter);
            mTrackScroller->ScrollVertically(distance);
            mNameScroller->ScrollVertically(distance);
            BroadcastMessage(msg_VerticalScroll, &distance);
        }
        break;
    case 'chCH':
        if (auto* view = static_cast<CBaseCellView*>(parameter)) {
            const int32_t height = view->GetRequestedHeight();
            // The row is looked up by path, which both halves share, so either half may ask. A
            // height of 0 or less is ignored, as is a view without a row, and a height above 32767
            // is cut to that.
            const STableCell cell = FindRowForPath(view->GetNodePath());
            if (cell.row != 0 && height > 0) {
                const uint16_t h = uint16_t(std::min<int32_t>(height, 0x7FFF));
                mNameTable->SetRowHeight(h, cell.row, cell.row);
                mTrackTable->SetRowHeight(h, cell.row, cell.row);
            }
        }
        break;
    case 'resM':
        // A scale taken from the popup replaces the fit to the window's width.
        mFitToWidth = false;
        if (mTickCounter != nullptr)
            SetPixelsPerFrame(GetResolutionPixelsPerFrame());
        break;
    case 'zIn ':
        ZoomIn();
        break;
    case 'zOut':
        ZoomOut();
        break;
    case 'resC':
        if (parameter != nullptr && mTickCounter != nullptr) {
            const float scale = *static_cast<const float*>(parameter);
            // An unchanged scale stops here, so it causes no new column width, broadcast or
            // redraw.
            if (scale != mTickCounter->GetPixelsPerFrame())
                SetPixelsPerFrame(scale);
        }
        break;
    case 15:
        // Set by PlayStopped and used up here, so the view jumps to the current time once per stop
        // and not at later messages of this kind.
        if (mRevealAfterStop) {
            mRevealAfterStop = false;
            RevealCurrentTime();
        }
        LCommander::SetUpdateCommandStatus(true);
        BroadcastMessage('CTIp', nullptr);
        break;
    case 'CTIp':
        LCommander::SetUpdateCommandStatus(true);
        BroadcastMessage('CTIp', nullptr);
        break;
    case 'KFdg':
        LCommander::SetUpdateCommandStatus(true);
        break;
    case msg_HorizontalScroll:
        BroadcastMessage(message, parameter);
        DrawMiniTimelineNow();
        break;
    case 14:
        UpdateResolutionPopup();
        BroadcastMessage(message, nullptr);
        break;
    case 8:
    case 24:
    case 26:
        // Only the rows below the named node are made again. Without a path the rows stay as they
        // are, but the broadcast still goes out: 26 is passed on as 6, while 8 and 24 are both
        // passed on as 8.
        if (parameter != nullptr)
            RefreshRowChildren(FindRowForPath(*static_cast<const NodePath*>(parameter)));
        BroadcastMessage(message == 26 ? 6 : 8, nullptr);
        break;
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 18:
    case 19:
        BroadcastMessage(message, nullptr);
        break;
    case 12:
        BroadcastMessage(message, nullptr);
        // The name cells draw the selection too but do not listen for it; Select All and the
        // other selections made outside the tables reach them only so.
        if (mNameTable != nullptr)
            mNameTable->Refresh();
        break;
    case 6:
    case 9:
    case 10:
    case 11:
        // The rows are rebuilt before the message is passed on, so the new views are the ones that
        // hear it.
        RebuildRows();
        BroadcastMessage(message, nullptr);
        break;
    case 'TofD':
        // Making the window the target takes the keyboard away from the text field.
        MakeTarget();
        break;
    default:
        break;
    }
}

// ---- Playback ----

void CTimelineWindow::FramePlayed(int32_t frame)
{
    try {
        // Looked up without FindPane, which would throw if the field were missing; here the frame
        // is simply not shown.
        if (auto* field = dynamic_cast<CTimeCodeControl*>(FindPaneByID('TmCd')))
            field->SetFrameAndDraw(frame);
    } catch (...) {
        // A field that cannot draw must not stop the player.
    }
}

void CTimelineWindow::PlayStopped()
{
    // The player moves the document to the last played frame right after this.
    mRevealAfterStop = true;
}

// Scrolls only if the current time lies outside the visible part of the ruler, and does nothing
// while the ruler has no visible width.
void CTimelineWindow::RevealCurrentTime()
{
    if (mTickCounter == nullptr || mRuler == nullptr || GetHost() == nullptr)
        return;
    Rect port, revealed;
    mRuler->CalcPortFrameRect(port);
    mRuler->CalcRevealedRect(revealed);
    if (revealed.right <= revealed.left)
        return;
    SPoint32 scroll;
    mRuler->GetScrollPosition(scroll);
    // The position in the port: the ruler's left edge, less what is scrolled away, plus the
    // frame's offset. A negative current frame counts as 0. The test below asks for two pixels of
    // room at the right edge.
    const int32_t x =
        port.left - scroll.h + mTickCounter->FrameToPosition(uint32_t(std::max(0, GetHost()->GetCurrentFrame())));
    if (x >= revealed.left && x + 2 <= revealed.right)
        return;
    // Centred, so the frames on both sides of it show too.
    int32_t distance = x - (revealed.left + revealed.right) / 2;
    // With 200 to 1000 revealed and x at 1500, the distance is 1500 - 600 = 900, which brings the
    // frame to the middle at 600. Going through 'ScrH' moves tracks, ruler and mini timeline
    // together.
    ListenToMessage('ScrH', &distance);
}

void CTimelineWindow::DrawMiniTimelineNow()
{
    // Draws at once instead of waiting for an update, so the control keeps up with scrolling;
    // hidden or without drawing focus it is left alone.
    if (mMiniTimeline != nullptr && mMiniTimeline->IsVisible() && mMiniTimeline->FocusDraw())
        mMiniTimeline->DrawSelf();
}

// ---- Time scale ----

uint16_t CTimelineWindow::ColumnWidth(uint32_t width)
{
    // Pane coordinates are 16-bit: wider columns would wrap.
    return uint16_t(std::min<uint32_t>(width, 0x7FFF));
}

int32_t CTimelineWindow::TrackTableWidth()
{
    SDimension16 size = {0, 0};
    if (mTrackTable != nullptr)
        mTrackTable->GetFrameSize(size);
    return size.width;
}

float CTimelineWindow::GetResolutionPixelsPerFrame()
{
    ThrowIfNil(mResolutionPopup);
    // The popup's current item gives a command, and the command with the host's frame rate gives
    // the scale.
    const int16_t command = mResolutionPopup->CommandForMenuItem(mResolutionPopup->GetCurrentMenuItem());
    return CTickCounter::PixelsPerFrameForCommand(command, GetHost()->GetFrameRate());
}

void CTimelineWindow::SetPixelsPerFrame(float pixelsPerFrame)
{
    if (mTickCounter == nullptr)
        return;
    // The counter takes the new scale first, because the extent read next depends on it. The
    // column is then at least as wide as the table's frame, so a short timeline still fills it.
    mTickCounter->SetPixelsPerFrame(pixelsPerFrame);
    const uint32_t extent = uint32_t(mTickCounter->GetTimelineExtent());
    uint16_t width = ColumnWidth(std::max(extent, uint32_t(TrackTableWidth())));
    mTrackTable->SetColWidth(width, 1, 1);
    BroadcastMessage('tvwC', &width);
    mMiniTimeline->Refresh();
    mTrackTable->Refresh();
}

void CTimelineWindow::UpdateResolutionPopup()
{
    if (mResolutionPopup == nullptr || mTickCounter == nullptr)
        return;
    ScaleOwner owner(*this);
    ResolutionPopupLimits::UpdateResolutionPopup(*mResolutionPopup, owner);
}

void CTimelineWindow::DoSetBounds(const Rect& bounds)
{
    CNoDeactivateWindow::DoSetBounds(bounds);
    // The fit depends on the window's width, so it is worked out again after a resize. Before a
    // document is bound the call returns at its null tests.
    UpdateResolutionPopup();
}

void CTimelineWindow::ZoomIn()
{
    if (mTickCounter == nullptr)
        return;
    // FitScale is capped at the maximum, so this test holds when the whole effect already fits at
    // the finest zoom. If the fit is 12 and the maximum 8, FitScale gives 8 and there is nothing
    // left to zoom into.
    const float maximum = mTickCounter->GetMaxPixelsPerFrame();
    if (maximum <= FitScale())
        return;
    // Zoomed in, the scale is no longer the fit, and a later resize keeps it.
    mFitToWidth = false;
    SetPixelsPerFrame(maximum);
    if (mResolutionPopup != nullptr) {
        ScaleOwner owner(*this);
        ResolutionPopupLimits::ShowFinestItem(*mResolutionPopup, owner);
    }
}

float CTimelineWindow::FitScale()
{
    // A short effect in a wide window fits even at the finest zoom: fitting it then means that
    // zoom, not frames stretched past it.
    return std::min(mTickCounter->GetFitPixelsPerFrame(TrackTableWidth()), mTickCounter->GetMaxPixelsPerFrame());
}

void CTimelineWindow::ZoomOut()
{
    if (mTickCounter == nullptr)
        return;
    // Stays set until ZoomIn or 'resM' clears it.
    mFitToWidth = true;
    // Through the popup's limits, which apply the fit and show the item nearest to it.
    if (mResolutionPopup != nullptr)
        UpdateResolutionPopup();
    else
        SetPixelsPerFrame(FitScale());
}

int32_t CTimelineWindow::ScaleOwner::GetDurationFrames()
{
    return mWindow.mTickCounter->GetDuration();
}

// Hands the popup's limits the same capped fit that ZoomIn compares with, so the two agree on what
// fits.
float CTimelineWindow::ScaleOwner::GetFitPixelsPerFrame()
{
    return mWindow.FitScale();
}

// The window paints nothing itself; its panes do the drawing.
void CTimelineWindow::DrawSelf() {}
