/*
 * Keeps a frame's objects in a singly linked chain that the scene owns, and grows the totals and
 * the bounding box as each object is added.
 */
#include "vector3d/VectorScene.h"

VectorScene::~VectorScene()
{
    while (objects != nullptr) {
        // The link is read first because the node is gone after the delete.
        ObjectNode* next = objects->next;
        delete objects->object;
        delete objects;
        objects = next;
    }
}

void VectorScene::AddObject(SceneObject* object)
{
    ObjectNode* node;
    try {
        node = new ObjectNode{object, objects};
    } catch (...) {
        // Ownership has already passed to the scene, so the object is freed before the exception
        // goes on.
        delete object;
        throw;
    }
    objects = node;
    vertexTotal += int32_t(object->vertices.size());
    faceTotal += int32_t(object->faces.size());
    edgeTotal += int32_t(object->edges.size());
    if (!object->vertices.empty()) {
        // An empty box starts at the first vertex, so one-sided widening still gives the true box.
        if (boundsEmpty) {
            boundsMin = boundsMax = object->vertices[0];
            boundsEmpty = false;
        }
        object->WidenBox(boundsMin, boundsMax);
    }
}

int32_t VectorScene::ObjectCount() const
{
    int32_t n = 0;
    for (const ObjectNode* node = objects; node != nullptr; node = node->next)
        ++n;
    return n;
}
