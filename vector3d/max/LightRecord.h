// The lights of a render run: a light node's descriptor, or a default light's.
#pragma once
#include "sdk/max/RenderTypes.h"

// A default light: its state and transform, lighting from its position.
class DefaultLightDesc : public ObjLightDesc {
public:
    explicit DefaultLightDesc(const DefaultLight& light);
    ~DefaultLightDesc() override {}
    void DeleteThis() override { delete this; }
    BOOL Illuminate(ShadeContext& sc, Point3& normal, Color& colour, Point3& dir, float& dotNL,
                    float& diffuseCoef) override;
    int UpdateViewDepParams(const Matrix3& worldToCam) override;

    // Set by nothing in the renderer; what Illuminate answers as the light's colour.
    Color colour;
};

struct LightRecord {
    // From a light node: its evaluated light object and the descriptor it makes for the node; the
    // object's references are walked for texture maps into the library.
    LightRecord(INode* lightNode, MtlBaseLib& library);
    explicit LightRecord(const DefaultLight& light);
    ~LightRecord();
    LightRecord(const LightRecord&) = delete;
    LightRecord& operator=(const LightRecord&) = delete;

    INode* node = nullptr;
    ObjLightDesc* descriptor = nullptr;
    LightObject* lightObject = nullptr;
};
