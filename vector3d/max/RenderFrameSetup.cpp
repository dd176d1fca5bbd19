// A frame from the host's call to the frame driver and back: the view, the render context, the
// frame's maps, materials and meshes in camera space, and afterwards the meshes back in object
// space and the projection handed to the host's bitmap.
#include "sdk/max/Interface.h"
#include "sdk/max/MaxDebug.h"
#include "vector3d/max/LightRecord.h"
#include "vector3d/max/NodeInstance.h"
#include "vector3d/max/ReferenceWalks.h"
#include "vector3d/max/VectorRenderFrame.h"
#include "vector3d/max/VectorRenderer.h"

#include <cmath>

namespace {

const float kPi = 3.14159265358979f;

struct GBufferChannel {
    ULONG bit;
    const char* text;
};

// Entry i fills gbufferChannels[i] in RenderFrame, so the order of this table decides which index
// holds which channel.
const GBufferChannel kGBufferChannels[7] = {
    {BMM_CHAN_Z, "G-Buffer requests Z buffer\n"},
    {BMM_CHAN_MTL_ID, "G-Buffer requests Material ID\n"},
    {BMM_CHAN_NODE_ID, "G-Buffer requests Node ID\n"},
    {BMM_CHAN_UV, "G-Buffer requests UV Channel\n"},
    {BMM_CHAN_NORMAL, "G-Buffer requests Normals\n"},
    {BMM_CHAN_REALPIX, "G-Buffer requests RealPixel\n"},
    {BMM_CHAN_COVERAGE, "G-Buffer requests Pixel Coverage\n"},
};

}  // namespace

// Needs the bitmap size already in renderContext, as the light case uses it, and must run before
// SetupRenderContext, which reads the result. For a node that is neither camera nor light, vp
// stays as it was and only the ranges are set.
void VectorRenderer::ComputeViewParams(INode* node, ViewParams& vp, TimeValue t)
{
    const ObjectState& os = node->EvalWorldState(t);
    Object* object = os.obj;
    const SClass_ID kind = object != nullptr ? object->SuperClassID() : 0;
    if (kind == CAMERA_CLASS_ID) {
        Matrix3 tm = node->GetObjTMAfterWSM(t);
        // Without this, a scaled camera node would scale the whole view. The light case below
        // inverts its matrix with any scale left in.
        tm.NoScale();
        vp.affineTM = Inverse(tm);
        CameraState cs;
        Interval valid = FOREVER;
        static_cast<CameraObject*>(object)->EvalCameraState(t, valid, &cs);
        if (cs.manualClip) {
            vp.hither = cs.hither;
            vp.yon = cs.yon;
        } else {
            vp.hither = 0.1f;
            vp.yon = -1.0e30f;
        }
        // Also an orthographic camera renders in perspective.
        vp.projType = PROJ_PERSPECTIVE;
        vp.fov = cs.fov;
        renderContext.nearRange = cs.nearRange;
        renderContext.farRange = cs.farRange;
    } else if (kind == LIGHT_CLASS_ID) {
        vp.affineTM = Inverse(node->GetObjTMAfterWSM(t));
        LightState ls;
        Interval valid = FOREVER;
        static_cast<LightObject*>(object)->EvalLightState(t, valid, &ls);
        // A round cone has no side ratio, so the stored aspect is ignored for it.
        const float aspect = ls.shape == CIRCLE_LIGHT ? 1.0f : ls.aspect;
        const float heightOverWidth =
            renderContext.devWidth > 0 ? float(renderContext.devHeight) / float(renderContext.devWidth) : 1.0f;
        if (ls.type == SPOT_LGT) {
            vp.projType = PROJ_PERSPECTIVE;
            // The cone angle goes from degrees to a half angle in radians, its tangent is widened
            // by the root of the aspect, and the result is a full angle again. A fallsize of 90
            // with aspect 4 gives tan 45° = 1, times 2, so about 126.9 degrees; with aspect 1 the
            // angle is unchanged.
            vp.fov = 2.0f * std::atan(std::tan(ls.fallsize * kPi / 180.0f / 2.0f) * std::sqrt(aspect));
            // Replaces the aspect taken from the bitmap: a 640 by 480 image with light aspect 1
            // gives 0.75.
            renderContext.devAspect = heightOverWidth * aspect;
        } else if (ls.type == DIRECT_LGT) {
            // The field of view is left alone, since a parallel view is sized by zoom. Light types
            // other than these two keep the projection that vp came with.
            vp.projType = PROJ_PARALLEL;
            renderContext.devAspect = heightOverWidth * aspect;
        }
        vp.hither = 0.1f;
        vp.yon = -1.0e30f;
        renderContext.nearRange = 0.0f;
        renderContext.farRange = 500.0f;
    } else {
        renderContext.nearRange = 0.0f;
        renderContext.farRange = 500.0f;
    }
}

