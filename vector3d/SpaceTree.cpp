#include "vector3d/SpaceTree.h"

#include "vector3d/StageGate.h"
#include "port/XSpinLock.h"

#include <windows.h>

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

float Component(const Vec3& v, int32_t axis) { return axis == 1 ? v.x : (axis == 2 ? v.y : v.z); }

// The split between the two middle values of `values` in the order `less`; false when their ends
// are too close to split. Only the ends and the two middle values of the sorted order are needed:
// selected, not sorted, they are the same values.
template <class Less>
bool SplitOfValues(std::vector<float>& values, float* split, Less less)
{
    const float first = *std::min_element(values.begin(), values.end(), less);
    const float last = *std::max_element(values.begin(), values.end(), less);
    if (!(last - first >= 0.001f))
        return false;
    const size_t m = (values.size() - 1) / 2;
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(m), values.end(), less);
    const float above = *std::min_element(values.begin() + ptrdiff_t(m) + 1, values.end(), less);
    *split = (values[m] + above) * 0.5f;
    return true;
}

// `values` is working room, kept by the caller from node to node.
bool ChooseSplit(const LeafPolygons& list, int32_t* axis, float* split, std::vector<float>& values)
{
    Vec3 lo{1e20f, 1e20f, 1e20f};
    Vec3 hi{-1e20f, -1e20f, -1e20f};
    for (const ScreenPolygon* p : list) {
        const Vec3& c = p->centre;
        lo = Vec3{std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
        hi = Vec3{std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
    }
    const float rx = hi.x - lo.x;
    const float ry = hi.y - lo.y;
    const float rz = hi.z - lo.z;
    *axis = (ry > rx && ry > rz * 0.25f) ? 2 : 1;
    values.clear();
    values.reserve(list.size());
    bool anyNan = false;
    for (const ScreenPolygon* p : list) {
        const float v = Component(p->centre, *axis);
        anyNan |= v != v;
        values.push_back(v);
    }
    // Without a NaN the plain order answers every comparison as the NaN-last one does, so the
    // selection moves the same values the same way, with far fewer branches.
    return anyNan ? SplitOfValues(values, split, [](float a, float b) { return LessNanLast(a, b); })
                  : SplitOfValues(values, split, [](float a, float b) { return a < b; });
}

struct TreeWork {
    SpaceTree* node;
    LeafPolygons list;
};

// Splits a node's list in two children, or makes it a leaf: false then. `values` as for
// ChooseSplit.
bool SplitNode(TreeWork& work, TreeWork* low, TreeWork* high, std::vector<float>& values)
{
    SpaceTree* node = work.node;
    int32_t axis = 1;
    float split = 0.0f;
    if (int32_t(work.list.size()) > kLeafPolygons && ChooseSplit(work.list, &axis, &split, values)) {
        LeafPolygons lowList, highList;
        lowList.reserve(work.list.size() / 2 + 20);
        highList.reserve(work.list.size() / 2 + 20);
        bool nextStraddlerLow = true;
        for (const ScreenPolygon* p : work.list) {
            if (Component(p->boxMax, axis) < split) {
                lowList.push_back(p);
            } else if (Component(p->boxMin, axis) > split) {
                highList.push_back(p);
            } else {
                (nextStraddlerLow ? lowList : highList).push_back(p);
                nextStraddlerLow = !nextStraddlerLow;
            }
        }
        if (!lowList.empty() && !highList.empty()) {
            float lowMin = split;
            for (const ScreenPolygon* p : lowList)
                lowMin = std::min(lowMin, Component(p->boxMin, axis));
            float highMax = split;
            for (const ScreenPolygon* p : highList)
                highMax = std::max(highMax, Component(p->boxMax, axis));
            node->isSplit = true;
            node->axis = axis;
            node->split = split;
            node->lowMin = lowMin;
            node->highMax = highMax;
            node->high = new SpaceTree();
            node->low = new SpaceTree();
            *low = TreeWork{node->low, std::move(lowList)};
            *high = TreeWork{node->high, std::move(highList)};
            return true;
        }
    }
    node->polygons = std::move(work.list);
    node->boxes.resize(node->polygons.size());
    for (size_t i = 0; i < node->polygons.size(); ++i)
        node->boxes[i] = LeafBox{node->polygons[i]->boxMin, 0.0f, node->polygons[i]->boxMax, 0.0f};
    return false;
}

// Builds the node for one list. Split nodes are built through an explicit stack so that a deep
// tree cannot exhaust the thread's stack.
void BuildNode(SpaceTree* root, LeafPolygons rootList)
{
    std::vector<TreeWork> stack;
    std::vector<float> values;
    stack.push_back(TreeWork{root, std::move(rootList)});
    while (!stack.empty()) {
        TreeWork work = std::move(stack.back());
        stack.pop_back();
        TreeWork low{}, high{};
        if (SplitNode(work, &low, &high, values)) {
            stack.push_back(std::move(low));
            stack.push_back(std::move(high));
        }
    }
}

}  // namespace

SpaceTree::~SpaceTree()
{
    // Children first, without recursion.
    std::vector<SpaceTree*> doomed;
    if (high != nullptr) doomed.push_back(high);
    if (low != nullptr) doomed.push_back(low);
    high = low = nullptr;
    while (!doomed.empty()) {
        SpaceTree* n = doomed.back();
        doomed.pop_back();
        if (n->high != nullptr) doomed.push_back(n->high);
        if (n->low != nullptr) doomed.push_back(n->low);
        n->high = n->low = nullptr;
        delete n;
    }
}

namespace {

// A node's reach from its polygons or from its children's reach.
void ReachOfNode(SpaceTree* node)
{
    Vec3 lo = node->reachMin, hi = node->reachMax;
    const ScreenPolygon* first = nullptr;
    auto widen = [&](const Vec3& a, const Vec3& b, const ScreenPolygon* p) {
        // A NaN bound is left out: its polygon meets no box.
        lo = Vec3{std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
        hi = Vec3{std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
        if (p != nullptr && (first == nullptr || p < first))
            first = p;
    };
    if (node->isSplit) {
        for (const SpaceTree* child : {node->high, node->low})
            if (child != nullptr)
                widen(child->reachMin, child->reachMax, child->firstPolygon);
    } else {
        for (const ScreenPolygon* p : node->polygons)
            widen(p->boxMin, p->boxMax, p);
    }
    node->reachMin = lo;
    node->reachMax = hi;
    node->firstPolygon = first;
}

// Every node's reach, children first.
void SetReach(SpaceTree* root)
{
    std::vector<std::pair<SpaceTree*, bool>> stack;
    stack.push_back({root, false});
    while (!stack.empty()) {
        SpaceTree* node = stack.back().first;
        const bool childrenDone = stack.back().second;
        if (node->isSplit && !childrenDone && node->high != nullptr && node->low != nullptr) {
            stack.back().second = true;
            stack.push_back({node->high, false});
            stack.push_back({node->low, false});
            continue;
        }
        stack.pop_back();
        ReachOfNode(node);
    }
}

// Subtrees of fewer polygons than this are built whole by the share that reaches them; larger ones
// are split there and one half is left for any share to take.
const size_t kSubtreeAlone = 512;

// The lists still to split, shared by the shares that build the tree, and the split nodes made on
// the way down to them with their depths, whose reach is set once every subtree below is done.
class SharedTreeBuild {
public:
    explicit SharedTreeBuild(TreeWork root)
    {
        waiting.push_back(std::move(root));
        depths.push_back(0);
        queued.store(1);
        outstanding.store(1);
    }

    void Share()
    {
        std::vector<std::pair<int32_t, SpaceTree*>> splitHere;
        std::vector<float> values;
        TreeWork work{};
        int32_t depth = 0;
        try {
            while (Take(work, &depth)) {
                for (;;) {
                    if (work.list.size() < kSubtreeAlone) {
                        SpaceTree* node = work.node;
                        BuildNode(node, std::move(work.list));
                        SetReach(node);
                        break;
                    }
                    TreeWork low{}, high{};
                    if (!SplitNode(work, &low, &high, values)) {
                        ReachOfNode(work.node);
                        break;
                    }
                    splitHere.push_back({depth, work.node});
                    ++depth;
                    Give(std::move(high), depth);
                    work = std::move(low);
                }
                outstanding.fetch_sub(1);
            }
        } catch (...) {
            // The others must not wait for this share's work: the tree is thrown away.
            failed.store(1);
            throw;
        }
        Lock();
        try {
            top.insert(top.end(), splitHere.begin(), splitHere.end());
        } catch (...) {
            Unlock();
            failed.store(1);
            throw;
        }
        Unlock();
    }

    // The reach of the split nodes made on the way down, deepest first.
    void SetTopReach()
    {
        std::sort(top.begin(), top.end(), [](const std::pair<int32_t, SpaceTree*>& a,
                                             const std::pair<int32_t, SpaceTree*>& b) { return a.first > b.first; });
        for (const auto& node : top)
            ReachOfNode(node.second);
    }

private:
    void Lock() { lock.Lock(); }
    void Unlock() { lock.Unlock(); }

    void Give(TreeWork work, int32_t depth)
    {
        outstanding.fetch_add(1);
        Lock();
        try {
            waiting.push_back(std::move(work));
            depths.push_back(depth);
        } catch (...) {
            Unlock();
            throw;
        }
        queued.fetch_add(1);
        Unlock();
    }

    // The next list to split; false once every list is done or a share failed.
    bool Take(TreeWork& work, int32_t* depth)
    {
        for (int spins = 0;; ++spins) {
            if (failed.load() != 0)
                return false;
            // Looked at without the lock first: a share waiting here must not take the lock from
            // the one about to give it work.
            if (queued.load() == 0) {
                if (outstanding.load() == 0)
                    return false;
                XSpinLock::Pause(spins, 256);
                continue;
            }
            Lock();
            if (!waiting.empty()) {
                work = std::move(waiting.back());
                waiting.pop_back();
                queued.fetch_sub(1);
                *depth = depths.back();
                depths.pop_back();
                Unlock();
                return true;
            }
            Unlock();
            if (outstanding.load() == 0)
                return false;
            // Another share is splitting a list and will give half of it away.
            XSpinLock::Pause(spins, 256);
        }
    }

    XSpinLock lock;
    std::atomic<uint8_t> failed{0};
    std::atomic<int32_t> outstanding{0};
    // The lists in `waiting`.
    std::atomic<int32_t> queued{0};
    std::vector<TreeWork> waiting;
    std::vector<int32_t> depths;
    std::vector<std::pair<int32_t, SpaceTree*>> top;
};

// The bound lanes of a walk's box that a WalkNode's edgeBound picks: the box's low corner, its high
// corner and the low corner negated, each four floats with 0 last. A high child's test, the box's
// low side below the split's highMax, is kept as -highMax below the negated side: the same
// comparison, NaN included, in the one form edgeValue < bound.
int32_t BoundLane(int32_t axis) { return axis == 1 ? 0 : (axis == 2 ? 1 : 2); }
const int32_t kBoundHigh = 4;
const int32_t kBoundNegatedLow = 8;
const int32_t kBoundZero = 3;

// The walk array of the tree under root, in the order a walk that searches the high child first
// goes. Left out when a split node lacks a child: the walks then go by the nodes themselves.
void MakeWalk(SpaceTree* root)
{
    struct Pending {
        const SpaceTree* node;
        int32_t parent;
        int32_t edgeBound;
        float edgeValue;
    };
    std::vector<WalkNode> nodes;
    std::vector<int32_t> parents;
    std::vector<Pending> stack;
    stack.push_back(Pending{root, -1, kBoundZero, -1.0f});
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        const SpaceTree* n = p.node;
        const int32_t index = int32_t(nodes.size());
        WalkNode w{};
        w.reachMin = n->reachMin;
        w.reachMax = n->reachMax;
        w.firstPolygon = n->firstPolygon;
        w.leaf = n->isSplit ? nullptr : n;
        w.skip = 1;  // the subtree's size until the sums below
        w.edgeBound = p.edgeBound;
        w.edgeValue = p.edgeValue;
        nodes.push_back(w);
        parents.push_back(p.parent);
        if (!n->isSplit)
            continue;
        if (n->high == nullptr || n->low == nullptr)
            return;
        const int32_t lane = BoundLane(n->axis);
        stack.push_back(Pending{n->low, index, kBoundHigh + lane, n->lowMin});
        stack.push_back(Pending{n->high, index, kBoundNegatedLow + lane, -n->highMax});
    }
    // Parents come before their children: sizes summed from the end are whole.
    for (int32_t k = int32_t(nodes.size()) - 1; k > 0; --k)
        nodes[size_t(parents[size_t(k)])].skip += nodes[size_t(k)].skip;
    for (int32_t k = 0; k < int32_t(nodes.size()); ++k)
        nodes[size_t(k)].skip += k;
    const size_t bytes = nodes.size() * sizeof(WalkNode);
    root->walkBlock.resize(bytes + 63);
    unsigned char* at = root->walkBlock.data();
    at += (64 - reinterpret_cast<uintptr_t>(at) % 64) % 64;
    std::memcpy(at, nodes.data(), bytes);
    root->walk = reinterpret_cast<const WalkNode*>(at);
}

// Polygons from which the index may be built by the crew's shares.
const int64_t kSharedTreePolygons = 4 * int64_t(kSubtreeAlone);

}  // namespace

SpaceTree* BuildSpaceTree(const PolygonList& list, PassCrew* crew)
{
    LeafPolygons all;
    all.reserve(size_t(list.count));
    for (int32_t i = 0; i < list.count; ++i)
        all.push_back(&list.polygons[i]);
    SpaceTree* root = new SpaceTree();
    try {
        const auto alone = [&] {
            BuildNode(root, std::move(all));
            SetReach(root);
            return true;
        };
        // Every node is built from its own list alone, so the shares build the same tree.
        const auto shared = [&] {
            SharedTreeBuild build(TreeWork{root, std::move(all)});
            crew->Run([&](int32_t) { build.Share(); });
            build.SetTopReach();
            return true;
        };
        RunGated(GateOf(kGatedIndex), crew, list.count, kSharedTreePolygons, alone, shared);
        MakeWalk(root);
    } catch (...) {
        delete root;
        throw;
    }
    return root;
}

namespace {

// The nodes a walk has still to visit, last pushed first. They live here while the tree is
// shallow, as it nearly always is: no allocation per query.
class NodeStack {
public:
    explicit NodeStack(const SpaceTree* root) { Push(root); }
    bool Empty() const { return depth == 0; }
    void Push(const SpaceTree* n)
    {
        if (depth < kLocal)
            local[depth++] = n;
        else
            spilled.push_back(n);
    }
    const SpaceTree* Pop()
    {
        if (spilled.empty())
            return local[--depth];
        const SpaceTree* n = spilled.back();
        spilled.pop_back();
        return n;
    }

private:
    static const int32_t kLocal = 64;
    const SpaceTree* local[kLocal];
    std::vector<const SpaceTree*> spilled;
    int32_t depth = 0;
};

}  // namespace

namespace {

template <class Visit>
bool WalkBox(const SpaceTree* node, Vec3& boxMin, Vec3& boxMax, const Visit& visit)
{
    // Depth first, the high child before the low one, as a recursive walk would go.
    NodeStack stack(node);
    while (!stack.Empty()) {
        const SpaceTree* n = stack.Pop();
        if (n == nullptr)
            continue;
        if (!n->isSplit) {
            if (!visit(*n))
                return false;
            continue;
        }
        if (n->high == nullptr || n->low == nullptr)
            continue;
        // Visitors lower only the box's z, which no split uses, so both children are decided at
        // once; the high child is searched first.
        if (Component(boxMax, n->axis) > n->lowMin)
            stack.Push(n->low);
        if (Component(boxMin, n->axis) < n->highMax)
            stack.Push(n->high);
    }
    return true;
}

// The fourth float read with reachMax is the next field's: its lane is left out.
static_assert(offsetof(SpaceTree, reachMax) == offsetof(SpaceTree, reachMin) + 12 &&
                  offsetof(SpaceTree, reachMax) + 16 <= sizeof(SpaceTree),
              "a node's reach is read four floats at a time");

template <class Visit>
bool WalkBoxMeeting(const SpaceTree* node, Vec3& boxMin, Vec3& boxMax, bool bothDepths, const ScreenPolygon* before,
                    const Visit& visit)
{
    // The reach against the box in one go, the lanes past z left out: each lane is the visitors'
    // own overlap test, so that a NaN passes by as it fails there.
    const int lowSides = bothDepths ? 7 : 3;
    __m128 lo = _mm_setr_ps(boxMin.x, boxMin.y, boxMin.z, 0.0f);
    __m128 hi = _mm_setr_ps(boxMax.x, boxMax.y, boxMax.z, 0.0f);
    NodeStack stack(node);
    while (!stack.Empty()) {
        const SpaceTree* n = stack.Pop();
        if (n == nullptr)
            continue;
        const int below = _mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(&n->reachMin.x), hi));
        const int above = _mm_movemask_ps(_mm_cmpge_ps(_mm_loadu_ps(&n->reachMax.x), lo));
        const bool meets = (below & 7) == 7 && (above & lowSides) == lowSides;
        if (!meets || n->firstPolygon == nullptr || (before != nullptr && n->firstPolygon >= before))
            continue;
        if (!n->isSplit) {
            if (!visit(*n))
                return false;
            // A visitor may have narrowed the box.
            lo = _mm_setr_ps(boxMin.x, boxMin.y, boxMin.z, 0.0f);
            hi = _mm_setr_ps(boxMax.x, boxMax.y, boxMax.z, 0.0f);
            continue;
        }
        if (n->high == nullptr || n->low == nullptr)
            continue;
        if (Component(boxMax, n->axis) > n->lowMin)
            stack.Push(n->low);
        if (Component(boxMin, n->axis) < n->highMax)
            stack.Push(n->high);
    }
    return true;
}

static_assert(sizeof(WalkNode) == 64, "a walk node fills one cache line");

// A walk's box as the walk array's tests read it (see BoundLane).
struct WalkBounds {
    explicit WalkBounds(const Vec3& boxMin, const Vec3& boxMax) { Set(boxMin, boxMax); }
    void Set(const Vec3& boxMin, const Vec3& boxMax)
    {
        lo = _mm_setr_ps(boxMin.x, boxMin.y, boxMin.z, 0.0f);
        hi = _mm_setr_ps(boxMax.x, boxMax.y, boxMax.z, 0.0f);
        _mm_store_ps(bound, lo);
        _mm_store_ps(bound + kBoundHigh, hi);
        _mm_store_ps(bound + kBoundNegatedLow, _mm_setr_ps(-boxMin.x, -boxMin.y, -boxMin.z, 0.0f));
    }
    bool Enters(const WalkNode& n) const { return n.edgeValue < bound[n.edgeBound]; }
    __m128 lo, hi;
    alignas(16) float bound[12];
};

// WalkBox over the walk array: a node is entered when its parent's split lets the box in.
template <class Visit>
bool WalkArray(const WalkNode* nodes, Vec3& boxMin, Vec3& boxMax, const Visit& visit)
{
    const WalkBounds bounds(boxMin, boxMax);
    const int32_t count = nodes[0].skip;
    for (int32_t k = 0; k < count;) {
        const WalkNode& n = nodes[k];
        if (!bounds.Enters(n)) {
            k = n.skip;
            continue;
        }
        if (n.leaf != nullptr && !visit(*n.leaf))
            return false;
        ++k;
    }
    return true;
}

// WalkBoxMeeting over the walk array: a node is entered when its parent's split lets the box in
// and its reach passes the same tests as there.
// The reach's low corner is tested on the lanes of highSides against the box's high one, its high
// corner on those of lowSides against the box's low one.
template <class Visit>
bool WalkArrayMeeting(const WalkNode* nodes, Vec3& boxMin, Vec3& boxMax, int highSides, int lowSides,
                      const ScreenPolygon* before, const Visit& visit)
{
    WalkBounds bounds(boxMin, boxMax);
    const int32_t count = nodes[0].skip;
    for (int32_t k = 0; k < count;) {
        const WalkNode& n = nodes[k];
        const int below = _mm_movemask_ps(_mm_cmple_ps(_mm_load_ps(&n.reachMin.x), bounds.hi));
        const int above = _mm_movemask_ps(_mm_cmpge_ps(_mm_load_ps(&n.reachMax.x), bounds.lo));
        const bool meets = (below & highSides) == highSides && (above & lowSides) == lowSides;
        if (!meets || !bounds.Enters(n) || n.firstPolygon == nullptr ||
            (before != nullptr && n.firstPolygon >= before)) {
            k = n.skip;
            continue;
        }
        if (n.leaf != nullptr) {
            if (!visit(*n.leaf))
                return false;
            // A visitor may have narrowed the box.
            bounds.Set(boxMin, boxMax);
        }
        ++k;
    }
    return true;
}

}  // namespace

