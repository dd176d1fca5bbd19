/*
 * Builds the control that shows a group box's frame and title, and relays its messages. Each box
 * constructor lets LView read its data, then MakeControlSubPane reads the control's fields and
 * makes a plain, check-box or pop-up control. The view listens to that control and broadcasts its
 * value message as its own, so listeners need only know the view.
 */
#include "framework/LGroupBoxes.h"
#include "framework/LButtonControls.h"
#include "framework/LMenuController.h"
#include "framework/LStream.h"

namespace {

// The title of a pop-up group box: a control with the menu, its value the chosen item.
class PopupTitle : public LControlPane, public LMenuController {
public:
    PopupTitle(const SPaneInfo& pane, ClassIDT impId, int16_t kind, ConstStr255Param title, int16_t traits,
               MessageT message, int32_t value, int16_t menuId)
        : LControlPane(pane, impId, kind, title, traits, message, value, 0, 0)
    {
        SetMenuID(menuId);
        // The menu sets the range, so the base was given 0, 0 as a placeholder. With five items
        // the range is 1 to 5 and an mValue of 9 becomes 5; with no items all three are 0.
        mMinValue = CountMenuItems() > 0 ? 1 : 0;
        mMaxValue = CountMenuItems();
        if (mValue < mMinValue)
            mValue = mMinValue;
        if (mValue > mMaxValue)
            mValue = mMaxValue;
        LMenuController::SetCurrentMenuItem(int16_t(mValue));
    }
    void SetValue(int32_t value) override
    {
        LControlPane::SetValue(value);
        // Taken from mValue after the base call, not from the argument, so that the menu item
        // follows what the control kept.
        LMenuController::SetCurrentMenuItem(int16_t(mValue));
    }
};

// The title of a check-box group box.
class CheckBoxTitle : public LCheckBox {
public:
    using LCheckBox::LCheckBox;
};

}  // namespace

SPaneInfo LControlView::ControlPaneInfo() const
{
    SPaneInfo info;
    info.paneID = PaneIDT_Undefined;
    info.width = mFrameSize.width;
    info.height = mFrameSize.height;
    SPoint32 scroll;
    GetScrollPosition(scroll);
    // The control is placed at the view's scroll position rather than at 0, 0.
    info.left = scroll.h;
    info.top = scroll.v;
    for (int i = 0; i < 4; ++i)
        info.bindings[i] = 1;
    info.superView = const_cast<LControlView*>(this);
    return info;
}

void LControlView::MakeControlSubPane(LStream* stream, ClassIDT impId, TitleKind titleKind)
{
    const MessageT message = stream->ReadInt32();
    const int32_t value = stream->ReadInt32();
    // The minimum and maximum are read for all title kinds, though only the plain control uses
    // them, because the fields after them depend on the stream position. A pop-up's menu ID comes
    // last, after the title.
    const int32_t minValue = stream->ReadInt32();
    const int32_t maxValue = stream->ReadInt32();
    const int16_t kind = stream->ReadInt16();
    const int16_t traits = stream->ReadInt16();
    Str255 title;
    stream->ReadPString(title);
    const SPaneInfo info = ControlPaneInfo();
    if (titleKind == TitleKind::CheckBox)
        mControlSubPane = new CheckBoxTitle(info, message, value, title, traits, impId);
    else if (titleKind == TitleKind::Popup)
        mControlSubPane = new PopupTitle(info, impId, kind, title, traits, message, value, stream->ReadInt16());
    else
        mControlSubPane = new LControlPane(info, impId, kind, title, traits, message, value, minValue, maxValue);
    mControlSubPane->AddListener(this);
}

void LControlView::ListenToMessage(MessageT message, void* parameter)
{
    // Other messages from the control stop here.
    if (mControlSubPane != nullptr && message == mControlSubPane->GetValueMessage())
        BroadcastMessage(message, parameter);
}

LTextGroupBox::LTextGroupBox(LStream* stream, ClassIDT impId) : LControlView(stream)
{
    MakeControlSubPane(stream, impId, TitleKind::Text);
}

LCheckBoxGroupBox::LCheckBoxGroupBox(LStream* stream, ClassIDT impId) : LControlView(stream)
{
    MakeControlSubPane(stream, impId, TitleKind::CheckBox);
}

LPopupGroupBox::LPopupGroupBox(LStream* stream, ClassIDT impId) : LControlView(stream)
{
    MakeControlSubPane(stream, impId, TitleKind::Popup);
}