void VectorRenderer::SetupRenderContext(const ViewParams& vp)
{
    RenderGlobalContext& rc = renderContext;
    const float width = float(rc.devWidth);
    const float height = float(rc.devHeight);
    // A bitmap without storage has width 0; the test avoids dividing by it.
    const float heightOverWidth = rc.devWidth > 0 ? height / width : 0.0f;
    rc.projType = vp.projType;
    rc.worldToCam = vp.affineTM;
    rc.camToWorld = Inverse(vp.affineTM);
    rc.xc = width / 2.0f;
    rc.yc = height / 2.0f;
    if (vp.projType == PROJ_PERSPECTIVE) {
        const float halfWidth = std::tan(vp.fov / 2.0f);
        // Pixels per unit at distance 1. With width 640 and a 90 degree view, halfWidth is 1 and
        // the scale 320; at height 480 the half extents for the engine are 1 and 0.75.
        rc.xscale = rc.yscale = (width / 2.0f) / halfWidth;
        engineViewValues[0] = 1.0f;
        engineViewValues[1] = 0.0f;
        engineViewValues[2] = halfWidth;
        engineViewValues[3] = halfWidth * heightOverWidth;
    } else {
        // A parallel view is 400 units wide at zoom 1, so 800 pixels give a scale of 2 and a half
        // width of 200; a larger zoom shows more of the scene.
        rc.xscale = rc.yscale = width / (400.0f * vp.zoom);
        const float halfWidth = 200.0f * vp.zoom;
        engineViewValues[0] = 0.0f;
        engineViewValues[1] = 1.0f;
        engineViewValues[2] = halfWidth;
        engineViewValues[3] = halfWidth * heightOverWidth;
    }
}

int VectorRenderer::UpdateMapFiles(TimeValue t)
{
    {
        // The names are gathered as the host expects, then let go: missing maps are not reported.
        NameTab names;
        const DWORD flags = 0x300;
        for (int i = 0; i < instances.Count(); ++i)
            if (instances[i]->node != nullptr)
                instances[i]->node->EnumAuxFiles(names, flags);
        for (int i = 0; i < lights.Count(); ++i)
            if (lights[i]->node != nullptr)
                lights[i]->node->EnumAuxFiles(names, flags);
        if (environmentMap != nullptr)
            environmentMap->EnumAuxFiles(names, flags);
        if (atmosphere != nullptr)
            atmosphere->EnumAuxFiles(names, flags);
    }
    for (int i = 0; i < materialLibrary.Count(); ++i)
        WalkMaterialTree(materialLibrary[i], -1, [t](MtlBase* map, int) {
            map->LoadMapFiles(t);
            return true;
        });
    return 1;
}

int VectorRenderer::Render(TimeValue t, Bitmap* target, FrameRendParams& frp, HWND hwnd,
                           RendProgressCallback* progress, ViewParams* vp)
{
    if (target == nullptr || !openFlag || outputFailed)
        return 0;
    try {
        ownerWindow = hwnd;
        return RenderFrame(t, target, progress, vp);
    } catch (...) {
        // Nothing may unwind into the host; the job of the frame goes with the failure.
        DestroyRenderJob(job);
        job = nullptr;
        return 0;
    }
}

