/*
 * Shows the selected node's parameters and options on tabbed pages and turns edits of them into
 * undoable actions. Messages from the document, its shepherd and its architect meet those of the
 * views in ListenToMessage. Changes of structure or selection go to RebuildPages, while changes of
 * value only sync the views already there. Single values, options, locks and interpolations are
 * compared with the document before an action is posted, so a view that repeats the model posts
 * nothing. A drag makes one action, posted at its first movement and updated as it goes on.
 * SetRenderTree needs the tabs and panels that FinishCreateSelf finds.
 */
#include "editor/params/CControlWindow.h"
#include "aehost/AEParamEntry.h"
#include "aehost/AEPluginHandler.h"
#include "base/EditorHost.h"
#include "base/Host.h"
#include "editor/controls/ParamRangeAlert.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/RenderTree.h"
#include "editor/params/CGasketTable.h"
#include "editor/params/CInterpolationButton.h"
#include "editor/params/CMediaView.h"
#include "editor/params/CMultiParamView.h"
#include "editor/params/COptionView.h"
#include "editor/params/CParamColorView.h"
#include "editor/params/CParamView.h"
#include "editor/params/CXYParamView.h"
#include "editor/params/TabSets.h"
#include "editor/undo/KeyFrameActions.h"
#include "editor/undo/TrackActions.h"
#include "filters/framework/AEPluginFilter.h"
#include "framework/LMultiPanelView.h"
#include "framework/LPageController.h"
#include "framework/StTargetAside.h"
#include "framework/UGAColorRamp.h"
#include "framework/UReanimator.h"
#include "port/LException.h"
#include "port/StringHelpers.h"
#include "port/XGrafPort.h"
#include "port/XTrackable.h"
#include <cstring>
#include <memory>

namespace {

enum : int32_t {
    kShapeTrackKind = 12100,
    kChannelKind = 12120,
    kFilterTrackKind = 12130,
    kParamRowKind = 12140,
    kColorParamRowKind = 12150,
    kCurveRowKind = 12160,
    kContainerTrackKind = 12170,
};

constexpr int16_t kParamNamesList = 600;
constexpr PaneIDT kMediaViewPane = 'MeDA';

// The channel kind is left out on purpose: WalkPage handles it separately through its media view,
// and WantedTabSet asks the architect for a set only for the kinds listed here.
bool IsTrackKind(int32_t kind)
{
    switch (kind) {
    case kShapeTrackKind:
    case kFilterTrackKind:
    case kParamRowKind:
    case kColorParamRowKind:
    case kCurveRowKind:
    case kContainerTrackKind:
        return true;
    default:
        return false;
    }
}

template <typename T>
T* FindPaneOf(LView* view, PaneIDT id)
{
    return ThrowIfNil(dynamic_cast<T*>(view->FindPaneByID(id)));
}

// An option view that holds a multi-panel view (the option popup box) chooses which of its panels
// show, and so which parameters the track's tree lists.
bool ChoosesPanels(LView* view)
{
    const int32_t count = view->CountSubPanes();
    for (int32_t i = 1; i <= count; ++i) {
        LPane* pane = view->GetSubPaneAt(i);
        if (dynamic_cast<LMultiPanelView*>(pane) != nullptr)
            return true;
        if (auto* inner = dynamic_cast<LView*>(pane); inner != nullptr && ChoosesPanels(inner))
            return true;
    }
    return false;
}

}  // namespace

// The action a drag posts at its first movement. The history may drop it at any time (the undoer
// runs and deletes an action it does not keep, a replaced effect clears what came before): the
// window hears of that here, so it never writes into an action that is gone.
class CDragParamChangeAction : public CParamChangeAction {
public:
    CDragParamChangeAction(CControlWindow* window, const NodePath& path, KeyFrameShepherd* shepherd, float time,
                           float value, int32_t paramId)
        : CParamChangeAction(path, shepherd, time, value, paramId, true), mWindow(window)
    {
    }
    ~CDragParamChangeAction() override
    {
        // The pointers are compared because the window may already hold the action of a later
        // drag, which the end of this one must not clear.
        if (mWindow != nullptr && mWindow->mPending == this)
            mWindow->mPending = nullptr;
    }
    void ForgetWindow() { mWindow = nullptr; }

private:
    CControlWindow* mWindow;
};

CControlWindow::CControlWindow(LStream* stream) : CNoDeactivateWindow(stream) {}

