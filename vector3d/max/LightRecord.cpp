/*
 * Gives each light of a run one descriptor, made by a node's light object or built here from a
 * default light. UpdateViewDepParams must run before Illuminate, which reads the light position it
 * stores.
 */
#include "vector3d/max/LightRecord.h"

#include "sdk/max/MaxDebug.h"
#include "vector3d/max/ReferenceWalks.h"

#include <new>

DefaultLightDesc::DefaultLightDesc(const DefaultLight& light) : ObjLightDesc(nullptr)
{
    ls = light.ls;
    lightToWorld = light.tm;
    worldToLight = Inverse(light.tm);
}

int DefaultLightDesc::UpdateViewDepParams(const Matrix3& worldToCam)
{
    // Row-vector order: light space to world first, then world to camera.
    lightToCam = lightToWorld * worldToCam;
    camToLight = Inverse(lightToCam);
    lightPos = lightToCam.GetTrans();
    return 1;
}

BOOL DefaultLightDesc::Illuminate(ShadeContext& sc, Point3& normal, Color& c, Point3& dir, float& dotNL,
                                  float& diffuseCoef)
{
    // The direction runs from the shaded point to the light, and there is no falloff with
    // distance.
    dir = Normalize(lightPos - sc.P());
    dotNL = diffuseCoef = DotProd(normal, dir);
    c = colour;
    return dotNL > 0.0f;
}

LightRecord::LightRecord(INode* lightNode, MtlBaseLib& library) : node(lightNode)
{
    const ObjectState& os = node->EvalWorldState(0);
    if (os.obj != nullptr && os.obj->SuperClassID() == LIGHT_CLASS_ID)
        lightObject = static_cast<LightObject*>(os.obj);
    if (lightObject != nullptr) {
        descriptor = lightObject->CreateLightDesc(node);
        WalkReferences(lightObject, [&library](ReferenceMaker* maker) { AddTextureMap(maker, library); });
    }
    DebugPrint("Created RenderLight for: %s\n", node->GetName());
}

LightRecord::LightRecord(const DefaultLight& light)
{
    // A failed allocation leaves a null descriptor, which the destructor accepts.
    descriptor = new (std::nothrow) DefaultLightDesc(light);
    DebugPrint("Created RenderLight for default light.\n");
}

LightRecord::~LightRecord()
{
    // The descriptors were made for this run, so the run lets go of them.
    if (descriptor != nullptr)
        descriptor->DeleteThis();
}
