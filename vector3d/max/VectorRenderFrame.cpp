/*
 * Renders one frame from the host's meshes into its bitmap and, in SWF mode, into the movie.
 * VectorRenderFrame makes a job, has ConvertMeshes fill a scene with mirrored vertices, reordered
 * faces and node styles, hands scene and view to the job, and polls the worker so the host can
 * cancel. Only after the worker has stopped does it draw the finished run into a memory bitmap and
 * copy the pixels back. The job stays reachable through the renderer on each way out, and
 * DestroyRenderJob is the call that ends it.
 */
#include "vector3d/max/VectorRenderFrame.h"

#include "vector3d/RenderJob.h"
#include "vector3d/ScreenOutput.h"
#include "vector3d/SwfDevice.h"
#include "vector3d/max/NodeInstance.h"
#include "vector3d/max/NodeStyle.h"
#include "vector3d/max/VectorRenderer.h"

#include <commctrl.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

HWND gProgressAnimation = nullptr;
ScreenPaletteQuery gPaletteQuery = nullptr;

const float kDegreesToRadians = 0.017453292f;
// A stored line width of 20 becomes 1.0.
const float kWidthCodeToPixels = 0.05f;

// Truncates rather than rounds, so 0.5 gives 127 (from 127.5). Written as !(v > 0), the test also
// sends a NaN channel to 0 before it can reach the integer cast.
uint8_t ChannelByte(float c)
{
    const float v = c * 255.0f;
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : uint8_t(v);
}

// A face must pass this before FaceRecord, which indexes the vertices without a test of its own.
bool CornersInside(const Face& f, int32_t vertexCount)
{
    return f.v[0] < DWORD(vertexCount) && f.v[1] < DWORD(vertexCount) && f.v[2] < DWORD(vertexCount);
}

// The record of a host face (a, b, c): corners (a, c, b) and the right-hand normal of that order.
MeshFace FaceRecord(const Face& f, const std::vector<Vec3>& p, ColourWord colour)
{
    const int32_t a = int32_t(f.v[0]), b = int32_t(f.v[1]), c = int32_t(f.v[2]);
    // ConvertMeshes has already negated z, which turns a face inside out; swapping b and c undoes
    // that. With a = (0,0,0), b = (1,0,0), c = (0,1,0) the host normal is (0,0,1) and this product
    // gives (0,0,-1), the same normal after the mirror. Change the swap and the negation only
    // together.
    Vec3 n = Cross(Subtract(p[size_t(c)], p[size_t(a)]), Subtract(p[size_t(b)], p[size_t(a)]));
    const float length = std::sqrt(Dot(n, n));
    // A face with collinear corners keeps a zero normal.
    if (length > 0.0f)
        n = Scale(n, 1.0f / length);
    return MeshFace{a, c, b, n.x, n.y, n.z, colour, 0};
}

// Index 1 reads the outline settings and index 0 the highlight settings; a linked node uses the
// outline pair for both. The face colour travels along as raw RGB bytes in the reserved field.
ObjectStyle NodeObjectStyle(INode* node, ColourWord faceColour)
{
    ObjectStyle style;
    std::memset(&style, 0, sizeof style);
    style.outlineColour = ColorRefToRgb(GetStyleColour(node, 1));
    style.outlineWidth = float(GetStyleLineWidth(node, 1)) * kWidthCodeToPixels;
    if (GetStyleLinked(node)) {
        style.highlightColour = style.outlineColour;
        style.highlightWidth = style.outlineWidth;
    } else {
        style.highlightColour = ColorRefToRgb(GetStyleColour(node, 0));
        style.highlightWidth = float(GetStyleLineWidth(node, 0)) * kWidthCodeToPixels;
    }
    const RgbColor rgb = ColourWordToRgb(faceColour);
    std::memcpy(&style.reserved, &rgb, sizeof rgb);
    style.styleFlags = GetStyleBackFaces(node) ? kRenderBackFaces : 0u;
    return style;
}

void AddObject(VectorScene& scene, const std::vector<Vec3>& vertices, const MeshFace* faces, int32_t faceCount,
               const ObjectStyle& style, float angle)
{
    SceneObject* object =
        new SceneObject(int32_t(vertices.size()), vertices.data(), faceCount, faceCount > 0 ? faces : nullptr, style);
    object->breakAngleRad = angle;
    object->cosBreakAngle = angle == 0.0f ? 1.0f : std::cos(angle);
    scene.AddObject(object);
}

}  // namespace

RgbColor ColorRefToRgb(COLORREF colour)
{
    return RgbColor{uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF)};
}

ColourWord PackDiffuseColour(const Color& c)
{
    return DirectColourWord(ChannelByte(c.r), ChannelByte(c.g), ChannelByte(c.b));
}