CControlWindow::~CControlWindow()
{
    BroadcastMessage(msg_Deleted, nullptr);
    // A posted action can outlive the window in the history, so its pointer back to the window has
    // to be cut here; one not yet posted is deleted.
    ForgetPendingAction();
}

void CControlWindow::FinishCreateSelf()
{
    CNoDeactivateWindow::FinishCreateSelf();
    // The panels show on grey 3 of the ramp rather than the window's white.
    mBackColor = UGAColorRamp::GetColor(3);
    // The colour is stored before the flag goes up, since both colour methods below use mBackColor
    // as soon as the flag is set.
    mGreyBack = true;
    ApplyForeAndBackColors();
    mTabs = FindPaneOf<LPageController>(this, msg_Tabs);
    mPanels = FindPaneOf<LMultiPanelView>(this, 'MPVW');
    // The multi-panel view first: on a tab click it has switched before the window hears 'TABS'.
    mTabs->AddListener(mPanels);
    mTabs->AddListener(this);
    ListenToParamViews(this);
}

void CControlWindow::GetForeAndBackColors(RGBColor* fore, RGBColor* back) const
{
    CNoDeactivateWindow::GetForeAndBackColors(fore, back);
    if (back != nullptr && mGreyBack)
        *back = mBackColor;
}

void CControlWindow::ApplyForeAndBackColors() const
{
    CNoDeactivateWindow::ApplyForeAndBackColors();
    if (mGreyBack && GetWindowPort() != nullptr)
        GetWindowPort()->SetBackColor(&mBackColor);
}

void CControlWindow::ListenToParamViews(LView* view)
{
    const int32_t count = view->CountSubPanes();
    for (int32_t i = 1; i <= count; ++i) {
        LPane* pane = view->GetSubPaneAt(i);
        LBroadcaster* broadcaster = nullptr;
        if (auto* param = dynamic_cast<CParamView*>(pane))
            broadcaster = param;
        else if (auto* option = dynamic_cast<COptionView*>(pane))
            broadcaster = option;
        else if (auto* group = dynamic_cast<CMultiParamView*>(pane))
            broadcaster = group;
        else if (auto* xy = dynamic_cast<CXYParamView*>(pane))
            broadcaster = xy;
        // The walk is repeated each time a page is shown, so the test keeps a view from being
        // heard twice, which would handle each of its edits twice.
        if (broadcaster != nullptr && !broadcaster->HasListener(this))
            broadcaster->AddListener(this);
        // Views already matched are entered as well, because a group or an XY view can hold
        // parameter views that broadcast for themselves.
        if (auto* inner = dynamic_cast<LView*>(pane))
            ListenToParamViews(inner);
    }
}

void CControlWindow::SetRenderTree(RenderTree* document)
{
    RenderTreeDependent::SetRenderTree(document);
    // These are three separate broadcasters, and the window needs them all: ListenToMessage takes
    // their messages through one switch. The test lets the same document be set again without
    // doubling them.
    for (LBroadcaster* broadcaster : {static_cast<LBroadcaster*>(document),
                                      static_cast<LBroadcaster*>(&document->GetShepherd()),
                                      static_cast<LBroadcaster*>(&document->GetArchitect())}) {
        if (!broadcaster->HasListener(this))
            broadcaster->AddListener(this);
    }
    RebuildPages();
    // RebuildPages may find the right tab set already shown and then only syncs, so ranges and
    // titles are set here for the new document. Configuring puts defaults into the parameter
    // views, which is why a sync has to follow.
    ConfigurePage();
    SyncPage();
}

int16_t CControlWindow::WantedTabSet(const NodePath& path) const
{
    if (path.empty())
        return kBlankTabSet;
    const int32_t kind = mDocument->GetNodeKindAt(path);
    // Kinds that are no track kind pass 0 as their track set, which leaves the choice to the kind
    // alone.
    const int32_t trackSet = IsTrackKind(kind) ? mDocument->GetArchitect().GetTabSetID(path) : 0;
    return int16_t(ChooseTabSet(kind, trackSet));
}

void CControlWindow::SendShownTab()
{
    // The listeners get a pointer to this local, so they must read the index during the broadcast.
    // It is 0 while there are no panels.
    int16_t index = mPanels != nullptr ? mPanels->GetCurrentIndex() : 0;
    if (mDocument != nullptr)
        mDocument->BroadcastMessage(msg_ShownTab, &index);
}

