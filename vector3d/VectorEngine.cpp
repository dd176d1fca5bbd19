/*
 * Owns the scene and the tree, and marks in the stage stamps which input has changed.
 */
#include "vector3d/VectorEngine.h"

#include "vector3d/DegenerateFaces.h"

VectorEngine::VectorEngine()
{
    LayFrame(map);
    polygons.sealCount = 1;
}

VectorEngine::~VectorEngine()
{
    delete tree;
    delete scene;
}

void VectorEngine::InstallScene(VectorScene* newScene)
{
    // Installing the scene already held must not delete it; the stamp is touched in that case too.
    if (newScene != scene) {
        delete scene;
        scene = newScene;
    }
    stamps.Touch(kStageSceneInstalled);
}

void VectorEngine::SetView(const EngineView& newView)
{
    if (SameView(view, newView))
        return;
    view = newView;
    stamps.Reset(kStageObjectsTransformed);
}

void VectorEngine::SetScene(VectorScene* newScene)
{
    InstallScene(newScene);
    if (scene != nullptr)
        RemoveDegenerateFaces(*scene);
    view = EngineView();
    stamps.Reset(kStageObjectsTransformed);
}
