/*
 * Shows a help balloon for a pane, with its text taken from a string list. ExecuteSelf leaves a
 * balloon alone while pane and item are the same; otherwise it removes the old one, has
 * FillHelpRecord choose the item and shows the new one. Derived classes choose by the pane's state
 * or value, and each override must store its choice in mShownItem, on which HelpUnchanged relies.
 */
#include "editor/controls/CHelpAttach.h"
#include "framework/LPane.h"
#include "framework/LStream.h"
#include "port/MemoryHandles.h"
#include "port/NoOpToolbox.h"

void CHelpAttach::AskForBalloonHelp()
{
    int32_t response = 0;
    // The call must succeed and bit 0 of the answer must be set: 3 passes, 2 does not.
    mHelpExists = Gestalt('help', &response) == noErr && (response & 1) != 0;
    // Whatever the resource says, the attachment answers the help message.
    mMessage = msg_ShowHelp;
}

CHelpAttach::CHelpAttach(LStream* stream) : LAttachment(stream)
{
    AskForBalloonHelp();
    mListId = stream->ReadInt16();
    mItem = stream->ReadInt16();
}

CHelpAttach::CHelpAttach(int16_t listId, int16_t item) : LAttachment(msg_ShowHelp, true), mListId(listId), mItem(item)
{
    AskForBalloonHelp();
}

void CHelpAttach::FillHelpRecord(SHelpRecord& record, LPane*)
{
    record = SHelpRecord{kStringListItem, mListId, mItem};
    mShownItem = record.item;
}

bool CHelpAttach::HelpUnchanged(LPane* pane)
{
    // Saved first, because FillHelpRecord overwrites mShownItem with the item it would choose now.
    const int16_t shown = mShownItem;
    SHelpRecord record;
    FillHelpRecord(record, pane);
    return record.item == shown;
}

void CHelpAttach::ExecuteSelf(MessageT, void* parameter)
{
    auto* pane = static_cast<LPane*>(parameter);
    if (!mHelpExists || !HMGetBalloons()) {
        // With the pane forgotten, help that is turned on again starts with a fresh balloon.
        mLastPane = nullptr;
        return;
    }
    if (pane == nullptr)
        return;
    // Without this test, each repeated message for the pane would take the balloon down and put it
    // up again.
    if (pane == mLastPane && HMIsBalloon() && HelpUnchanged(pane))
        return;
    HMRemoveBalloon();
    SHelpRecord record;
    FillHelpRecord(record, pane);
    Rect frame;
    pane->CalcPortFrameRect(frame);
    Point topLeft = {frame.top, frame.left}, bottomRight = {frame.bottom, frame.right};
    pane->PortToGlobalPoint(topLeft);
    pane->PortToGlobalPoint(bottomRight);
    const Rect hot = {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    // The tip is the middle of the pane on the screen: edges at 100 and 140 give 120.
    const Point tip = {int16_t((hot.top + hot.bottom) / 2), int16_t((hot.left + hot.right) / 2)};
    // A failed show leaves no last pane, so the next message tries again.
    mLastPane = HMShowBalloon(&record, tip, &hot, nullptr, 0, 0, 0) == noErr ? pane : nullptr;
}

CHelpPaneAttach::CHelpPaneAttach(LStream* stream) : CHelpAttach(stream)
{
    mDisabledItem = stream->ReadInt16();
}

void CHelpPaneAttach::FillHelpRecord(SHelpRecord& record, LPane* pane)
{
    const bool enabled = pane != nullptr && pane->IsEnabled();
    record = SHelpRecord{kStringListItem, mListId, enabled ? mItem : mDisabledItem};
    mShownItem = record.item;
}

CHelpControlAttach::CHelpControlAttach(LStream* stream) : CHelpAttach(stream)
{
    mOffItem = stream->ReadInt16();
    mDisabledItem = stream->ReadInt16();
}

void CHelpControlAttach::FillHelpRecord(SHelpRecord& record, LPane* pane)
{
    int16_t item = mDisabledItem;
    // The disabled item goes before the value, and a null pane counts as disabled. When enabled,
    // value 0 gives mOffItem, and 1 or 2 alike give mItem.
    if (pane != nullptr && pane->IsEnabled())
        item = pane->GetValue() == 0 ? mOffItem : mItem;
    record = SHelpRecord{kStringListItem, mListId, item};
    mShownItem = record.item;
}