int VectorRenderer::RenderFrame(TimeValue t, Bitmap* target, RendProgressCallback* progress, ViewParams* vp)
{
    DebugPrint("**** Rendering frame. TimeValue: %d.\n", t);
    if (progress != nullptr)
        progress->SetTitle("Preparing to render...");
    BitmapStorage* storage = target->Storage();
    renderContext.devWidth = storage != nullptr ? target->Width() : 0;
    renderContext.devHeight = storage != nullptr ? target->Height() : 0;
    renderContext.devAspect = storage != nullptr ? target->Aspect() : 0.0f;
    renderContext.time = t;
    // The host's parameters are copied, so a view node overrides the copy and not the host's
    // structure. With a null vp the values of the previous frame stay in use.
    if (vp != nullptr)
        viewParams = *vp;
    if (viewNode != nullptr)
        ComputeViewParams(viewNode, viewParams, t);
    SetupRenderContext(viewParams);

    const ULONG channels = target->ChannelsPresent();
    for (int i = 0; i < 7; ++i) {
        // Clearing first keeps a channel pointer from an earlier bitmap from surviving when this
        // one lacks the channel.
        gbufferChannels[i] = nullptr;
        if (channels & kGBufferChannels[i].bit) {
            DebugPrint("%s", kGBufferChannels[i].text);
            ULONG type = 0;
            gbufferChannels[i] = target->GetChannel(kGBufferChannels[i].bit, type);
        }
    }

    UpdateMapFiles(t);
    if (atmosphere != nullptr) {
        Interval valid = FOREVER;
        atmosphere->Update(t, valid);
    }
    if (environmentMap != nullptr) {
        Interval valid = FOREVER;
        environmentMap->Update(t, valid);
    }

    // UpdateInstanceMesh adds each mesh's faces to this total, so it has to start from zero every
    // frame.
    frameFaceCount = 0;
    for (int i = 0; i < instances.Count(); ++i) {
        NodeInstance* inst = instances[i];
        if (inst->mtl != nullptr) {
            // The validity interval is discarded, so the material is updated again for each frame.
            Interval valid = FOREVER;
            inst->mtl->Update(t, valid);
        }
        inst->UpdateInstanceMesh(t, renderView, *this);
    }
    // Uses the world-to-camera matrix that SetupRenderContext stored above.
    for (int i = 0; i < lights.Count(); ++i)
        if (lights[i]->descriptor != nullptr)
            lights[i]->descriptor->UpdateViewDepParams(renderContext.worldToCam);
    for (int i = 0; i < instances.Count(); ++i) {
        NodeInstance* inst = instances[i];
        // Has to come before the mesh is moved, because the bounds apply objToCam to object-space
        // vertices; afterwards they would be transformed twice.
        inst->SetInstanceTransforms(viewParams.affineTM);
        if (inst->mesh != nullptr)
            inst->mesh->buildRenderNormals();
        inst->TransformInstanceMesh(inst->objToCam, inst->normalObjToCam);
    }
    if (progress != nullptr) {
        progress->SetTitle("Rendering...");
        progress->SetSceneStats(lights.Count(), 0, 0, instances.Count(), frameFaceCount);
    }

    int result = 0;
    // A failure while drawing is caught here and not left to Render, so the steps below still
    // release the job and bring the meshes back to object space; the frame then returns 0.
    try {
        result = VectorRenderFrame(renderContext, t, target, progress);
    } catch (...) {
        result = 0;
    }
    DestroyRenderJob(job);
    job = nullptr;

    for (int i = 0; i < instances.Count(); ++i) {
        NodeInstance* inst = instances[i];
        // Undoes the earlier move with the inverse matrices, up to rounding. Instances without a
        // mesh are skipped inside the call.
        inst->TransformInstanceMesh(inst->camToObj, inst->inverseNormalTransform);
    }
    const RECT whole = {0, 0, renderContext.devWidth, renderContext.devHeight};
    target->RefreshWindow(&whole);
    if (storage != nullptr) {
        RenderInfo* info = storage->GetRenderInfo();
        if (info != nullptr) {
            // The host's record uses 0 for perspective and 1 for parallel. With field rendering
            // off, only the first element of the time and matrix arrays is filled.
            info->projType = renderContext.projType == PROJ_PERSPECTIVE ? 0 : 1;
            info->kx = renderContext.xscale;
            info->ky = renderContext.yscale;
            info->xc = renderContext.xc;
            info->yc = renderContext.yc;
            info->fieldRender = FALSE;
            info->fieldOdd = FALSE;
            info->renderTime[0] = t;
            info->worldToCam[0] = renderContext.worldToCam;
            info->camToWorld[0] = renderContext.camToWorld;
        }
    }
    if (progress != nullptr)
        progress->SetTitle("Done.");
    return result;
}