// Also gives -1 when no screen device context can be had, so that case takes the supersampled path
// in VectorRenderFrame.
int ScreenPaletteSize()
{
    if (gPaletteQuery != nullptr)
        return gPaletteQuery();
    HDC screen = GetDC(nullptr);
    const int colours = screen != nullptr ? GetDeviceCaps(screen, NUMCOLORS) : -1;
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return colours;
}

void SetScreenPaletteQuery(ScreenPaletteQuery query)
{
    gPaletteQuery = query;
}

HWND ProgressAnimationWindow()
{
    return gProgressAnimation;
}

void SetProgressAnimationWindow(HWND window)
{
    gProgressAnimation = window;
}

std::vector<int32_t> BuildGroupedFaces(const Face* maxFaces, std::vector<MeshFace>& records,
                                       const std::vector<Vec3>& vertices, Mtl* material, int32_t faceCount,
                                       int32_t groupCount)
{
    std::vector<int32_t> counts;
    records.clear();
    // Returns before the modulo below could divide by zero.
    if (groupCount <= 0)
        return counts;
    counts.assign(size_t(groupCount), 0);
    const int32_t vertexCount = int32_t(vertices.size());
    // One scan of the faces per group keeps each group's records contiguous, so the counts alone
    // locate them. With three groups, material id 4 lands in group 1 (4 % 3).
    for (int32_t g = 0; g < groupCount; ++g) {
        const ColourWord colour = PackDiffuseColour(material->GetDiffuse(g, FALSE));
        for (int32_t f = faceCount; f-- > 0;) {
            const Face& face = maxFaces[f];
            if (int32_t(face.getMatID() % unsigned(groupCount)) != g || !CornersInside(face, vertexCount))
                continue;
            records.push_back(FaceRecord(face, vertices, colour));
            ++counts[size_t(g)];
        }
    }
    return counts;
}

void ConvertMeshes(VectorRenderer& renderer, VectorScene& scene)
{
    for (int i = 0; i < renderer.instances.Count(); ++i) {
        NodeInstance* inst = renderer.instances[i];
        Mesh* mesh = inst->mesh;
        if (inst->node == nullptr || mesh == nullptr || mesh->numVerts <= 0 || mesh->numFaces <= 0 ||
            mesh->verts == nullptr || mesh->faces == nullptr || inst->mtl == nullptr)
            continue;
        const float angle = float(GetStyleBreakAngle(inst->node)) * kDegreesToRadians;
        Mtl* material = inst->mtl;
        const Class_ID kind = material->ClassID();
        const bool multi = kind == MULTI_MTL_CLASS_ID;

        // The full vertex set goes to each group's object, so face indices stay valid without
        // renumbering.
        std::vector<Vec3> vertices(size_t(mesh->numVerts));
        for (int32_t v = 0; v < mesh->numVerts; ++v)
            vertices[size_t(v)] = Vec3{mesh->verts[v].x, mesh->verts[v].y, -mesh->verts[v].z};

        std::vector<MeshFace> faces;
        faces.reserve(size_t(mesh->numFaces));
        if (!multi) {
            const ColourWord colour = PackDiffuseColour(material->GetDiffuse(0, FALSE));
            for (int32_t f = 0; f < mesh->numFaces; ++f)
                if (CornersInside(mesh->faces[f], mesh->numVerts))
                    faces.push_back(FaceRecord(mesh->faces[f], vertices, colour));
            AddObject(scene, vertices, faces.data(), int32_t(faces.size()), NodeObjectStyle(inst->node, colour), angle);
            continue;
        }
        const std::vector<int32_t> counts =
            BuildGroupedFaces(mesh->faces, faces, vertices, material, mesh->numFaces, material->NumSubMtls());
        // Counts of 2, 0 and 5 put the groups at records 0, 2 and 2; the empty group still becomes
        // an object, with no faces. A multi-material without sub-materials has no counts and adds
        // nothing.
        int32_t first = 0;
        for (size_t g = 0; g < counts.size(); ++g) {
            const ColourWord colour = PackDiffuseColour(material->GetDiffuse(int(g), FALSE));
            AddObject(scene, vertices, faces.data() + first, counts[g], NodeObjectStyle(inst->node, colour), angle);
            first += counts[g];
        }
    }
}

void DestroyRenderJob(RenderJob* job)
{
    if (job == nullptr)
        return;
    // The worker has to end before the job it works on is deleted.
    job->StopWorker();
    delete job;
}

