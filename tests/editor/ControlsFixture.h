// Tests of the editor's controls: the test program is the module and resource module, the
// window class and the framework's classes are registered, and one hidden window holds the
// controls each test reads from a stream.
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LWindow.h"
#include "framework/UFrameworkRegistrations.h"
#include "framework/UReanimator.h"
#include "port/MemoryHandles.h"
#include "port/NativeWindows.h"
#include "tests/support/OwnResourcesTest.h"
#include "tests/support/ViewStreamWriter.h"
#include "tests/editor/TestWindows.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class ControlsTest : public OwnResourcesTest {
protected:
    void SetUp() override
    {
        OwnResourcesTest::SetUp();
        mSavedInstance = RegisterForTestWindows();
        window.reset(LWindow::CreateWindow(2900, nullptr));
    }
    void TearDown() override
    {
        window.reset();
        LCommander::SwitchTarget(nullptr);
        SetModuleInstance(mSavedInstance);
        OwnResourcesTest::TearDown();
    }
    // Reads one object and what is nested in it into the window.
    template <typename T>
    T* Make(uint32_t classId, const ByteWriter& data)
    {
        ViewStreamWriter w;
        w.Object(classId, data);
        LDataStream stream = w.Finish();
        LView::SetDefaultView(window.get());
        LPane* made = UReanimator::ReadObjects(&stream);
        LView::SetDefaultView(nullptr);
        auto* typed = dynamic_cast<T*>(made);
        EXPECT_NE(typed, nullptr) << std::hex << classId;
        return typed;
    }

    std::unique_ptr<LWindow> window;

private:
    HINSTANCE mSavedInstance = nullptr;
};

// What broadcasters said: the message and the int32 it pointed to (-1 for none).
struct HeardMessages : public LListener {
    std::vector<std::pair<MessageT, int32_t>> messages;
    void ListenToMessage(MessageT message, void* parameter) override
    {
        messages.emplace_back(message, parameter != nullptr ? *static_cast<int32_t*>(parameter) : -1);
    }
};