bool QueryBox(const SpaceTree* node, void* context, Vec3& boxMin, Vec3& boxMax, LeafVisitor visitor)
{
    const auto visit = [&](const SpaceTree& leaf) { return visitor(context, boxMin, boxMax, leaf.polygons); };
    if (node != nullptr && node->walk != nullptr)
        return WalkArray(node->walk, boxMin, boxMax, visit);
    return WalkBox(node, boxMin, boxMax, visit);
}

bool QueryBox(const SpaceTree* node, void* context, Vec3& boxMin, Vec3& boxMax, LeafNodeVisitor visitor)
{
    const auto visit = [&](const SpaceTree& leaf) { return visitor(context, boxMin, boxMax, leaf); };
    if (node != nullptr && node->walk != nullptr)
        return WalkArray(node->walk, boxMin, boxMax, visit);
    return WalkBox(node, boxMin, boxMax, visit);
}

bool QueryBoxMeeting(const SpaceTree* node, void* context, Vec3& boxMin, Vec3& boxMax, LeafNodeVisitor visitor,
                     bool bothDepths, const ScreenPolygon* before)
{
    const auto visit = [&](const SpaceTree& leaf) { return visitor(context, boxMin, boxMax, leaf); };
    if (node != nullptr && node->walk != nullptr)
        return WalkArrayMeeting(node->walk, boxMin, boxMax, 7, bothDepths ? 7 : 3, before, visit);
    return WalkBoxMeeting(node, boxMin, boxMax, bothDepths, before, visit);
}

