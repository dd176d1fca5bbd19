// The composite preview window as the application makes it: view resource 2 under a commander,
// given the fixture effect of EditorFixture on a 720 x 486 host frame (not shown at 4:3), hidden.
#pragma once
#include "editor/app/EditorClassRegistry.h"
#include "editor/controls/CBevelButton.h"
#include "editor/controls/CScrollerView.h"
#include "editor/preview/CPicturePreview.h"
#include "editor/preview/CPreviewGrayPane.h"
#include "editor/preview/CPreviewWindow.h"
#include "port/EventRecord.h"
#include "tests/editor/TestWindows.h"
#include "tests/editor/UndoFixture.h"
#include <memory>

// Process-wide settings are swapped in SetUp (the module instance and the key-state reader) and
// put back in TearDown after the window is gone. Tests steer the window through two chains of
// helpers: PortOfImagePoint turns a picture position into a port point, and AtPort or ClickAt
// turns that into a mouse message. Alt is simulated by sAltDown, which SetUp clears so that no
// test inherits it.
class CompositePreviewFixture : public UndoFixture {
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        mSavedInstance = RegisterForTestWindows();
        RegisterEditorClasses();
        mSavedKeys = SetKeyStateReader(KeysUp);
        sAltDown = false;
        host.SetFrameSize(720, 486);
        host.GetUserPrefs().previewAt4x3 = 0;
        MakeFixtureEffect();
        window.reset(MakeWindow());
        ASSERT_NE(window, nullptr);
        window->SetPreviewNode(document.get(), nullptr, NodePath());
        spy.Take();
    }
    void TearDown() override
    {
        // A test may stop while a drag is still on, so tracking is ended while the window it
        // belongs to still exists.
        XTrackable::CancelTracking();
        window.reset();
        host.monitor = nullptr;
        SetKeyStateReader(mSavedKeys);
        SetModuleInstance(mSavedInstance);
        UndoFixture::TearDown();
    }

    // The caller owns the result. A resource that yields some other kind of window is deleted here
    // and reported as null.
    CPreviewWindow* MakeWindow()
    {
        LWindow* made = LWindow::CreateWindow(2, application.get());
        auto* preview = dynamic_cast<CPreviewWindow*>(made);
        if (preview == nullptr)
            delete made;
        return preview;
    }
    CPicturePreview& Picture() { return *window->GetPicture(); }
    CPreviewGrayPane& Gray() { return *window->GetGrayPane(); }
    CScrollerView& Scroller() { return *dynamic_cast<CScrollerView*>(window->FindPaneByID('pvuS')); }
    CBevelButton& Popup(PaneIDT id) { return *dynamic_cast<CBevelButton*>(window->FindPaneByID(id)); }
    int32_t CurrentCommand(PaneIDT id)
    {
        CBevelButton& popup = Popup(id);
        return popup.CommandForMenuItem(popup.GetCurrentMenuItem());
    }
    static SPoint32 ScrollOf(const LView& view)
    {
        SPoint32 position;
        view.GetScrollPosition(position);
        return position;
    }
    // Where a pane's image point lies in the window's port.
    static Point PortOfImagePoint(LView& view, int32_t h, int32_t v)
    {
        Point local;
        view.ImageToLocalPoint(SPoint32{h, v}, local);
        view.LocalToPortPoint(local);
        return local;
    }
    // A mouse message at a port point of the window.
    EventRecord AtPort(Point port)
    {
        // The message is built from global coordinates. The conversion works on the by-value copy,
        // so ClickAt can still pass its own port point unchanged.
        window->PortToGlobalPoint(port);
        EventRecord event;
        event.InitWithPoint(port);
        return event;
    }
    SMouseDownEvent ClickAt(Point port)
    {
        return SMouseDownEvent{AtPort(port), port, port, false};
    }

    // The high bit, 0x8000, is how Windows reports a key as held down.
    static SHORT WINAPI KeysUp(int virtualKey) { return virtualKey == VK_MENU && sAltDown ? SHORT(0x8000) : 0; }

    std::unique_ptr<CPreviewWindow> window;
    static inline bool sAltDown = false;

private:
    HINSTANCE mSavedInstance = nullptr;
    KeyStateReader mSavedKeys = nullptr;
};
