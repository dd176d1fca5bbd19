// Scene nodes and what they evaluate to: geometry with its render mesh, cameras and lights with
// their states, and the light descriptors a renderer shades with.
#pragma once
#include "sdk/max/Animatable.h"
#include "sdk/max/Matrix3.h"
#include "sdk/max/Mesh.h"
#include "sdk/max/Tab.h"

class INode;
class Mtl;
class Object;
class ShadeContext;
class View;

struct ObjectState {
    Object* obj = nullptr;
};

class INode : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
    virtual const char* GetName() = 0;
    virtual int NumberOfChildren() = 0;
    virtual INode* GetChildNode(int i) = 0;
    virtual int IsNodeHidden(BOOL forRenderer = FALSE) = 0;
    virtual int IsFrozen() = 0;
    // With evalHidden FALSE a hidden node evaluates to no object.
    virtual const ObjectState& EvalWorldState(TimeValue t, BOOL evalHidden = TRUE) = 0;
    virtual Matrix3 GetObjTMAfterWSM(TimeValue t, Interval* valid = nullptr) = 0;
    virtual Mtl* GetMtl() = 0;
    // A COLORREF.
    virtual DWORD GetWireColor() = 0;
    virtual float GetVisibility(TimeValue t, Interval* valid = nullptr) = 0;
};

typedef Tab<INode*> INodeTab;

enum LightType { OMNI_LGT = 0, SPOT_LGT = 1, DIRECT_LGT = 2, AMBIENT_LGT = 3 };
const int RECT_LIGHT = 0;
const int CIRCLE_LIGHT = 1;

struct LightState {
    LightType type = OMNI_LGT;
    Matrix3 tm;
    Color color = Color(1.0f, 1.0f, 1.0f);
    float intens = 1.0f;
    float hotsize = 43.0f;   // degrees
    float fallsize = 45.0f;  // degrees
    int useNearAtten = 0;
    float nearAttenStart = 0.0f, nearAttenEnd = 0.0f;
    int useAtten = 0;
    float attenStart = 0.0f, attenEnd = 0.0f;
    int shape = CIRCLE_LIGHT;
    float aspect = 1.0f;
    BOOL overshoot = FALSE;
    BOOL shadow = FALSE;
    BOOL on = TRUE;
    BOOL affectDiffuse = TRUE;
    BOOL affectSpecular = TRUE;
    BOOL ambientOnly = FALSE;
    DWORD extra = 0;
};

struct CameraState {
    BOOL isOrtho = FALSE;
    float fov = 0.7853982f;  // full horizontal angle, radians
    float tdist = 160.0f;
    BOOL horzLine = FALSE;
    int manualClip = 0;
    float hither = 1.0f, yon = 1000.0f;
    float nearRange = 0.0f, farRange = 1000.0f;
};

// What a light gives the shading of one point.
class LightDesc {
public:
    virtual ~LightDesc() {}
    // TRUE when the light reaches the point from the front; the colour, direction to the light,
    // N.L and diffuse coefficient are written then.
    virtual BOOL Illuminate(ShadeContext& sc, Point3& normal, Color& color, Point3& dir, float& dotNL,
                            float& diffuseCoef)
    {
        return FALSE;
    }
    virtual Point3 LightPosition() { return Point3(); }

    BOOL affectDiffuse = TRUE;
    BOOL affectSpecular = TRUE;
    BOOL ambientOnly = FALSE;
    DWORD extra = 0;
};

// A light as a renderer keeps it for one render: its state and its place relative to the camera.
class ObjLightDesc : public LightDesc {
public:
    explicit ObjLightDesc(INode* n) : inode(n) {}
    virtual int Update(TimeValue t, BOOL shadows) { return 1; }
    virtual int UpdateViewDepParams(const Matrix3& worldToCam)
    {
        lightToCam = lightToWorld * worldToCam;
        camToLight = Inverse(lightToCam);
        lightPos = lightToCam.GetTrans();
        return 1;
    }
    virtual void DeleteThis() { delete this; }

    LightState ls;
    INode* inode;
    BOOL uniformScale = TRUE;
    Point3 lightPos;
    Matrix3 lightToWorld;
    Matrix3 worldToLight;
    Matrix3 lightToCam;
    Matrix3 camToLight;
    int renderNumber = 0;
};

class Object : public ReferenceTarget {
public:
    virtual int IsRenderable() { return 0; }
};

class GeomObject : public Object {
public:
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    int IsRenderable() override { return 1; }
    // The mesh to render at the time; needDelete tells whether the caller must delete it.
    virtual Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) = 0;
};

class CameraObject : public Object {
public:
    SClass_ID SuperClassID() override { return CAMERA_CLASS_ID; }
    virtual RefResult EvalCameraState(TimeValue t, Interval& valid, CameraState* cs) = 0;
};

class LightObject : public Object {
public:
    SClass_ID SuperClassID() override { return LIGHT_CLASS_ID; }
    virtual RefResult EvalLightState(TimeValue t, Interval& valid, LightState* ls) = 0;
    // A new descriptor the caller owns (DeleteThis), or null.
    virtual ObjLightDesc* CreateLightDesc(INode* n, BOOL forceShadowBuffer = FALSE) { return nullptr; }
    virtual BOOL GetUseLight() = 0;
    virtual BOOL GetShadow() { return FALSE; }
};
