// What a renderer gets from the host for a render and what it offers the host's objects while it
// renders: view and render parameters, default lights, the view objects build render meshes
// for, render instances, the global render context and the progress callback.
#pragma once
#include "sdk/max/Bitmap.h"
#include "sdk/max/Box3.h"
#include "sdk/max/Materials.h"
#include "sdk/max/Objects.h"

// Carries data both ways between the host and a renderer. View and render parameters come in from
// the host, while View, RenderInstance and RenderGlobalContext are interfaces through which
// meshes, materials and lights can query the render in progress. Much of their state is in public
// fields with defaults, so the implementer fills these in before handing the object out. The
// virtual methods with bodies answer "nothing" or "not supported", and the pure ones must be
// written.
class Renderer;

const int PROJ_PERSPECTIVE = 0;
const int PROJ_PARALLEL = 1;

// How much of the animation a render covers.
const int REND_TIMESINGLE = 0;
const int REND_TIMESEGMENT = 1;
const int REND_TIMERANGE = 2;
const int REND_TIMEPICKUP = 3;

struct ViewParams {
    Matrix3 prevAffineTM;
    Matrix3 affineTM;  // world to view
    int projType = PROJ_PERSPECTIVE;
    float hither = 0.1f, yon = -1.0e30f;
    float distance = 0.0f;
    float zoom = 1.0f;
    // 0.7853982 is a quarter of pi, which is 45 degrees.
    float fov = 0.7853982f;  // radians
    float nearRange = 0.0f, farRange = 500.0f;
};

// The lights the host lends a scene that has none.
struct DefaultLight {
    // The state has a tm of its own besides the one below, and nothing here keeps the two equal.
    LightState ls;
    Matrix3 tm;
};

class RendParams {
public:
    // The default 0 equals REND_TIMESINGLE.
    int rendType = 0;
    BOOL isNetRender = FALSE;
    BOOL fieldRender = FALSE;
    int fieldOrder = 0;
    TimeValue frameDur = 160;
    BOOL rendHidden = FALSE;
    BOOL force2Side = FALSE;
    BOOL inMtlEdit = FALSE;
    // These pointers are borrowed: the class has no destructor that frees them, and null means
    // none is set.
    Texmap* envMap = nullptr;
    Atmospheric* atmos = nullptr;
};

// Goes to each Renderer::Render call, whereas RendParams goes to Open and so holds for the frames
// rendered until Close.
class FrameRendParams {
public:
    int rendType = 0;
    float nearRange = 0.0f, farRange = 500.0f;
    float frameDuration = 1.0f;
    float relSubFrameDuration = 1.0f;
};

// The view an object builds its render mesh for.
class View {
public:
    virtual ~View() {}
    virtual Point2 ViewToScreen(Point3 p) = 0;
    virtual BOOL CheckForRenderAbort() { return FALSE; }
    // The default answers 0 to each command, so an implementer overrides it just for the commands
    // it supports.
    virtual INT_PTR Execute(int cmd, ULONG_PTR arg1 = 0, ULONG_PTR arg2 = 0, ULONG_PTR arg3 = 0) { return 0; }

    // The sizes and the field of view start at 0, unlike those of ViewParams, so they need values
    // before an object builds a mesh from this view.
    float screenW = 0.0f, screenH = 0.0f;
    Matrix3 worldToView;
    int projType = PROJ_PERSPECTIVE;
    float fov = 0.0f;
    float pixelSize = 1.0f;
    Matrix3 affineTM;
    DWORD flags = 0;
};

struct Ray {
    Point3 p;
    Point3 dir;
};

class RenderInstance;

struct ISect {
    float t = 0.0f;
    RenderInstance* inst = nullptr;
};

class RenderInstance {
public:
    virtual ~RenderInstance() {}
    virtual RenderInstance* Next() = 0;
    virtual Interval MeshValidity() = 0;
    virtual int NumLights() = 0;
    // Gives the base type LightDesc, while CastsShadowsFrom takes an ObjLightDesc, so a light
    // obtained here cannot be passed there without a cast.
    virtual LightDesc* Light(int n) = 0;
    virtual BOOL CastsShadowsFrom(const ObjLightDesc& light) = 0;
    virtual INode* GetINode() = 0;
    virtual Object* GetEvalObject() = 0;
    virtual ULONG MtlRequirements(int mtlNum, int faceNum) = 0;
    // The mapping channels the material needs; channel 1 unless told otherwise.
    virtual ULONG MappingsRequired(int subMtlNum) { return 1; }
    virtual Point3 GetFaceNormal(int faceNum) = 0;
    virtual Point3 GetFaceVertNormal(int faceNum, int vertNum) = 0;
    // The array parameter is really a pointer, so the caller must supply room for three entries;
    // the size is not checked.
    virtual void GetFaceVertNormals(int faceNum, Point3 n[3]) = 0;
    virtual Point3 GetCamVert(int vertNum) = 0;
    virtual void GetObjVerts(int faceNum, Point3 p[3]) = 0;
    virtual void GetCamVerts(int faceNum, Point3 p[3]) = 0;
    virtual INT_PTR Execute(int cmd, ULONG_PTR arg1 = 0, ULONG_PTR arg2 = 0, ULONG_PTR arg3 = 0) { return 0; }

