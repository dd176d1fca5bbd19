// Shared by the tests of the timeline's row cells: cells made from their view resources in the
// hidden test window, bound to the fixture effect the way the timeline window binds them, with the
// application's undo history so that posted actions are kept and counted, and pop-up menus that
// answer a chosen command.
#pragma once
#include "editor/app/EditorClassRegistry.h"
#include "editor/timeline/CBaseControlView.h"
#include "editor/timeline/TimelineRegistrations.h"
#include "editor/undo/CMultipleUndoer.h"
#include "editor/undo/TrackActions.h"
#include "framework/LCommander.h"
#include "framework/LControl.h"
#include "port/Menus.h"
#include "tests/editor/ControlsFixture.h"
#include "tests/editor/TimelineFixture.h"
#include <string>

class RowCellFixture : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        RegisterEditorClasses();
        RegisterTimelineClasses();
        application.reset(new LCommander(nullptr));
        undoer = new CMultipleUndoer(document.get());
        application->AddAttachment(undoer);
        savedTracker = SetPopupMenuTracker(&RowCellFixture::Choose);
        chosenCommand = 0;
        window->Show();
        LCommander::SwitchTarget(application.get());
    }
    void TearDown() override
    {
        SetPopupMenuTracker(savedTracker);
        cells.clear();  // before the window that holds them
        LCommander::SwitchTarget(nullptr);
        application.reset();
        ResetTrackClipboardState();
        TimelineFixture::TearDown();
    }

    // The cell of a view resource, bound to the node as the window binds it, then shown.
    template <typename T>
    T* MakeCell(int16_t resource, const NodePath& path, bool expandOptions = false)
    {
        LPane* made = UReanimator::CreateView(resource, window.get(), window.get());
        cells.emplace_back(made);
        auto* cell = dynamic_cast<T*>(made);
        EXPECT_NE(cell, nullptr) << resource;
        if (cell == nullptr)
            return nullptr;
        cell->SetNodePath(path);
        cell->SetRenderTree(document.get());
        cell->SetTickCounter(counter.get());
        Architect().AddListener(cell);
        Shepherd().AddListener(cell);
        Str255 name;
        Doc().GetNodeNameAt(path, name);
        cell->SetCellTitle(name);
        if (expandOptions)
            cell->ExpandOptions();
        cell->Show();
        // Actions travel from the target up to the undo history.
        LCommander::SwitchTarget(application.get());
        return cell;
    }

    template <typename T = LControl>
    T* Sub(LView* cell, PaneIDT id)
    {
        auto* pane = dynamic_cast<T*>(cell->FindPaneByID(id));
        EXPECT_NE(pane, nullptr) << std::hex << id;
        return pane;
    }
    // Where a subpane lies inside its cell, from the cell's left edge.
    static int32_t LeftOf(LView* cell, PaneIDT id)
    {
        SPoint32 at, origin;
        cell->FindPaneByID(id)->GetFrameLocation(at);
        cell->GetFrameLocation(origin);
        return at.h - origin.h;
    }
    static bool Shown(LView* cell, PaneIDT id) { return cell->FindPaneByID(id)->IsVisible(); }
    // A press on the control's middle; a pop-up answers chosenCommand.
    void Press(LControl* control, int32_t command = 0)
    {
        chosenCommand = command;
        Rect frame;
        control->CalcLocalFrameRect(frame);
        SMouseDownEvent press = {};
        press.whereLocal = Point{int16_t((frame.top + frame.bottom) / 2), int16_t((frame.left + frame.right) / 2)};
        control->ClickSelf(press);
    }
    std::string UndoText()
    {
        Boolean on = false, usesMark = false;
        uint16_t mark = 0;
        Str255 name = {0};
        application->ProcessCommandStatus(cmd_Undo, on, usesMark, mark, name);
        return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    void Undo() { application->ProcessCommand(cmd_Undo, nullptr); }

    static int32_t Choose(HMENU, int32_t, int32_t, HWND) { return chosenCommand; }
    static inline int32_t chosenCommand = 0;

    std::vector<std::unique_ptr<LPane>> cells;
    std::unique_ptr<LCommander> application;
    CMultipleUndoer* undoer = nullptr;
    PopupMenuTracker savedTracker = nullptr;
};
