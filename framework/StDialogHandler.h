// Runs a framework dialog window modally on its caller's stack: the caller repeats DoModalStep
// until it answers a dialog message heard by the handler, then destroys the handler. While it is
// current, left-button messages of every window of the thread go to the handler, and the dialog
// window only paints through the handler's update operation. A quit message ends the dialog as
// msg_Cancel and is posted again for the loop around it.
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LCommander.h"
#include "framework/LEventDispatcher.h"
#include "port/XGrafPort.h"

class LWindow;

class StDialogHandler : public LEventDispatcher, public LCommander, public LListener {
public:
    StDialogHandler(int16_t viewResourceId, LCommander* superCommander);
    ~StDialogHandler() override;

    // Takes one message, waiting only when none is queued; answers the handler's message.
    virtual int32_t DoModalStep();
    LWindow* GetDialog() const { return mDialog; }
    void ListenToMessage(MessageT message, void* parameter) override { mMessage = message; }
    static StDialogHandler* GetCurrent();
    static LRESULT CALLBACK DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    XGrafPort* mSavedPort = nullptr;
    LWindow* mDialog = nullptr;
    MessageT mMessage = 0;
};
