// The document fixture with the application's undo history attached to a top commander that is
// the keyboard target, so actions travel the way the editor posts them.
#pragma once
#include "editor/undo/CMultipleUndoer.h"
#include "framework/LAction.h"
#include "framework/LCommander.h"
#include "tests/editor/EditorFixture.h"
#include <string>

class UndoFixture : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        application.reset(new LCommander(nullptr));
        undoer = new CMultipleUndoer(document.get());
        application->AddAttachment(undoer);  // owned by the application
        LCommander::SwitchTarget(application.get());
    }
    void TearDown() override
    {
        LCommander::SwitchTarget(nullptr);
        application.reset();
        undoer = nullptr;
        EditorFixture::TearDown();
    }

    void Post(LAction* action) { LCommander::PostAnAction(action); }
    void Undo() { application->ProcessCommand(cmd_Undo, nullptr); }
    void Redo() { application->ProcessCommand(CMultipleUndoer::cmd_Redo, nullptr); }

    // The menu item's text as the application's chain answers it; enabled tells its state.
    std::string ItemText(CommandT command, bool* enabled = nullptr)
    {
        Boolean on = false, usesMark = false;
        uint16_t mark = 0;
        Str255 name = {0};
        application->ProcessCommandStatus(command, on, usesMark, mark, name);
        if (enabled != nullptr)
            *enabled = on != 0;
        return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    std::string UndoText(bool* enabled = nullptr) { return ItemText(cmd_Undo, enabled); }
    std::string RedoText(bool* enabled = nullptr) { return ItemText(CMultipleUndoer::cmd_Redo, enabled); }

    CMultipleUndoer* undoer = nullptr;
    std::unique_ptr<LCommander> application;
};
