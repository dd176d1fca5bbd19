// The plug-in's one class as the host lists and creates it.
#pragma once
#include "sdk/max/ClassDesc.h"

class VectorRendererClassDesc : public ClassDesc {
public:
    int IsPublic() override { return 1; }
    // The loading flag is not looked at; null when the renderer cannot be allocated.
    void* Create(BOOL loading) override;
    const char* ClassName() override { return "Strokon3D Renderer"; }
    SClass_ID SuperClassID() override { return RENDERER_CLASS_ID; }
    Class_ID ClassID() override;
    const char* Category() override { return "Strokon3D_Renderer"; }
};

VectorRendererClassDesc& TheVectorRendererClassDesc();
