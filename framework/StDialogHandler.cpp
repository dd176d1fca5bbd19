#include "framework/StDialogHandler.h"
#include "framework/LDialogBox.h"
#include "framework/LPeriodical.h"
#include "framework/LWindow.h"
#include "port/ProcedureGuard.h"

static StDialogHandler* gCurrentHandler = nullptr;

StDialogHandler::StDialogHandler(int16_t viewResourceId, LCommander* superCommander) : LCommander(superCommander)
{
    GetPort(&mSavedPort);
    mDialog = LWindow::CreateWindow(viewResourceId, this);
    SetWindowLongPtrA(mDialog->GetNativeWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DialogWindowProc));
    gCurrentHandler = this;
}

StDialogHandler::~StDialogHandler()
{
    delete mDialog;
    mDialog = nullptr;
    gCurrentHandler = nullptr;
    SetPort(mSavedPort);
}

StDialogHandler* StDialogHandler::GetCurrent()
{
    return gCurrentHandler;
}

LRESULT CALLBACK StDialogHandler::DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT && gCurrentHandler != nullptr) {
        return GuardProcedure<LRESULT>(0, [] {
            EventRecord empty;
            empty.Clear();
            gCurrentHandler->EventUpdate(empty);
            return LRESULT(0);
        });
    }
    // The close box cancels the dialog: the system's own answer would destroy the window and leave
    // the modal loop running behind the disabled windows.
    if (message == WM_CLOSE) {
        if (gCurrentHandler != nullptr)
            gCurrentHandler->mMessage = msg_Cancel;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int32_t StDialogHandler::DoModalStep()
{
    LCommander::SetUpdateCommandStatus(false);
    mMessage = 0;
    MSG message = {};
    // What is already queued comes first: waiting first would leave a paint, a timer or a message
    // seen by an earlier peek in the queue until the next input.
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        WaitMessage();
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            return mMessage;
    }
    if (message.message == WM_QUIT) {
        // The quit belongs to the loop around the dialog: it goes back to the queue, and the dialog
        // ends as cancelled.
        PostQuitMessage(int(message.wParam));
        mMessage = msg_Cancel;
        return mMessage;
    }
    EventRecord& event = EventRecord::From(message);
    switch (message.message) {
    case WM_LBUTTONDOWN:
        EventMouseDown(event);
        break;
    case WM_LBUTTONUP:
        EventMouseUp(event);
        break;
    default:
        TranslateMessage(&message);
        DispatchMessageA(&message);
        RethrowProcedureException();
        break;
    }
    LPeriodical::DevoteTimeToRepeaters(event);
    return mMessage;
}
