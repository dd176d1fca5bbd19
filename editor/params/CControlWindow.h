// The control window ('CtWd', title "Controls"): the parameters of the selected node as pages of
// parameter views behind a row of tabs. The selection's kind picks a tab set; the window builds its
// tabs and panels (a panel's views on its first showing), fills the views from the document, keeps
// them in step with it, and turns the views' edits into undoable actions: a drag of a control
// becomes one action, however many values it passes through.
//
// It sends 'Stab' through the document's broadcaster with the int16 index of the shown panel after
// each rebuild, switch or re-confirmation, and 'ctWD' (ioParam null) through its own when deleted.
#pragma once
#include "editor/controls/CNoDeactivateWindow.h"
#include "editor/document/NodePath.h"
#include "editor/document/RenderTreeDependent.h"
#include "framework/LBroadcaster.h"

class CParamView;
class CDragParamChangeAction;
class LMultiPanelView;
class LPageController;

class CControlWindow : public CNoDeactivateWindow, public LListener, public LBroadcaster, public RenderTreeDependent {
public:
    enum : uint32_t { class_ID = 'CtWd' };
    enum : MessageT { msg_Deleted = 'ctWD', msg_ShownTab = 'Stab', msg_Tabs = 'TABS' };

    explicit CControlWindow(LStream* stream);
    ~CControlWindow() override;

    // A null document throws 'nilP'. The window listens to the document's three broadcasters and
    // builds the selection's pages.
    void SetRenderTree(RenderTree* document) override;
    void ListenToMessage(MessageT message, void* parameter) override;
    // A click anywhere but on the field being typed in ends the typing first: the window takes
    // the target, so the field commits as on Return.
    void Click(SMouseDownEvent& event) override;

    // The tab set whose tabs and panels are built; 0 when none.
    int16_t GetCurrentTabSet() const { return mTabSet; }
    LPageController* GetPageController() const { return mTabs; }
    LMultiPanelView* GetMultiPanelView() const { return mPanels; }
    void GetForeAndBackColors(RGBColor* fore, RGBColor* back) const override;
    void ApplyForeAndBackColors() const override;

    // The steps of showing the selection, public for the application's commands and the tests.
    void RebuildPages();
    void ClearPages();
    void PageShown();
    void ConfigurePage();
    void SyncPage();
    // Makes the window a listener of every parameter, option, group and two-axis view in the view.
    void ListenToParamViews(LView* view);

protected:
    void FinishCreateSelf() override;
    void DrawSelf() override {}

private:
    friend class CDragParamChangeAction;

    enum class PageWalk { Configure, Sync };
    void WalkPage(PageWalk walk);
    void ConfigureParamViews(LView* view, const NodePath& path);
    void SyncParamViews(LView* view, const NodePath& path);
    void BuildPluginPage();
    int16_t WantedTabSet(const NodePath& path) const;
    void SendShownTab();
    float Now() const;
    void TitleView(LPane* view, int32_t id, const NodePath& path);

    void BeginDrag(CParamView* view, const NodePath& path);
    void TrackDrag(CParamView* view, const NodePath& path);
    void EndDrag();
    void SetValueInOneStep(CParamView* view, const NodePath& path);
    void ToggleInterpolation(void* button);
    // Forgets the pending drag action: deleted when it was never posted, else left to the history.
    void ForgetPendingAction();
    // Builds the pages afresh for a new effect, taking no edit from the views that go.
    void ShowReplacedEffect();
    // A message by which a view asks for a change of the document.
    static bool IsViewEdit(MessageT message);

    int16_t mTabSet = 0;
    CDragParamChangeAction* mPending = nullptr;
    bool mPendingPosted = false;
    bool mShowingReplacedEffect = false;
    bool mRebuildingPages = false;
    LPageController* mTabs = nullptr;
    LMultiPanelView* mPanels = nullptr;
    RGBColor mBackColor = {0xFFFF, 0xFFFF, 0xFFFF};
    bool mGreyBack = false;
};
