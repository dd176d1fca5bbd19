/*
 * Keeps a list of panels, each a resource ID with a view that may not be made yet, and shows at
 * most one of them. SwitchToPanel hides the old view, moves the current index and has CreatePanel
 * make the new view if needed; the switch message leads to the same path. Indexes count from 1, 0
 * meaning no panel, while the vector counts from 0.
 */
#include "framework/LMultiPanelView.h"
#include "framework/LCommander.h"
#include "framework/LStream.h"
#include "framework/UReanimator.h"
#include "port/LException.h"

namespace {
// A panel's views answer to the first commander among the views holding them (the window).
LCommander* FindSuperCommander(LView* view)
{
    // The search starts at the view itself, so the nearest commander wins.
    for (LView* v = view; v != nullptr; v = v->GetSuperView())
        if (auto* commander = dynamic_cast<LCommander*>(v))
            return commander;
    return LCommander::GetDefaultCommander();
}
}  // namespace

LMultiPanelView::LMultiPanelView(LStream* stream) : LView(stream)
{
    const int16_t count = stream->ReadInt16();
    for (int16_t i = 0; i < count; ++i)
        mPanels.push_back(Panel{stream->ReadInt16(), nullptr});
    mCurrentIndex = stream->ReadInt16();
    mSwitchMessage = stream->ReadUInt32();
    mListenToSuperView = stream->ReadUInt8() != 0;
}

LMultiPanelView::~LMultiPanelView() = default;

void LMultiPanelView::FinishCreateSelf()
{
    if (mListenToSuperView)
        if (auto* broadcaster = dynamic_cast<LBroadcaster*>(GetSuperView()))
            broadcaster->AddListener(this);
    // An initial index outside the list becomes 0, so mCurrentIndex is either 0 or a listed panel.
    if (IsPanelIndex(mCurrentIndex))
        CreatePanel(mCurrentIndex);
    else
        mCurrentIndex = 0;
}

LView* LMultiPanelView::GetPanel(int16_t index) const
{
    return IsPanelIndex(index) ? mPanels[size_t(index - 1)].view : nullptr;
}

int16_t LMultiPanelView::GetPanelResID(int16_t index) const
{
    return IsPanelIndex(index) ? mPanels[size_t(index - 1)].resId : int16_t(0);
}

void LMultiPanelView::AddPanel(int16_t resId, LView* view, int16_t index)
{
    if (!IsPanelIndex(index))
        index = int16_t(CountPanels() + 1);
    if (view != nullptr) {
        view->Hide();
        if (view->GetSuperView() != this)
            view->PutInside(this);
    }
    mPanels.insert(mPanels.begin() + (index - 1), Panel{resId, view});
    // The current panel keeps its place in the list: with panel 2 current, an insertion at 1 or 2
    // makes it 3.
    if (mCurrentIndex >= index)
        ++mCurrentIndex;
}

LView* LMultiPanelView::RemovePanel(int16_t index)
{
    if (!IsPanelIndex(index))
        return nullptr;
    LView* view = mPanels[size_t(index - 1)].view;
    mPanels.erase(mPanels.begin() + (index - 1));
    if (mCurrentIndex == index)
        mCurrentIndex = 0;
    else if (mCurrentIndex > index)
        --mCurrentIndex;
    if (view != nullptr) {
        view->Hide();
        // Taken out of this view, which would otherwise still own what the caller now has to
        // delete.
        view->PutInside(nullptr);
    }
    return view;
}

LView* LMultiPanelView::CreatePanel(int16_t index)
{
    if (!IsPanelIndex(index))
        return nullptr;
    Panel& panel = mPanels[size_t(index - 1)];
    if (panel.view == nullptr) {
        LPane* made = UReanimator::CreateView(panel.resId, this, FindSuperCommander(this));
        auto* view = dynamic_cast<LView*>(made);
        // A resource that gives no view, or a pane that is not an LView, is an error; the pane is
        // deleted before the throw because nothing else here keeps it.
        if (view == nullptr) {
            delete made;
            throw LException('nilP');
        }
        // The list may have changed while the panel's views finished their creation.
        mPanels[size_t(index - 1)].view = view;
        if (index != mCurrentIndex)
            view->Hide();
    }
    return mPanels[size_t(index - 1)].view;
}

void LMultiPanelView::CreateAllPanels()
{
    for (int16_t i = 1; i <= CountPanels(); ++i)
        CreatePanel(i);
}

void LMultiPanelView::SwitchToPanel(int16_t index, bool deleteOldPanel)
{
    // A current panel whose view was never made goes on, so that it is made now.
    if (index == mCurrentIndex && GetPanel(index) != nullptr)
        return;
    if (LView* old = GetPanel(mCurrentIndex)) {
        old->Hide();
        if (deleteOldPanel && index != mCurrentIndex) {
            // Only the view goes; the entry keeps its resource ID, so CreatePanel can make the
            // panel again later.
            mPanels[size_t(mCurrentIndex - 1)].view = nullptr;
            delete old;
        }
    }
    // Set before CreatePanel, which hides a new view that is not the current panel's.
    mCurrentIndex = IsPanelIndex(index) ? index : int16_t(0);
    if (mCurrentIndex != 0)
        CreatePanel(mCurrentIndex)->Show();
    Refresh();
}

void LMultiPanelView::ListenToMessage(MessageT message, void* parameter)
{
    if (message == mSwitchMessage && parameter != nullptr)
        SwitchToPanel(int16_t(*static_cast<int32_t*>(parameter)));
}