void CControlWindow::RebuildPages()
{
    ThrowIfNil(mDocument);
    // The fields of a page that goes commit their text, and the new page's views are set from the
    // document: neither is the user's edit (after an Undo it would post over the redo history).
    struct Rebuilding {
        bool& flag;
        // The earlier value is put back rather than false, so a rebuild that runs inside another
        // leaves the outer one still guarded.
        const bool was;
        explicit Rebuilding(bool& f) : flag(f), was(f) { flag = true; }
        ~Rebuilding() { flag = was; }
    } rebuilding(mRebuildingPages);
    const NodePath path = mDocument->GetSelectedPath();
    const int16_t wanted = WantedTabSet(path);
    // The plug-in page is made for the plug-in at hand, so it is never reused.
    if (wanted == mTabSet && wanted != kPluginTabSet) {
        SyncPage();
        SendShownTab();
        return;
    }
    ClearPages();
    // Set before the pages are made, because TitleView looks at it while PageShown configures
    // them. It also stays set when loading fails, so asking for the same set again does not try
    // again.
    mTabSet = wanted;
    try {
        // A set that cannot be read leaves the window empty until another set is asked for.
        TabSet set;
        if (!LoadTabSet(wanted, set))
            return;
        for (int16_t page : set.pages)
            mPanels->AddPanel(page);
        // Quietly: the panel is switched and shown below, once.
        mTabs->StopBroadcasting();
        mTabs->AddPageTitles(wanted);
        mTabs->SetValue(1);
        mTabs->StartBroadcasting();
        mPanels->SwitchToPanel(1);
        PageShown();
        mTabs->RecalcLayout();
        if (wanted == kMediaTabSet)
            FindPaneOf<CMediaView>(ThrowIfNil(mPanels->GetCurrentPanel()), kMediaViewPane)->SetRenderTree(mDocument, path);
        if (wanted == kPluginTabSet) {
            BuildPluginPage();
            // The rows came after the page was shown: they hold the defaults until synced, and
            // the page is rebuilt after every Undo and Redo.
            ConfigurePage();
            SyncPage();
        }
    } catch (const LException&) {
        // The rebuild ends here; what was built so far stays.
        mTabs->StartBroadcasting();
    }
}

void CControlWindow::ClearPages()
{
    // The set is forgotten together with its pages, so RebuildPages does not take it as still
    // shown. ShowReplacedEffect relies on this to get new pages when the new effect wants the same
    // set.
    mTabSet = 0;
    ThrowIfNil(mPanels);
    // Going from the last panel to the first keeps the indices of those still to be removed: three
    // panels go as 3, 2, 1. RemovePanel hands the panel back, and it is deleted here.
    for (int16_t index = mPanels->CountPanels(); index >= 1; --index)
        delete mPanels->RemovePanel(index);
    mPanels->Refresh();
    ThrowIfNil(mTabs)->RemoveAllPages();
}

void CControlWindow::PageShown()
{
    LView* panel = ThrowIfNil(mPanels)->GetCurrentPanel();
    if (panel != nullptr)
        ListenToParamViews(panel);
    // The order matters: configuring writes the parameters' defaults into the views, and the sync
    // then replaces them with the values at hand. The other way round the page would show
    // defaults.
    ConfigurePage();
    SyncPage();
    SendShownTab();
}

void CControlWindow::ConfigurePage()
{
    WalkPage(PageWalk::Configure);
}

void CControlWindow::SyncPage()
{
    WalkPage(PageWalk::Sync);
}

void CControlWindow::WalkPage(PageWalk walk)
{
    LView* panel = ThrowIfNil(mPanels)->GetCurrentPanel();
    ThrowIfNil(mDocument);
    const NodePath path = mDocument->GetSelectedPath();
    // With no page or no selected node there is nothing to fill, and both walks end quietly.
    if (panel == nullptr || path.empty())
        return;
    const int32_t kind = mDocument->GetNodeKindAt(path);
    if (IsTrackKind(kind)) {
        if (walk == PageWalk::Configure)
            ConfigureParamViews(panel, path);
        else
            SyncParamViews(panel, path);
    } else if (kind == kChannelKind) {
        // A channel has no separate configuring step, so both walks end in the same update of its
        // media view, which must be on the page.
        FindPaneOf<CMediaView>(panel, kMediaViewPane)->UpdateFromModel(path);
    }
}

