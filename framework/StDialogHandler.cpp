#include "framework/StDialogHandler.h"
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
    return DefWindowProcA(window, message, wParam, lParam);
}

int32_t StDialogHandler::DoModalStep()
{
    LCommander::SetUpdateCommandStatus(false);
    mMessage = 0;
    if (!WaitMessage())
        return mMessage;
    MSG message = {};
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        return 0;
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
