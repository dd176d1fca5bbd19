// One stamp per stage of a frame's work; a stage is current when its stamp is not 0 and no stamp
// it depends on is newer.
#pragma once
#include <cstdint>
#include <initializer_list>

enum Stage : int32_t {
    kStageSceneInstalled = 0,
    kStageSceneTakenUp = 1,
    kStageObjectsTransformed = 2,
    kStagePolygons = 3,
    kStageSpaceTree = 4,
    kStageOutlines = 5,
    kStageHighlights = 6,
    kStageIntersections = 7,
    kStagePlanarMap = 8,
    kStageCount = 9,
};

struct StageStamps {
    StageStamps();

    // True when the stage's stamp is 0 or any dependency's stamp is greater.
    bool IsStale(int32_t stage, std::initializer_list<int32_t> dependencies) const;
    // The stage takes the counter, which then rises; when the counter wraps to 0 every stamp
    // becomes 0 and the counter 1, so that the next run rebuilds everything.
    void Touch(int32_t stage);
    void Reset(int32_t stage) { stamps[stage] = 0; }

    uint32_t stamps[kStageCount];
    int32_t capacity = kStageCount;
    int32_t count = kStageCount;
    uint32_t counter = 1;
};
