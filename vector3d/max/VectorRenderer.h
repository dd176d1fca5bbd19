// The renderer the host creates, shows the parameters of, saves with the scene and drives: Open,
// Render per frame, Close.
#pragma once
#include "sdk/max/Renderer.h"
#include "sdk/max/Tab.h"
#include "vector3d/max/VectorRenderContext.h"
#include "vector3d/max/VectorView.h"

#include <cstdint>

class NodeInstance;
class RenderJob;
class SwfDevice;
struct LightRecord;

// The saved parameter chunks, in their order.
enum RendererChunk : USHORT {
    kChunkFills = 0x0120,
    kChunkOutlines = 0x0130,
    kChunkHighlights = 0x0140,
    kChunkIntersections = 0x0150,
    kChunkReservedFlag = 0x0160,
    kChunkOutputFileName = 0x0170,
    kChunkOutputMode = 0x0180,
};

enum OutputMode : int32_t {
    kOutputScreen = 0,
    kOutputSwf = 1,
    // Names the output as numbered Illustrator files in the final message; writes nothing.
    kOutputIllustratorNames = 2,
};

const int kOutputFileNameSize = 260;

class VectorRenderer : public Renderer {
public:
    VectorRenderer();
    ~VectorRenderer() override;

    void GetClassName(TSTR& s) override { s = "Strokon3D Renderer"; }
    Class_ID ClassID() override;
    SClass_ID SuperClassID() override { return RENDERER_CLASS_ID; }
    void DeleteThis() override { delete this; }
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    int Open(INode* scene, INode* viewNode, ViewParams* viewParams, RendParams& rp, HWND hwnd,
             DefaultLight* defaultLights, int numDefaultLights) override;
    int Render(TimeValue t, Bitmap* target, FrameRendParams& frp, HWND hwnd, RendProgressCallback* progress,
               ViewParams* viewParams) override;
    void Close(HWND hwnd) override;
    RendParamDlg* CreateParamDialog(IRendParams* ir, BOOL progress) override;
    void ResetParams() override;

    // The view from a camera or light node at the time.
    void ComputeViewParams(INode* node, ViewParams& vp, TimeValue t);
    void SetupRenderContext(const ViewParams& vp);
    int UpdateMapFiles(TimeValue t);
    // fills x 8 + intersections x 4 + highlights x 2 + outlines.
    uint32_t PassMask() const;

    // Working state.
    int32_t openFlag = 0;
    int32_t nodeCounter = 0;
    int32_t frameFaceCount = 0;
    INode* sceneRoot = nullptr;
    INode* viewNode = nullptr;
    ViewParams viewParams;
    VectorView renderView;
    MtlBaseLib materialLibrary;
    void* gbufferChannels[7] = {};
    NodeInstance* instanceList = nullptr;
    Tab<NodeInstance*> instances;
    Tab<LightRecord*> lights;
    VectorRenderContext renderContext;

    // Parameters.
    int32_t fills = 1;
    int32_t outlines = 1;
    int32_t highlights = 1;
    int32_t intersections = 1;
    int32_t reservedFlag = 1;
    char outputFileName[kOutputFileNameSize] = {};
    int32_t outputMode = kOutputScreen;
    // The name given was longer than the field holds; the run refuses it rather than cut it.
    bool outputNameTooLong = false;
    // The output file of this run could not be created; every frame answers failure.
    bool outputFailed = false;

    int32_t panelState = 0;
    HWND ownerWindow = nullptr;
    RenderJob* job = nullptr;
    SwfDevice* swfDevice = nullptr;
    int32_t reservedWord = 0;
    // Perspective flag, parallel flag, half-width and half-height at unit depth.
    float engineViewValues[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    int32_t rangeFlag = 0;
    BOOL rendHidden = FALSE;
    // Open turned the host's scene redraw off; Close (or a failure) turns it on again.
    bool redrawSuspended = false;

    // Kept from Open.
    Texmap* environmentMap = nullptr;
    Atmospheric* atmosphere = nullptr;
    DefaultLight* defaultLights = nullptr;
    int defaultLightCount = 0;

private:
    // The field a saved chunk holds and its size; null for any other id.
    void* ChunkField(USHORT id, ULONG& size);
    void SetDefaults();
    void ScanNode(INode* node);
    void FreeRunRecords();
    // Frees what the run built (after RenderEnd to its makers when asked) and turns the host's
    // scene redraw back on when the run turned it off; Close's end, and the way out of a failure.
    void EndRun(bool sendRenderEnd);
    int RenderFrame(TimeValue t, Bitmap* target, RendProgressCallback* progress, ViewParams* vp);
};

// The Illustrator file name of a frame: from the name's last "." on (or in place of the whole
// name when it has none after its first character) "%04d.ai", or "????.ai" for a frame below 0.
void MakeNumberedAiName(const char* name, int frame, char* out, size_t outSize);
