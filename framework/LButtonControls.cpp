/*
 * Sets up the buttons on LControlPane with their titles and value ranges. The default-button state
 * is held by the implementation object and not by the button, so the setter and getter both go
 * through it.
 */
#include "framework/LButtonControls.h"
#include "framework/LGAButtonImps.h"
#include "framework/LStream.h"

LPushButton::LPushButton(LStream* stream, ClassIDT impId) : LControlPane(stream, impId)
{
    // The flag follows the base class's data in the stream. Its byte is consumed even when the
    // implementation cannot use it.
    SetDefaultButton(stream->ReadUInt8() != 0);
}

LPushButton::LPushButton(const SPaneInfo& pane, MessageT valueMessage, ConstStr255Param title,
                         int16_t textTraitsId, ClassIDT impId)
    : LControlPane(pane, impId, 368, title, textTraitsId, valueMessage, 0, 0, 1)
{
}

void LPushButton::SetDefaultButton(bool isDefault)
{
    // With another kind of implementation, or none, the call does nothing and IsDefaultButton
    // answers false.
    if (auto* imp = dynamic_cast<LGAPushButtonImp*>(mControlImp))
        imp->SetDefaultButton(isDefault);
}

bool LPushButton::IsDefaultButton() const
{
    auto* imp = dynamic_cast<LGAPushButtonImp*>(mControlImp);
    return imp != nullptr && imp->IsDefaultButton();
}

// The range 0 to 2 leaves room for kMixed, though a click only yields 0 or 1.
LCheckBox::LCheckBox(const SPaneInfo& pane, MessageT valueMessage, int32_t value, ConstStr255Param title,
                     int16_t textTraitsId, ClassIDT impId)
    : LControlPane(pane, impId, 369, title, textTraitsId, valueMessage, value, 0, 2)
{
}

LRadioButton::LRadioButton(const SPaneInfo& pane, MessageT valueMessage, int32_t value, ConstStr255Param title,
                           int16_t textTraitsId, ClassIDT impId)
    : LControlPane(pane, impId, 370, title, textTraitsId, valueMessage, value, 0, 1)
{
}

void LLittleArrows::HotSpotResult(int16_t hotSpot)
{
    SetValue(hotSpot == LGALittleArrowsImp::kUpArrow ? mValue + 1 : mValue - 1);
}