int VectorRenderFrame(VectorRenderContext& context, TimeValue t, Bitmap* target, RendProgressCallback* progress)
{
    VectorRenderer& renderer = *context.owner;
    RenderJob* job = new RenderJob;
    renderer.job = job;

    // The unique_ptr frees the scene if conversion throws; release() then passes it to the job.
    std::unique_ptr<VectorScene> scene(new VectorScene);
    ConvertMeshes(renderer, *scene);
    job->SetScene(scene.release());
    EngineView view = job->engine.view;
    view.projection = renderer.engineViewValues[0];
    // One scale serves both axes, the smaller: 400 and 300 give 300.
    view.scale = context.xscale < context.yscale ? context.xscale : context.yscale;
    view.distance = renderer.engineViewValues[1];
    view.extentX = renderer.engineViewValues[2];
    view.extentY = renderer.engineViewValues[3];
    job->SetView(view);

    if (progress != nullptr && !progress->Progress(0, 1))
        return 0;

    const uint32_t mask = renderer.PassMask();
    const int width = context.devWidth;
    const int height = context.devHeight;
    // With file output a finished run reads 100 of 105, so the bar is not full until the closing
    // Progress(1, 1).
    const int total = renderer.outputMode != kOutputScreen ? 105 : 100;

    // The picture's resources, released however the frame ends.
    struct Picture {
        BITMAPINFO* dib = nullptr;
        HWND owner = nullptr;
        HDC windowDc = nullptr;
        HBITMAP bitmap = nullptr;
        HDC memory = nullptr;
        HGDIOBJ previous = nullptr;
        ~Picture()
        {
            // A bitmap cannot be deleted while it is selected into a device context, so the old
            // object goes back first, then the context goes, then the bitmap.
            if (memory != nullptr) {
                if (previous != nullptr)
                    SelectObject(memory, previous);
                DeleteDC(memory);
            }
            if (bitmap != nullptr)
                DeleteObject(bitmap);
            if (windowDc != nullptr)
                ReleaseDC(owner, windowDc);
            if (dib != nullptr)
                LocalFree(dib);
        }
    } picture;
    picture.dib = target->ToDib(24);
    // If the DIB or the memory bitmap cannot be made, the run still goes ahead: only drawing for
    // the host is skipped, not the movie frame.
    if (picture.dib != nullptr) {
        picture.owner = renderer.ownerWindow;
        picture.windowDc = GetDC(picture.owner);
        if (picture.windowDc != nullptr) {
            // Only the size and format come from the header, no pixels, so PatBlt supplies the
            // white ground.
            picture.bitmap = CreateDIBitmap(picture.windowDc, &picture.dib->bmiHeader, 0, nullptr, nullptr, 0);
            picture.memory = CreateCompatibleDC(picture.windowDc);
        }
        if (picture.bitmap != nullptr && picture.memory != nullptr) {
            picture.previous = SelectObject(picture.memory, picture.bitmap);
            PatBlt(picture.memory, 0, 0, width, height, WHITENESS);
        }
    }

    job->StartWorker();
    job->Run(mask);
    // Each wait that ends before the run does becomes a progress call. A zero answer cancels, and
    // the worker is stopped before returning.
    while (!job->WaitForRun(500)) {
        if (progress != nullptr && !progress->Progress(job->Percentage(), total)) {
            job->StopWorker();
            return 0;
        }
    }
    job->StopWorker();
    if (job->Failed())
        return 0;

    if (progress != nullptr && !progress->Progress(100, total))
        return 0;

    if (picture.memory != nullptr && picture.previous != nullptr) {
        const int colours = ScreenPaletteSize();
        const RECT frame = {0, 0, width, height};
        if (colours != -1)
            DrawDirect(*job, picture.memory, frame, mask);
        else
            DrawSupersampled(*job, picture.memory, frame, mask);
        // GetDIBits needs the bitmap out of any device context. Clearing previous keeps the
        // destructor from selecting it back again.
        SelectObject(picture.memory, picture.previous);
        picture.previous = nullptr;
        // A 24-bit DIB without a colour table has its pixels right after the header.
        unsigned char* bits = reinterpret_cast<unsigned char*>(picture.dib) + picture.dib->bmiHeader.biSize;
        const int rows = GetDIBits(picture.memory, picture.bitmap, 0, UINT(height), bits, picture.dib, DIB_RGB_COLORS);
        if (rows == 0 || !target->FromDib(picture.dib))
            MessageBoxA(renderer.ownerWindow, "Unable to display rendered image.", "Strokon3D - Error",
                        MB_ICONEXCLAMATION);
        else
            target->Display("Strokon3D - Rendered image", BMM_CN, FALSE, TRUE);
        target->RefreshWindow(nullptr);
    }

    // swfDevice is null when Open could not create the file; the frame then goes to the host's
    // bitmap only.
    if (renderer.outputMode == kOutputSwf && renderer.swfDevice != nullptr) {
        renderer.swfDevice->SetFrameSize(width, height);
        DrawWhenIdle(*job, *renderer.swfDevice, mask);
        renderer.swfDevice->WriteFrame();
    }
    // The panel may have closed since its window was registered, hence the IsWindow test.
    if (gProgressAnimation != nullptr && IsWindow(gProgressAnimation))
        SendMessageA(gProgressAnimation, ACM_STOP, 0, 0);
    if (progress != nullptr)
        progress->Progress(1, 1);
    return 1;
}
