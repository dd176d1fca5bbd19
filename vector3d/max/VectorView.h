// The view the host's objects see while they build their render meshes: it maps camera space to
// the screen with the render context's projection.
#pragma once
#include "sdk/max/RenderTypes.h"

class VectorView : public View {
public:
    Point2 ViewToScreen(Point3 p) override;
    BOOL CheckForRenderAbort() override { return FALSE; }
    INT_PTR Execute(int cmd, ULONG_PTR arg1, ULONG_PTR arg2, ULONG_PTR arg3) override { return 0; }

    RenderGlobalContext* context = nullptr;
};
