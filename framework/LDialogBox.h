// A dialog window ('dlog'): a window whose default and cancel buttons answer Return (and Enter)
// and Escape, and which passes its controls' messages on to its super commander (the dialog
// handler). After the window data: default button's pane ID (4), cancel button's (4); 0 none.
// The controls it hears are those its 'RidL' resource of the window's ID names.
// LGADialog ('gdlg') is the same window in the appearance look.
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LWindow.h"

enum : MessageT { msg_OK = 900, msg_Cancel = 901 };

class LDialogBox : public LWindow, public LListener {
public:
    enum : uint32_t { class_ID = 'dlog' };
    explicit LDialogBox(LStream* stream);

    PaneIDT GetDefaultButtonID() const { return mDefaultButtonID; }
    PaneIDT GetCancelButtonID() const { return mCancelButtonID; }
    void SetDefaultButton(PaneIDT id);
    void SetCancelButton(PaneIDT id) { mCancelButtonID = id; }
    bool HandleKeyPress(const EventRecord& event) override;
    // To the super commander: a listener hears the message, anything else obeys it as a command.
    void ListenToMessage(MessageT message, void* parameter) override;

protected:
    void FinishCreateSelf() override;
    // Pushes the button with the pane ID as if clicked; false when there is none.
    bool ClickButton(PaneIDT id);

    PaneIDT mDefaultButtonID = 0;
    PaneIDT mCancelButtonID = 0;
};

class LGADialog : public LDialogBox {
public:
    enum : uint32_t { class_ID = 'gdlg' };
    explicit LGADialog(LStream* stream) : LDialogBox(stream) {}
};
