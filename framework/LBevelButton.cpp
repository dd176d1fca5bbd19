/*
 * Unpacks a bevel button from its stream and keeps the control value and the menu's current item
 * in step. When tracking ends on the button, HotSpotResult leaves a menu button to its pop-up,
 * changes the value, or broadcasts it unchanged. The command variant runs that handling first and
 * then sends its command to the target.
 */
#include "framework/LBevelButton.h"
#include "framework/LCommander.h"
#include "framework/LGABevelButtonImp.h"
#include "framework/LStream.h"

LBevelButton::LBevelButton(LStream* stream, ClassIDT impId) : LControlPane(stream, impId)
{
    // The control fields of the stream are the button's own.
    const int16_t menuId = int16_t(mValue);
    // A minimum of 0x0102 gives behaviour 0x0100 (toggles) and content type 2. The unpacking must
    // come before the branches below, which overwrite these fields with the real range.
    mBehavior = int16_t(mMinValue & 0xFF00);
    mContentType = int16_t(mMinValue & 0xFF);
    mContentID = int16_t(mMaxValue);
    mTitlePlacement = stream->ReadInt16();
    mTitleAlignment = stream->ReadInt16();
    mTitleOffset = stream->ReadInt16();
    mGraphicAlignment = stream->ReadInt16();
    const int16_t initialItem = stream->ReadInt16();
    SetMenuID(menuId);
    if (HasMenu()) {
        mMinValue = 0;
        mMaxValue = CountMenuItems();
        // With five items, an initial item of 0 or 6 gives value 0, no current item.
        mValue = initialItem >= 1 && initialItem <= mMaxValue ? initialItem : 0;
        LMenuController::SetCurrentMenuItem(int16_t(mValue));
    } else {
        mMinValue = 0;
        mMaxValue = (mBehavior & behavior_Mask) != behavior_Pushbutton ? 1 : 0;
        mValue = 0;
    }
}

void LBevelButton::FinishCreateSelf()
{
    LControlPane::FinishCreateSelf();
}

void LBevelButton::SetContentResourceID(int16_t id)
{
    mContentID = id;
    Refresh();
}

void LBevelButton::SetValue(int32_t value)
{
    LControlPane::SetValue(value);
    // Compares with mValue rather than the argument, which the base class may have limited to the
    // range.
    if (HasMenu() && mCurrentItem != mValue)
        SetCurrentMenuItem(int16_t(mValue));
}

void LBevelButton::SetCurrentMenuItem(int16_t item)
{
    LMenuController::SetCurrentMenuItem(item);
    Refresh();
}

void LBevelButton::HotSpotResult(int16_t hotSpot)
{
    if (HasMenu())
        return;  // the pop-up has done its work
    switch (mBehavior & behavior_Mask) {
    case behavior_Toggles:
        SetValue(mValue == 0 ? 1 : 0);
        break;
    case behavior_Sticky:
        SetValue(1);
        break;
    default:
        BroadcastValueMessage();
        break;
    }
}

LCmdBevelButton::LCmdBevelButton(LStream* stream, ClassIDT impId) : LBevelButton(stream, impId)
{
    mCommand = stream->ReadInt32();
}

void LCmdBevelButton::HotSpotResult(int16_t hotSpot)
{
    LBevelButton::HotSpotResult(hotSpot);
    if (LCommander* target = LCommander::GetTarget())
        target->ProcessCommand(mCommand, nullptr);
}