bool QueryBoxAcross(const SpaceTree* node, void* context, Vec3& boxMin, Vec3& boxMax, LeafNodeVisitor visitor)
{
    const auto visit = [&](const SpaceTree& leaf) { return visitor(context, boxMin, boxMax, leaf); };
    if (node != nullptr && node->walk != nullptr)
        return WalkArrayMeeting(node->walk, boxMin, boxMax, 3, 3, nullptr, visit);
    // Every leaf QueryBox sees: a superset, which such a visitor may be given.
    return WalkBox(node, boxMin, boxMax, visit);
}

bool QuerySegment(const SpaceTree* node, const Vec3& start, const Vec3& direction, void* context, LeafVisitor visitor)
{
    const Vec3 end = Add(start, direction);
    Vec3 boxMin{std::min(start.x, end.x), std::min(start.y, end.y), std::min(start.z, end.z)};
    Vec3 boxMax{std::max(start.x, end.x), std::max(start.y, end.y), std::max(start.z, end.z)};
    return QueryBox(node, context, boxMin, boxMax, visitor);
}

bool PointInPolygon(const ScreenPolygon& polygon, float x, float y)
{
    const Vec3* corners[3] = {&polygon.p0, &polygon.p1, &polygon.p2};
    for (int k = 0; k < 3; ++k) {
        const Vec3& a = *corners[k];
        const Vec3& b = *corners[(k + 1) % 3];
        const float ex = b.x - a.x;
        const float ey = b.y - a.y;
        const float cross = (y - a.y) * ex - ey * (x - a.x);
        if (cross > 0.0f && cross * cross >= 1e-6f * (ex * ex + ey * ey))
            return false;
    }
    return true;
}
