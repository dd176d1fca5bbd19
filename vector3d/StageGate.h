// Whether a stage of the passes is worth sharing with the crew's helpers. Each shareable stage keeps
// one gate: what a unit of its work took on the passes' thread alone and what it took shared, both
// learnt from its own runs. A stage is shared while its shared runs are clearly the faster; on a
// busy machine the helpers wake late and a shared run can take longer than the stage alone, so the
// gate then keeps it alone, trying the helpers again now and then.
#pragma once
#include "vector3d/PassCrew.h"

#include <atomic>
#include <cstdint>

class StageGate {
public:
    StageGate() {}

    StageGate(const StageGate&) = delete;
    StageGate& operator=(const StageGate&) = delete;

    // As before its first run.
    void Forget();

    // Whether the next run of `units` goes to `shares` shares (1 or fewer: alone). A stage is timed
    // alone twice first, then shared once; after that it is shared while that took at most 0.8 of its
    // time alone, with a run alone now and then to keep that figure true, and else kept alone with
    // a try shared now and then, seldomer when sharing took twice its time alone or more.
    bool Share(int64_t units, int32_t shares);
    // A run of `units` alone (or shared among `shares`) that took `microseconds` from start to end.
    void RecordAlone(int64_t units, double microseconds);
    void RecordShared(int64_t units, int32_t shares, double microseconds);

    // Nanoseconds per unit learnt so far; 0 before the first run of that kind.
    float AloneNanoseconds() const;
    float SharedNanoseconds() const;

private:
    bool RunsDue(std::atomic<int32_t>& left, std::atomic<int32_t>& gap, int32_t first, int32_t most);

    std::atomic<uint32_t> alone{0};  // float bits
    std::atomic<int32_t> aloneRuns{0};  // counted to 2
    std::atomic<uint32_t> shared{0};
    // The shares the shared figure was learnt with: another crew starts it afresh.
    std::atomic<int32_t> sharedShares{0};
    // Runs kept alone before the next try shared, and what that count starts from after a try.
    std::atomic<int32_t> tryIn{0};
    std::atomic<int32_t> tryGap{0};
    // Shared runs before the next run alone.
    std::atomic<int32_t> aloneIn{0};
};

// The stages that may be shared, a gate each.
enum GatedStage : int32_t {
    kGatedTransforms,
    kGatedPolygons,
    kGatedIndex,
    kGatedOutlineHiding,
    kGatedHighlightHiding,
    kGatedIntersections,
    kGatedIntersectionHiding,
    kGatedColouring,
    kGatedMerging,
    kGatedStageCount
};
StageGate& GateOf(GatedStage stage);
// Its name, for the bench that shows what each gate learnt.
const char* GatedStageName(GatedStage stage);
// Every gate as before its first run: for tests.
void ForgetStageGates();

// Ticks of a cheap counter, and microseconds between two readings.
int64_t StageTicks();
double StageMicroseconds(int64_t from, int64_t to);

// kStageGatesMeasured weighs the figures (the default); the others share every stage that has a
// crew and enough work for it, or none: for tests, which must see both ways, and for the bench,
// which times both.
enum StageGateMode { kStageGatesMeasured, kStageGatesAlwaysShare, kStageGatesNeverShare };
void SetStageGateMode(StageGateMode mode);

// Runs a stage of `units` alone or shared as its gate decides, and times it for the gate. A stage
// with no crew, a crew of one share or fewer than `leastUnits` runs alone untimed. `alone()` and
// `shared()` return false when aborted, a run that is not recorded; so is one that throws.
template <class Alone, class Shared>
bool RunGated(StageGate& gate, PassCrew* crew, int64_t units, int64_t leastUnits, const Alone& alone,
              const Shared& shared)
{
    const int32_t shares = crew != nullptr ? crew->Shares() : 1;
    if (shares < 2 || units < leastUnits)
        return alone();
    const bool share = gate.Share(units, shares);
    const int64_t start = StageTicks();
    const bool done = share ? shared() : alone();
    if (done) {
        const double took = StageMicroseconds(start, StageTicks());
        if (share)
            gate.RecordShared(units, shares, took);
        else
            gate.RecordAlone(units, took);
    }
    return done;
}
