/*
 * Runs a dialog's keyboard shortcuts and relays its controls' messages. The button IDs come from
 * the stream, but the buttons are looked up by ID when needed, so no pane pointers are kept. A key
 * that clicks no button goes on to the window's handling.
 */
#include "framework/LDialogBox.h"
#include "framework/LButtonControls.h"
#include "framework/LStream.h"
#include "framework/UReanimator.h"
#include "port/LException.h"
#include "port/Resources.h"

LDialogBox::LDialogBox(LStream* stream) : LWindow(stream)
{
    mDefaultButtonID = stream->ReadInt32();
    mCancelButtonID = stream->ReadInt32();
}

void LDialogBox::FinishCreateSelf()
{
    LWindow::FinishCreateSelf();
    // Loaded only to learn whether it exists; linking is then done by ID, so the handle is
    // released at once.
    Handle list = LoadMacResource('RidL', int16_t(GetPaneID()));
    if (list != nullptr) {
        ReleaseResource(list);
        UReanimator::LinkListenerToControls(this, this, int16_t(GetPaneID()));
    }
    SetDefaultButton(mDefaultButtonID);
}

void LDialogBox::SetDefaultButton(PaneIDT id)
{
    // The old button is cleared before the new one is set, so passing the current ID again still
    // ends with it marked as default.
    if (auto* old = dynamic_cast<LPushButton*>(FindPaneByID(mDefaultButtonID)))
        old->SetDefaultButton(false);
    mDefaultButtonID = id;
    if (auto* button = dynamic_cast<LPushButton*>(id != 0 ? FindPaneByID(id) : nullptr))
        button->SetDefaultButton(true);
}

bool LDialogBox::ClickButton(PaneIDT id)
{
    auto* control = dynamic_cast<LControl*>(id != 0 ? FindPaneByID(id) : nullptr);
    // A hidden or disabled button refuses the click, and the false result lets the key travel on.
    if (control == nullptr || !control->IsVisible() || !control->IsEnabled())
        return false;
    control->SimulateHotSpotClick(1);
    return true;
}

bool LDialogBox::HandleKeyPress(const EventRecord& event)
{
    if (event.message == WM_KEYDOWN || event.message == WM_CHAR) {
        const WPARAM key = event.wParam;
        if ((key == VK_RETURN || key == 3) && ClickButton(mDefaultButtonID))
            return true;
        if (key == VK_ESCAPE && ClickButton(mCancelButtonID))
            return true;
    }
    return LWindow::HandleKeyPress(event);
}

void LDialogBox::ListenToMessage(MessageT message, void* parameter)
{
    LCommander* super = GetSuperCommander();
    // The listener test comes first, so a super commander that is also a listener hears the
    // message and gets no command.
    if (auto* listener = dynamic_cast<LListener*>(super))
        listener->ListenToMessage(message, parameter);
    else if (super != nullptr)
        super->ProcessCommand(message, parameter);
}
