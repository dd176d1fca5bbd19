// The frame driver: converts the camera-space meshes into the engine's scene, runs the render job
// while reporting progress, draws the result into the host's bitmap and shows it, and adds the
// frame to the SWF movie.
#pragma once
#include "sdk/max/Bitmap.h"
#include "sdk/max/Materials.h"
#include "sdk/max/RenderTypes.h"
#include "vector3d/ColourWord.h"
#include "vector3d/MeshRecords.h"
#include "vector3d/VectorMath.h"

#include <cstdint>
#include <vector>

class RenderJob;
class VectorRenderContext;
class VectorRenderer;
class VectorScene;

// 1 when the frame was drawn, 0 when it was cancelled or failed.
int VectorRenderFrame(VectorRenderContext& context, TimeValue t, Bitmap* target, RendProgressCallback* progress);

// One scene object per node instance with a mesh and material (per sub-material group for a
// multi-material), with the node's style.
void ConvertMeshes(VectorRenderer& renderer, VectorScene& scene);

// Fills the face records group by group (group = material id modulo the group count, each
// group's faces from the highest index down); the number of faces of each group. Faces with a
// corner outside the vertices are left out.
std::vector<int32_t> BuildGroupedFaces(const Face* maxFaces, std::vector<MeshFace>& records, const std::vector<Vec3>& vertices,
                                       Mtl* material, int32_t faceCount, int32_t groupCount);

RgbColor ColorRefToRgb(COLORREF colour);
// 0xC0000000 | r << 16 | g << 8 | b of the colour's channels times 255, truncated (and held to
// 0..255).
ColourWord PackDiffuseColour(const Color& colour);

// Ends the worker and frees the job and its engine (the scene with it). Null does nothing.
void DestroyRenderJob(RenderJob* job);

// The display's palette size (NUMCOLORS of the screen; -1 without a palette): with a palette the
// frame is drawn directly, else supersampled. Tests replace the query; null restores the screen's.
typedef int (*ScreenPaletteQuery)();
int ScreenPaletteSize();
void SetScreenPaletteQuery(ScreenPaletteQuery query);

// The progress animation of the render-style panel, stopped after each frame (null: none).
HWND ProgressAnimationWindow();
void SetProgressAnimationWindow(HWND window);
