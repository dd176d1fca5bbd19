#include "editor/params/CXYParamView.h"
#include "editor/controls/CBroadcastBevelButton.h"
#include "port/LException.h"

CXYParamView::CXYParamView(LStream* stream) : LView(stream) {}

void CXYParamView::FinishCreateSelf()
{
    CollectParamViews(this);
    auto* centre = ThrowIfNil(dynamic_cast<CBroadcastBevelButton*>(FindPaneByID(kCentrePaneID)));
    centre->SetSunken(false);
    centre->AddListener(this);
    if (mParamViews.GetCount() < 2)
        throw LException('nilP');
    mXView = mParamViews[1];
    mYView = mParamViews[2];
}

void CXYParamView::CollectParamViews(LView* view)
{
    for (int32_t i = 1; i <= view->CountSubPanes(); ++i) {
        LPane* sub = view->GetSubPaneAt(i);
        if (auto* paramView = dynamic_cast<CParamView*>(sub)) {
            paramView->AddListener(this);
            mParamViews.AddItem(paramView);
        } else if (auto* inner = dynamic_cast<LView*>(sub)) {
            CollectParamViews(inner);
        }
    }
}

void CXYParamView::ListenToMessage(MessageT message, void*)
{
    if (message == msg_Centre)
        BroadcastMessage(msg_Centre, this);
}

int32_t CXYParamView::GetXParamID()
{
    return mXView->GetUserCon();
}

int32_t CXYParamView::GetYParamID()
{
    return mYView->GetUserCon();
}

void CXYParamView::SetXParamID(int32_t id)
{
    mXView->SetUserCon(id);
}

void CXYParamView::SetYParamID(int32_t id)
{
    mYView->SetUserCon(id);
}

void CXYParamView::SetXDescriptor(ConstStr255Param text)
{
    mXView->SetDescriptor(text);
}

void CXYParamView::SetYDescriptor(ConstStr255Param text)
{
    mYView->SetDescriptor(text);
}

void CXYParamView::AddParamListener(LListener* listener)
{
    mXView->AddListener(listener);
    mYView->AddListener(listener);
}
