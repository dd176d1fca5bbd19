// A binary tree over the depth-sorted polygon list that finds the polygons whose boxes may meet a
// given box. Split nodes divide at the median of the polygons' centres in x or y; leaves keep
// their polygons nearest first. Valid only while the polygon list is unchanged.
#pragma once
#include "vector3d/PassCrew.h"
#include "vector3d/PolygonList.h"
#include "vector3d/VectorMath.h"

#include <cstdint>
#include <vector>

typedef std::vector<const ScreenPolygon*> LeafPolygons;

// A leaf polygon's box, kept beside the pointers: the searches test many boxes for each polygon
// they go on with, and 24 bytes in a row cost far less to read than a 100-byte record each.
// Each corner fills four floats, so that the tests read a corner in one load; the fourth is 0.
struct LeafBox {
    Vec3 boxMin;
    float padMin;
    Vec3 boxMax;
    float padMax;
};

struct SpaceTree;

// A node as the box walks read it, the whole tree in one array in the walks' order (each node,
// then its high child's subtree, then its low child's), on 64-byte boundaries: a walk reads the
// array forward, one cache line a node, and needs no stack.
struct WalkNode {
    Vec3 reachMin;
    float padMin;
    Vec3 reachMax;
    float padMax;
    const ScreenPolygon* firstPolygon;
    // The node itself when a leaf, else null.
    const SpaceTree* leaf;
    // The index just past this node's subtree.
    int32_t skip;
    // The test of the parent's split that lets a walk in: edgeValue < the walk's bound number
    // edgeBound (see WalkBounds in SpaceTree.cpp).
    int32_t edgeBound;
    float edgeValue;
    char padEnd[64 - 32 - 2 * sizeof(void*) - 12];
};

struct SpaceTree {
    SpaceTree() {}
    ~SpaceTree();

    SpaceTree(const SpaceTree&) = delete;
    SpaceTree& operator=(const SpaceTree&) = delete;

    // What a walk reads comes first, within one cache line.
    // The union of the boxes of the polygons below this node and the first of them in list order,
    // so that a walk may pass by a node none of whose polygons can meet its box.
    Vec3 reachMin = Vec3{1e30f, 1e30f, 1e30f};
    Vec3 reachMax = Vec3{-1e30f, -1e30f, -1e30f};
    const ScreenPolygon* firstPolygon = nullptr;
    SpaceTree* high = nullptr;
    SpaceTree* low = nullptr;
    // 1 x, 2 y (3 z is never chosen).
    int32_t axis = 0;
    // The low child's extent reaches down to lowMin, the high child's up to highMax.
    float lowMin = 0.0f;
    float highMax = 0.0f;
    bool isSplit = false;
    float split = 0.0f;
    LeafPolygons polygons;
    // A leaf's polygons' boxes, in the same order.
    std::vector<LeafBox> boxes;
    // The root's walk array (empty at other nodes) and the block it lies in.
    const WalkNode* walk = nullptr;
    std::vector<unsigned char> walkBlock;
};

// Leaves hold at most this many polygons unless their centres are too close to split.
const int32_t kLeafPolygons = 20;

// With a crew the subtrees may be built by its shares: every node depends on its own list alone.
SpaceTree* BuildSpaceTree(const PolygonList& list, PassCrew* crew = nullptr);

// Called for every leaf whose region may meet the box; it may lower boxMax.z, and it stops the
// whole query by answering false.
typedef bool (*LeafVisitor)(void* context, Vec3& boxMin, Vec3& boxMax, const LeafPolygons& leaf);
// The same for a visitor that reads the leaf's boxes too.
typedef bool (*LeafNodeVisitor)(void* context, Vec3& boxMin, Vec3& boxMax, const SpaceTree& leaf);

// False when a visitor asked to stop.
bool QueryBox(const SpaceTree* node, void* context, Vec3& boxMin, Vec3& boxMax, LeafVisitor visitor);
bool QueryBox(const SpaceTree* node, void* context, Vec3& boxMin, Vec3& boxMax, LeafNodeVisitor visitor);
// QueryBox's walk for a visitor that does nothing with a polygon whose box misses the query box in
// x and y, or lies wholly behind it (and, with bothDepths, wholly in front of it), or, with
// `before`, does not come before that polygon in the list: nodes none of whose polygons could
// matter are passed by. The visitor sees the same leaves as under QueryBox but for those, in the
// same order.
bool QueryBoxMeeting(const SpaceTree* node, void* context, Vec3& boxMin, Vec3& boxMax, LeafNodeVisitor visitor,
                     bool bothDepths, const ScreenPolygon* before);
// QueryBox's walk for a visitor that does nothing with a polygon whose box misses the query box in
// x or y (a NaN side of either box included): the leaves none of whose polygons could meet it
// there may be passed by. Of the others it sees the same, in the same order.
bool QueryBoxAcross(const SpaceTree* node, void* context, Vec3& boxMin, Vec3& boxMax, LeafNodeVisitor visitor);
bool QuerySegment(const SpaceTree* node, const Vec3& start, const Vec3& direction, void* context, LeafVisitor visitor);

// Inside the screen triangle in x and y: on the right of every edge (clockwise corners, y up);
// points on an edge or outside it by less than 0.001 pixel count as inside.
bool PointInPolygon(const ScreenPolygon& polygon, float x, float y);
