// The host's global render context for this renderer: the frame's projection, filled per frame,
// and the renderer's node instances.
#pragma once
#include "sdk/max/RenderTypes.h"

class VectorRenderer;

class VectorRenderContext : public RenderGlobalContext {
public:
    FilterKernel* GetAAFilterKernel() override { return nullptr; }
    float GetAAFilterSize() override { return 0.0f; }
    int NumRenderInstances() override;
    // Null when i is not below the count.
    RenderInstance* GetRenderInstance(int i) override;
    AColor EvalGlobalEnvironMap(ShadeContext& sc, Ray& r, BOOL applyAtmos) override
    {
        return AColor(0.0f, 0.0f, 0.0f, 1.0f);
    }
    void IntersectRay(RenderInstance* inst, Ray& ray, ISect& isct, BOOL findExit) override {}
    BOOL IntersectWorld(Ray& ray, int skipID, ISect& hit, int blurFrame) override { return FALSE; }
    ViewParams* GetViewParams() override { return nullptr; }
    void* DebugFile() override { return nullptr; }
    INT_PTR Execute(int cmd, ULONG_PTR arg1, ULONG_PTR arg2, ULONG_PTR arg3) override { return 0; }

    VectorRenderer* owner = nullptr;
};
