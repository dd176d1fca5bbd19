// Shared by the timeline tests: the fixture effect of EditorFixture edited through a document, a
// hidden window from the controls' resources to hold the views, and an offscreen port to draw in.
#pragma once
#include "editor/curves/CTickCounter.h"
#include "framework/LWindow.h"
#include "framework/UFrameworkRegistrations.h"
#include "framework/UReanimator.h"
#include "port/NativeWindows.h"
#include "port/XGrafPort.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/TestWindows.h"
#include "tests/support/DibSurface.h"
#include "tests/support/ViewStreamWriter.h"
#include <memory>

class TimelineFixture : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        mSavedInstance = RegisterForTestWindows();
        window.reset(LWindow::CreateWindow(2900, nullptr));
        counter.reset(new CTickCounter(document.get(), 16.0f));
    }
    void TearDown() override
    {
        EndDrawing();
        counter.reset();
        window.reset();
        LCommander::SwitchTarget(nullptr);
        SetModuleInstance(mSavedInstance);
        EditorFixture::TearDown();
    }

    // Reads one object, and what is nested in it, into the window.
    LPane* Read(ViewStreamWriter& w)
    {
        LDataStream stream = w.Finish();
        LView::SetDefaultView(window.get());
        LPane* made = UReanimator::ReadObjects(&stream);
        LView::SetDefaultView(nullptr);
        return made;
    }

    // Draws go to a surface until EndDrawing.
    DibSurface& BeginDrawing(int width = 400, int height = 120)
    {
        EndDrawing();
        surface.reset(new DibSurface(width, height));
        GetPort(&mSavedPort);
        window->Show();
        // The window's own port, so that views focus on it as they would on screen.
        port = window->GetWindowPort();
        port->OpenOffscreenDC(surface->Bitmap());
        return *surface;
    }
    void EndDrawing()
    {
        if (port != nullptr) {
            port->CloseOffscreenDC();
            SetPort(mSavedPort);
            port = nullptr;
        }
    }

    std::unique_ptr<LWindow> window;
    std::unique_ptr<CTickCounter> counter;
    std::unique_ptr<DibSurface> surface;
    XGrafPort* port = nullptr;

private:
    HINSTANCE mSavedInstance = nullptr;
    XGrafPort* mSavedPort = nullptr;
};

// A COLORREF of a 16-bit colour as a 32-bit surface shows it.
inline COLORREF Shown(uint16_t r, uint16_t g, uint16_t b)
{
    return RGB(r >> 8, g >> 8, b >> 8);
}