void CControlWindow::TitleView(LPane* view, int32_t id, const NodePath& path)
{
    Str255 title = {0};
    if (mTabSet == kPluginTabSet) {
        AEPluginFilter* filter = ThrowIfNil(mDocument->GetArchitect().GetPluginFilter(path));
        ThrowIfNil(dynamic_cast<AEPluginHandler*>(&filter->GetHandler()))->GetParamName(uint32_t(id), title);
    } else {
        // The string list counts from 1 while ids count from 0: id 0 takes string 1 and id 12
        // takes string 13.
        GetIndexedString(kParamNamesList, int16_t(id + 1), title, 255);
    }
    view->SetDescriptor(title);
}

// A colour travels as its bits: compared and set whole, redrawn only on a change.
static void ShowColorBits(CParamColorView& colour, uint32_t bits)
{
    if (colour.GetColor() != bits) {
        colour.SetColor(bits);
        colour.Refresh();
    }
}

// Gives every parameter view below this one its default, its ranges and its title, by the id kept
// in the view's user constant. Colours, options and locks get their current state at once; the
// numeric views hold defaults until SyncParamViews runs.
void CControlWindow::ConfigureParamViews(LView* view, const NodePath& path)
{
    KeyFrameShepherd& shepherd = mDocument->GetShepherd();
    const int32_t count = view->CountSubPanes();
    for (int32_t i = 1; i <= count; ++i) {
        LPane* pane = view->GetSubPaneAt(i);
        if (auto* param = dynamic_cast<CParamView*>(pane)) {
            const int32_t p = param->GetUserCon();
            if (auto* colour = dynamic_cast<CParamColorView*>(param)) {
                ShowColorBits(*colour, shepherd.GetParamBits(path, p));
            } else {
                param->SetValue(shepherd.GetParamDefault(path, p, true));
                // Two ranges go in: the outer limits as the float attributes, and the soft limits
                // as the control's own minimum and maximum.
                param->SetFloatAttribute1(shepherd.GetParamMin(path, p, true));
                param->SetMinimum(shepherd.GetParamSoftMin(path, p, true));
                param->SetFloatAttribute2(shepherd.GetParamMax(path, p, true));
                param->SetMaximum(shepherd.GetParamSoftMax(path, p, true));
            }
            TitleView(param, p, path);
        } else if (auto* option = dynamic_cast<COptionView*>(pane)) {
            const int32_t o = option->GetUserCon();
            if (mTabSet == kPluginTabSet)
                TitleView(option, o, path);
            option->SetValue(mDocument->GetArchitect().GetTrackOption(path, o));
        } else if (auto* group = dynamic_cast<CMultiParamView*>(pane)) {
            group->SetLocked(shepherd.IsParamLocked(path, group->GetLockParamID()) ? 1 : 0);
        }
        if (auto* inner = dynamic_cast<LView*>(pane))
            ConfigureParamViews(inner, path);
    }
}

// Brings the views below this one to the document's state without touching ranges or titles. It
// runs on every change of frame, so parameter views are redrawn only where something differs;
// options and groups are set and redrawn each time.
void CControlWindow::SyncParamViews(LView* view, const NodePath& path)
{
    KeyFrameShepherd& shepherd = mDocument->GetShepherd();
    const int32_t count = view->CountSubPanes();
    for (int32_t i = 1; i <= count; ++i) {
        LPane* pane = view->GetSubPaneAt(i);
        if (auto* param = dynamic_cast<CParamView*>(pane)) {
            const int32_t p = param->GetUserCon();
            if (auto* colour = dynamic_cast<CParamColorView*>(param)) {
                ShowColorBits(*colour, shepherd.GetParamBits(path, p));
            } else {
                const float v = shepherd.GetParamValue(path, p);
                // Exact: a NaN on either side counts as a difference.
                if (!(param->GetValue() == v)) {
                    param->SetValue(v);
                    param->Refresh();
                }
            }
            const int16_t k = shepherd.GetInterpolation(path, p);
            if (param->GetMenuChoice() != k) {
                param->SetMenuChoice(k);
                param->Refresh();
            }
        } else if (auto* option = dynamic_cast<COptionView*>(pane)) {
            option->SetValue(mDocument->GetArchitect().GetTrackOption(path, option->GetUserCon()));
            option->Refresh();
        } else if (auto* group = dynamic_cast<CMultiParamView*>(pane)) {
            group->SetLocked(shepherd.IsParamLocked(path, group->GetLockParamID()) ? 1 : 0);
            group->Refresh();
        }
        if (auto* inner = dynamic_cast<LView*>(pane))
            SyncParamViews(inner, path);
    }
}

