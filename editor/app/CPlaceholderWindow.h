// Stands for the timeline window until its own class exists: a main window that says what it
// stands for, hears the application and announces its deletion with the message the application
// expects of that window.
#pragma once
#include "editor/controls/CNoDeactivateWindow.h"
#include "framework/LBroadcaster.h"

class CPlaceholderWindow : public CNoDeactivateWindow, public LBroadcaster, public LListener {
public:
    enum : uint32_t { timeline_ID = 'tlWd', preview_ID = 'pvWd' };

    // deletedMessage: 'tlWD' or 'pvWD'.
    CPlaceholderWindow(LStream* stream, MessageT deletedMessage);
    ~CPlaceholderWindow() override;

    void ListenToMessage(MessageT, void*) override {}
    MessageT GetDeletedMessage() const { return mDeletedMessage; }

    // Registers the stand-in under its class ID.
    static void RegisterClasses();

protected:
    void DrawSelf() override;

private:
    MessageT mDeletedMessage;
};
