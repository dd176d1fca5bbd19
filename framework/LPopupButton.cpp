/*
 * Ties a control's value to the current item of a menu, with items numbered from 1 and 0 standing
 * for an empty menu.
 */
#include "framework/LPopupButton.h"
#include "framework/LStream.h"

LPopupButton::LPopupButton(LStream* stream, ClassIDT impId) : LControlPane(stream, impId)
{
    const int16_t menuId = stream->ReadInt16();
    mTitleWidth = stream->ReadInt16();
    if (mTitleWidth < 0)
        mTitleWidth = 0;
    SetMenuID(menuId);
    // The items are the range.
    mMinValue = CountMenuItems() > 0 ? 1 : 0;
    mMaxValue = CountMenuItems();
    if (mValue < mMinValue)
        mValue = mMinValue;
    if (mValue > mMaxValue)
        mValue = mMaxValue;
    // The qualified call bypasses this class's override and its Refresh.
    LMenuController::SetCurrentMenuItem(int16_t(mValue));
}

void LPopupButton::SetValue(int32_t value)
{
    LControlPane::SetValue(value);
    // Compares with mValue, as the base left it, not with the argument.
    if (mCurrentItem != mValue)
        SetCurrentMenuItem(int16_t(mValue));
}

void LPopupButton::SetCurrentMenuItem(int16_t item)
{
    LMenuController::SetCurrentMenuItem(item);
    Refresh();
}

void LPopupButton::CalcPopupRect(Rect& rect) const
{
    CalcLocalFrameRect(rect);
    rect.left = int16_t(rect.left + mTitleWidth);
    // A title wider than the frame leaves an empty rectangle, not an inverted one.
    if (rect.left > rect.right)
        rect.left = rect.right;
}