void CControlWindow::BuildPluginPage()
{
    ThrowIfNil(mDocument);
    const NodePath path = mDocument->GetSelectedPath();
    LView* panel = ThrowIfNil(ThrowIfNil(mPanels)->GetCurrentPanel());
    Rect tabs;
    ThrowIfNil(mTabs)->CalcPortFrameRect(tabs);
    LView* gasket = FindPaneOf<LView>(panel, 'Gask');
    SDimension16 size;
    GetFrameSize(size);
    // The gasket takes the window's full width and the height the tabs leave: a window 400 high
    // with tabs 24 high gives 376.
    gasket->ResizeFrameTo(size.width, int16_t(size.height - (tabs.bottom - tabs.top)), true);

    AEPluginFilter* filter = ThrowIfNil(mDocument->GetArchitect().GetPluginFilter(path));
    CGasketTable* table = FindPaneOf<CGasketTable>(panel, 'GkTb');
    table->InsertCols(1, 0);
    Str255 name = {0};
    filter->GetName(name);
    // The tabs are replaced by a single one bearing the plug-in's name. Broadcasting is off
    // meanwhile, as a reported tab change would run PageShown in the middle of the build.
    mTabs->StopBroadcasting();
    mTabs->RemoveAllPages();
    mTabs->AddPage(name);
    mTabs->SetValue(1);
    mTabs->StartBroadcasting();
    mTabs->RecalcLayout();

    // A slot without a hosted plug-in has no parameters to show.
    auto* handler = dynamic_cast<AEPluginHandler*>(&filter->GetHandler());
    const uint32_t count = handler != nullptr ? handler->GetParamCount() : 0;
    // The rows' fields answer to the commander every other page's views answer to (the window's
    // tab group): under the window itself, Tab would pass them by and never commit a typed number.
    LCommander* commander = this;
    for (LView* v = table; v != nullptr; v = v->GetSuperView()) {
        if (auto* c = dynamic_cast<LCommander*>(v)) {
            commander = c;
            break;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        TableIndexT rows = 0, columns = 0;
        // The row count is read again for each parameter because some types make no row. With a
        // slider, a layer and a colour, the colour goes into row 2, not row 3.
        table->GetTableSize(rows, columns);
        AEParamEntry entry;
        handler->CopyParamEntry(i, entry);
        const int32_t id = entry.GetId();
        LView* row = nullptr;
        auto make = [&](int16_t resource) { return ThrowIfNil(dynamic_cast<LView*>(UReanimator::CreateView(resource, table, commander))); };
        switch (entry.GetType()) {
        case PF_Param_SLIDER:
        case PF_Param_FIX_SLIDER:
        case 10:  // a float slider
            row = make(3601);
            // The id in the user constant is the link back to the plug-in's parameter:
            // configuring, syncing and edits all find the parameter by it, so it has to be set
            // before ConfigurePage runs.
            FindPaneOf<CParamView>(row, 'SPrm')->SetUserCon(id);
            break;
        case PF_Param_ANGLE:
            row = make(3602);
            FindPaneOf<CParamView>(row, 'DPrm')->SetUserCon(id);
            break;
        case PF_Param_CHECKBOX:
            row = make(3606);
            FindPaneOf<COptionView>(row, 'COpt')->SetUserCon(id);
            break;
        case PF_Param_COLOR:
            row = make(3604);
            FindPaneOf<CParamColorView>(row, 'CPrm')->SetUserCon(id);
            break;
        case PF_Param_POINT: {
            row = make(3603);
            CXYParamView* xy = FindPaneOf<CXYParamView>(row, 'XYvw');
            xy->SetXParamID(id);
            // A point is two parameters to the views. X takes the plug-in's id and Y that id plus
            // 1000, so id 7 becomes 7 and 1007.
            xy->SetYParamID(id + 1000);
            xy->AddParamListener(this);
            break;
        }
        case PF_Param_POPUP: {
            row = make(3605);
            COptionPopupView* popup = FindPaneOf<COptionPopupView>(row, 'POpt');
            popup->SetUserCon(id);
            // The plug-in's choices; the view owns the menu from here on.
            std::unique_ptr<XMenu> menu(handler->BuildPopupMenu(uint32_t(id)));
            popup->SetOptionMenu(id, menu.release());
            break;
        }
        default:  // layers, custom data, paths and group marks have no row
            break;
        }
        if (row == nullptr)
            continue;
        // PageShown made its listening walk before these rows existed, so each row is walked as it
        // is made.
        ListenToParamViews(row);
        // Inserting after the last row makes the new one number rows + 1, which is the number the
        // height and the cell use below.
        table->InsertRows(1, rows);
        SDimension16 rowSize;
        row->GetFrameSize(rowSize);
        table->SetRowHeight(uint16_t(rowSize.height), rows + 1, rows + 1);
        const STableCell cell(rows + 1, 1);
        table->SetCellPane(cell, row);
        table->PlacePaneInCell(row, cell);
    }
}

float CControlWindow::Now() const
{
    Host* host = GetHost();
    // Testing the frame count also keeps the division below from dividing by zero.
    if (host == nullptr || host->GetFrameCount() <= 0)
        return 0.0f;
    // Time is a fraction of the whole length: frame 30 of 120 gives 0.25.
    return float(host->GetCurrentFrame()) / float(host->GetFrameCount());
}

void CControlWindow::ForgetPendingAction()
{
    CDragParamChangeAction* pending = mPending;
    const bool posted = mPendingPosted;
    // Both members are cleared before the delete below, so the action's destructor finds that the
    // window no longer holds it. Who owns the action depends on the flag: the window until it is
    // posted, the history afterwards.
    mPending = nullptr;
    mPendingPosted = false;
    if (pending == nullptr)
        return;
    if (posted)
        pending->ForgetWindow();  // the history's now
    else
        delete pending;
}

void CControlWindow::BeginDrag(CParamView* view, const NodePath& path)
{
    ForgetPendingAction();
    const int32_t p = view->GetUserCon();
    // Parameter ids start at 1. For a view without one no action is made, and TrackDrag then
    // writes nothing either.
    if (p < 1 || path.empty())
        return;
    // The snapshot is the state before the drag.
    mPending = new CDragParamChangeAction(this, path, &mDocument->GetShepherd(), Now(), view->GetValue(), p);
    mPendingPosted = false;
}

void CControlWindow::TrackDrag(CParamView* view, const NodePath& path)
{
    // Read first: posting redoes the action, whose messages sync the page, and a view that is not
    // holding its own drag would show the document's value again.
    const float value = view->GetValue();
    if (mPending != nullptr && !mPendingPosted) {
        // The flag goes up before the post, because from then on the history owns the action. If
        // posting leads back to ForgetPendingAction, the action is only cut loose and not deleted
        // under the history.
        mPendingPosted = true;
        // If the history does not keep it, it is gone by the time this returns, and mPending
        // with it.
        PostAction(mPending);
    }
    const int32_t p = view->GetUserCon();
    if (p < 1 || path.empty())
        return;
    KeyFrameShepherd& shepherd = mDocument->GetShepherd();
    // Written this way, a NaN on either side counts as a change.
    if (!(value == shepherd.GetParamValue(path, p))) {
        // Movements go straight to the shepherd instead of through further actions: a drag from 10
        // over 12 to 15 leaves one undo step.
        shepherd.SetParamValue(path, p, value, true);
        // A redo after an undo restores the drag's last value.
        if (mPending != nullptr)
            mPending->SetValue(value);
    }
}

void CControlWindow::EndDrag()
{
    // A press that never moved was never posted, so its action is deleted here and leaves no undo
    // step. A posted one stays in the history.
    ForgetPendingAction();
}

void CControlWindow::SetValueInOneStep(CParamView* view, const NodePath& path)
{
    const int32_t p = view->GetUserCon();
    if (p < 1 || path.empty())
        return;
    KeyFrameShepherd& shepherd = mDocument->GetShepherd();
    float value = 0.0f;
    if (auto* colour = dynamic_cast<CParamColorView*>(view)) {
        const uint32_t bits = colour->GetColor();
        if (bits == shepherd.GetParamBits(path, p))
            return;
        // The colour travels in the value's four bytes.
        std::memcpy(&value, &bits, sizeof value);
    } else {
        value = view->GetValue();
        // Nothing is posted for an unchanged value, so a field that commits the text it was given
        // adds no undo step.
        if (value == shepherd.GetParamValue(path, p))
            return;
    }
    // The action is built before the range is checked because it does the checking. The pointer
    // deletes it if it is refused, and release hands it over when it is posted.
    std::unique_ptr<CParamChangeAction> action(new CParamChangeAction(path, &shepherd, Now(), value, p, true));
    if (action->IsInRange()) {
        PostAction(action.release());
        return;
    }
    action.reset();
    // Mouse tracking still under way is given up before the alert comes up, as the alert takes the
    // mouse for itself.
    XTrackable::CancelTracking();
    Str255 low, high;
    FloatToPString(shepherd.GetParamMin(path, p, true), low);
    FloatToPString(shepherd.GetParamMax(path, p, true), high);
    {
        StTargetAside aside;
        ShowParamRangeAlert(kParamRangeAlertCode, false, low, high, 0, 0);
    }
    // The view still shows the refused number; the sync puts the document's value back.
    SyncPage();
}

void CControlWindow::Click(SMouseDownEvent& event)
{
    // A click outside the field being typed in takes the target from it first, so its text is
    // committed before the click does its own work. The loop climbs the commander chain to leave
    // targets of other windows alone.
    LCommander* target = LCommander::GetTarget();
    bool inWindow = false;
    for (LCommander* c = target; c != nullptr && !inWindow; c = c->GetSuperCommander())
        inWindow = c == this;
    auto* field = dynamic_cast<LPane*>(target);
    if (inWindow && target != this &&
        (field == nullptr || !field->PointIsInFrame(event.wherePort.h, event.wherePort.v)))
        LCommander::SwitchTarget(this);
    CNoDeactivateWindow::Click(event);
}

void CControlWindow::ToggleInterpolation(void* button)
{
    // The sender must pass the button as an LPane pointer, since a void pointer can only be cast
    // back to the type it came from. Another kind of pane is then ignored.
    auto* interpolation = dynamic_cast<CInterpolationButton*>(static_cast<LPane*>(button));
    if (interpolation == nullptr || GetHost() == nullptr)
        return;
    const int16_t preferred = GetHost()->GetUserPrefs().defaultInterpolation;
    const int16_t shown = interpolation->GetInterpolationChoice();
    int16_t kind = preferred;
    // The button swaps between the preferred kind and the last other one. With 1 preferred and 2
    // shown, 2 is remembered and 1 is set; the next click brings 2 back.
    if (shown == preferred) {
        kind = interpolation->GetRememberedInterpolation();
    } else {
        interpolation->SetRememberedInterpolation(shown);
    }
    // Broadcast: the parameter view hears its button and sends 'pInt' as for a menu choice.
    const int16_t item = interpolation->MenuItemForCommand(int16_t(CInterpolationButton::kFirstInterpolationCommand + kind));
    // A kind the menu has no item for gives 0, and the choice is left as it is.
    if (item != 0)
        interpolation->SetMenuItem(item, true);
    interpolation->Refresh();
}

void CControlWindow::ShowReplacedEffect()
{
    // The views hold the old effect's values, and a field commits its text when it is hidden or
    // loses the target: nothing they send while they go may reach the new effect.
    mShowingReplacedEffect = true;
    try {
        ForgetPendingAction();
        // Cleared explicitly because RebuildPages alone would keep the old pages if the new effect
        // wants the same tab set.
        ClearPages();
        RebuildPages();
    } catch (...) {
        // The flag has to come down on failure too; left up, it would make the window ignore every
        // edit from its views.
        mShowingReplacedEffect = false;
        throw;
    }
    mShowingReplacedEffect = false;
}

// Names the messages that can change the document. It must be kept in step with the cases of
// ListenToMessage: an edit message absent here would get through while pages are being rebuilt.
// Tab clicks and a cancelled edit are not in it, as they only show values.
bool CControlWindow::IsViewEdit(MessageT message)
{
    switch (message) {
    case msg_ParamBeginTracking:
    case msg_ParamTracking:
    case msg_ParamEndTracking:
    case msg_ParamSet:
    case msg_ParamInterpolation:
    case CMultiParamView::msg_Lock:
    case CXYParamView::msg_Centre:
    case COptionView::msg_OptionSet:
    case msg_InterpolationToggle:
        return true;
    default:
        return false;
    }
}

void CControlWindow::ListenToMessage(MessageT message, void* parameter)
{
    // A message that arrives before SetRenderTree throws, so nothing may broadcast to the window
    // until it has its document.
    ThrowIfNil(mDocument);
    if ((mShowingReplacedEffect || mRebuildingPages) && IsViewEdit(message))
        return;
    // An edit applies to the node selected now, since the views themselves carry only a parameter
    // id and no path.
    const NodePath path = mDocument->GetSelectedPath();
    KeyFrameShepherd& shepherd = mDocument->GetShepherd();
    switch (message) {
    case msg_Tabs:
        PageShown();
        return;
    case msg_ParamBeginTracking:
        // The cast from void is unchecked: the sender must pass exactly a CParamView pointer, as
        // the address of another base of the same object may differ.
        BeginDrag(ThrowIfNil(static_cast<CParamView*>(parameter)), path);
        return;
    case msg_ParamTracking:
        TrackDrag(ThrowIfNil(static_cast<CParamView*>(parameter)), path);
        return;
    case msg_ParamEndTracking:
        EndDrag();
        return;
    case msg_ParamSet:
        SetValueInOneStep(ThrowIfNil(static_cast<CParamView*>(parameter)), path);
        return;
    case msg_ParamInterpolation: {
        auto* view = ThrowIfNil(static_cast<CParamView*>(parameter));
        const int32_t p = view->GetUserCon();
        const int16_t k = view->GetMenuChoice();
        if (p >= 1 && !path.empty() && k != shepherd.GetInterpolation(path, p))
            PostAction(new CInterpolChangeAction(path, &shepherd, Now(), k, p));
        return;
    }
    case CMultiParamView::msg_Lock: {
        auto* group = ThrowIfNil(static_cast<CMultiParamView*>(parameter));
        // The group has already switched by now. Its state is compared with the document, so a
        // group that was merely synced posts no action.
        const bool locked = group->IsLocked();
        const int32_t p = group->GetLockParamID();
        if (p >= 1 && !path.empty() && locked != shepherd.IsParamLocked(path, p))
            PostAction(new CLockFlipAction(path, &shepherd, Now(), p, locked ? 1 : 0));
        return;
    }
    case CXYParamView::msg_Centre: {
        auto* xy = ThrowIfNil(static_cast<CXYParamView*>(parameter));
        // An absent half counts as id 0 and fails the test below, so centring acts on both axes or
        // on neither.
        const int32_t x = xy->GetXView() != nullptr ? xy->GetXView()->GetUserCon() : 0;
        const int32_t y = xy->GetYView() != nullptr ? xy->GetYView()->GetUserCon() : 0;
        if (x >= 1 && y >= 1 && !path.empty())
            PostAction(new CCenterButtonAction(path, &shepherd, Now(), x, y));
        return;
    }
    case COptionView::msg_OptionSet: {
        auto* option = ThrowIfNil(static_cast<COptionView*>(parameter));
        const int32_t v = option->GetValue();
        const int32_t o = option->GetUserCon();
        if (!path.empty() && v != mDocument->GetArchitect().GetTrackOption(path, o))
            PostAction(new COptionChangeAction(mDocument->GetArchitect(), path, o, v, ChoosesPanels(option)));
        return;
    }
    case msg_InterpolationToggle:
        ToggleInterpolation(parameter);
        return;
    case msg_ParamCancelEdit:
        SyncPage();
        return;
    // Any of these may change which node is selected or which tab set it needs. RebuildPages keeps
    // the pages and only syncs when the set is the same, except for the plug-in page, which is
    // made anew each time.
    case msg_StructureChanged:
    case msg_KeyFramesRestored:
    case msg_TrackStateChanged:
    case msg_NodesRemoved:
    case msg_NodesInserted:
    case msg_NodeSelectionChanged:
        RebuildPages();
        return;
    case msg_EffectReplaced:
        ShowReplacedEffect();
        return;
    // These leave the selected node and its tab set alone, so refreshing the values on the shown
    // page is enough.
    case msg_KeyFrameCreated:
    case msg_KeyFramesDeleted:
    case msg_KeyFramesMoved:
    case msg_KeyFrameSelectionChanged:
    case msg_ValueChanged:
    case msg_KeyFramesReset:
    case 9:  // unnamed in the numbering, and a sync is harmless
    case msg_CurrentFrameChanged:
    case msg_InterpolationChanged:
    case msg_LockChanged:
        SyncPage();
        return;
    default:
        return;
    }
}
