// A frame's progress: the abort flag, one percentage and weight per timed stage, and their total.
// The worker writes the percentages while the frame driver reads them, so every field is atomic.
#pragma once
#include <atomic>
#include <cstdint>

enum ProgressSlot : int32_t {
    kSlotPolygons = 1,
    kSlotSpaceTree = 2,
    kSlotOutlineHiding = 3,
    kSlotHighlightHiding = 4,
    kSlotFindIntersections = 5,
    kSlotIntersectionHiding = 6,
    kSlotMapSegments = 7,
    kSlotColourCells = 8,
    kSlotMergeCells = 9,
};

struct ProgressState {
    ProgressState();

    bool Aborted() const { return abort.load() != 0; }
    void SetAbort(bool on) { abort.store(on ? 1 : 0); }
    void Set(int32_t slot, int32_t percent)
    {
        progress[slot].store(percent, std::memory_order_relaxed);
        if (reportHook != nullptr)
            reportHook(*this, slot, percent, reportContext);
    }
    int32_t Get(int32_t slot) const { return progress[slot].load(std::memory_order_relaxed); }

    // Every percentage and weight to 0, then the weights of the stages that will work, then the
    // total: 100 times the sum of the weights.
    void Reset(bool geometry, bool outlines, bool highlights, bool intersections, bool fills);

    // The whole frame in percent for the host; 0 while nothing is weighted.
    int32_t Percentage() const;

    std::atomic<uint8_t> abort;
    std::atomic<int32_t> progress[10];
    std::atomic<float> weight[10];
    std::atomic<float> total;

    // Called on the working thread after every percentage is stored: a checkpoint of the passes at
    // which a test can act (set the abort flag from inside a pass). None by default.
    using ReportHook = void (*)(ProgressState& progress, int32_t slot, int32_t percent, void* context);
    ReportHook reportHook = nullptr;
    void* reportContext = nullptr;
};
