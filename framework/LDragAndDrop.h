// A drop area that is a pane: the mouse must be in the pane's frame, and focusing focuses the pane.
#pragma once
#include "framework/LDropArea.h"

class LPane;

class LDragAndDrop : public LDropArea {
public:
    LDragAndDrop(HWND window, LPane* pane);

    Boolean PointInDropArea(Point globalPoint) override;
    void FocusDropArea() override;

    LPane* GetDropPane() const { return mPane; }

protected:
    LPane* mPane;  // not owned: usually the object itself
};