    // A set of INST_ bits, to be tested with a mask and not by equality.
    ULONG flags = 0;
    Mtl* mtl = nullptr;
    float wireSize = 1.0f;
    Mesh* mesh = nullptr;
    float vis = 1.0f;
    int nodeID = 0;
    int objMotBlurFrame = 0;
    int objBlurID = 0;
    Matrix3 objToCam;
    // Normals need a matrix of their own, because under non-uniform scaling they do not stay
    // perpendicular to the surface when transformed like points.
    Matrix3 normalObjToCam;
    Matrix3 camToObj;
    Box3 obBox;
    Point3 center;
    float radsq = 0.0f;
};

// Instance flags.
const ULONG INST_HIDE = 0x1;
// A separate bit from INST_HIDE, so an instance can carry both: 0x1 | 0x10 is 0x11.
const ULONG INST_TM_NEGPARITY = 0x10;

class FilterKernel;

class RenderGlobalContext {
public:
    virtual ~RenderGlobalContext() {}
    virtual FilterKernel* GetAAFilterKernel() { return nullptr; }
    virtual float GetAAFilterSize() { return 0.0f; }
    virtual int NumRenderInstances() { return 0; }
    // The null default agrees with the count of 0 above, so a loop over the instances simply does
    // nothing.
    virtual RenderInstance* GetRenderInstance(int i) { return nullptr; }
    virtual AColor EvalGlobalEnvironMap(ShadeContext& sc, Ray& r, BOOL applyAtmos) { return AColor(); }
    virtual void IntersectRay(RenderInstance* inst, Ray& ray, ISect& isct, BOOL findExit) {}
    // The default reports no hit and leaves the ISect untouched, so callers must look at the
    // result before reading it.
    virtual BOOL IntersectWorld(Ray& ray, int skipID, ISect& hit, int blurFrame = -1) { return FALSE; }
    virtual ViewParams* GetViewParams() { return nullptr; }
    virtual void* DebugFile() { return nullptr; }
    virtual INT_PTR Execute(int cmd, ULONG_PTR arg1 = 0, ULONG_PTR arg2 = 0, ULONG_PTR arg3 = 0) { return 0; }

    Renderer* renderer = nullptr;
    int projType = PROJ_PERSPECTIVE;
    int devWidth = 0, devHeight = 0;
    float xscale = 1.0f, yscale = 1.0f;
    float xc = 0.0f, yc = 0.0f;
    BOOL antialias = FALSE;
    Matrix3 camToWorld;
    Matrix3 worldToCam;
    float nearRange = 0.0f, farRange = 500.0f;
    float devAspect = 1.0f;
    float frameDur = 1.0f;
    Texmap* envMap = nullptr;
    // Starts black, as Color's default is zero, so multiplying by it before it is set gives black.
    Color globalLightLevel;
    Atmospheric* atmos = nullptr;
    TimeValue time = 0;
    BOOL wireMode = FALSE;
    float wireThick = 1.0f;
    BOOL force2Side = FALSE;
    BOOL inMtlEdit = FALSE;
    BOOL fieldRender = FALSE;
    BOOL firstField = TRUE;
    // A BOOL here but an int in RendParams.
    BOOL fieldOrder = FALSE;
};

// Continue is the nonzero value, so a progress result can be tested as a truth value, and a
// callback that returns 0 by habit stops the render.
const int RENDPROG_CONTINUE = 1;
const int RENDPROG_ABORT = 0;

class RendProgressCallback {
public:
    virtual ~RendProgressCallback() {}
    virtual void SetTitle(const char* title) = 0;
    // RENDPROG_ABORT when the user asked to stop.
    virtual int Progress(int done, int total) = 0;
    // Has an empty body, so a callback that shows no statistics need not override it.
    virtual void SetSceneStats(int lights, int rayTraced, int shadowed, int objects, int faces) {}
};
