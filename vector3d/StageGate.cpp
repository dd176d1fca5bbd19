#include "vector3d/StageGate.h"

#include <windows.h>

#include <cstring>

namespace {

// Shared only when expected to take at most this share of the time alone: a margin for what the
// figures miss (a helper woken late, a busy moment).
const float kSharedAtMost = 0.8f;
// While sharing pays, one run in this many goes alone, so that a figure taken while the machine
// was busy does not stand for ever.
const int32_t kAloneEvery = 32;
// A shared figure this many times the figure alone is a clear loss.
const float kClearLoss = 2.0f;

std::atomic<int32_t> gMode{kStageGatesMeasured};

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float Value(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A sample is followed by a quarter of the way: a run that another program disturbed is an outlier
// upward, never downward, and lower samples are taken at once by the callers.
void Learn(std::atomic<uint32_t>& slot, float sample)
{
    if (!(sample >= 0.0f))
        return;
    const float old = Value(slot.load());
    float next = sample;
    if (old > 0.0f)
        next = old + (sample - old) * 0.25f;
    slot.store(Bits(next));
}

double TicksPerMicrosecond()
{
    static const double rate = [] {
        LARGE_INTEGER f;
        if (!QueryPerformanceFrequency(&f) || f.QuadPart <= 0)
            return 1.0;
        return double(f.QuadPart) / 1.0e6;
    }();
    return rate;
}

}  // namespace

int64_t StageTicks()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return int64_t(t.QuadPart);
}

double StageMicroseconds(int64_t from, int64_t to)
{
    return double(to - from) / TicksPerMicrosecond();
}

void SetStageGateMode(StageGateMode mode)
{
    gMode.store(int32_t(mode));
}

StageGate& GateOf(GatedStage stage)
{
    // Plain atomics: made before any render, never freed, nothing to do at unload.
    static StageGate gates[kGatedStageCount];
    return gates[stage >= 0 && stage < kGatedStageCount ? stage : 0];
}

const char* GatedStageName(GatedStage stage)
{
    static const char* const kNames[kGatedStageCount] = {
        "transforms",   "polygons",      "index",     "outline hiding", "highlight hiding",
        "intersections", "intersection hiding", "colouring", "merging"};
    return stage >= 0 && stage < kGatedStageCount ? kNames[stage] : "";
}

void ForgetStageGates()
{
    for (int32_t i = 0; i < kGatedStageCount; ++i)
        GateOf(GatedStage(i)).Forget();
}

void StageGate::Forget()
{
    alone.store(0);
    aloneRuns.store(0);
    shared.store(0);
    sharedShares.store(0);
    tryIn.store(0);
    tryGap.store(0);
    aloneIn.store(0);
}

float StageGate::AloneNanoseconds() const
{
    return Value(alone.load());
}

float StageGate::SharedNanoseconds() const
{
    return Value(shared.load());
}

bool StageGate::RunsDue(std::atomic<int32_t>& left, std::atomic<int32_t>& gap, int32_t first, int32_t most)
{
    if (gap.load() == 0) {
        gap.store(first);
        left.store(first);
        return false;
    }
    if (left.fetch_sub(1) - 1 > 0)
        return false;
    const int32_t g = gap.load();
    const int32_t next = g < most ? g * 2 : most;
    gap.store(next);
    left.store(next);
    return true;
}

bool StageGate::Share(int64_t units, int32_t shares)
{
    if (shares < 2 || units <= 0)
        return false;
    const int32_t mode = gMode.load();
    if (mode != kStageGatesMeasured)
        return mode == kStageGatesAlwaysShare;
    // The first run alone is often slow (fresh memory, cold caches): twice alone before sharing.
    const float a = AloneNanoseconds();
    if (!(a > 0.0f) || aloneRuns.load() < 2)
        return false;
    const float s = sharedShares.load() == shares ? SharedNanoseconds() : 0.0f;
    if (!(s > 0.0f))
        return true;
    if (s <= kSharedAtMost * a) {
        tryGap.store(0);
        tryIn.store(0);
        const int32_t left = aloneIn.fetch_sub(1) - 1;
        if (left > 0)
            return true;
        // The count starts with the first run that shares.
        aloneIn.store(left < 0 ? kAloneEvery - 1 : kAloneEvery);
        return left < 0;
    }
    // Kept alone: tried shared again after 4 runs, then 8, doubling to 64, so that a busy spell
    // does not keep the helpers out for good. A stage that shared took twice its time alone or
    // more loses that much at every try, and is rarely that slow only for a busy spell: tried
    // after 16 runs first.
    return RunsDue(tryIn, tryGap, s < kClearLoss * a ? 4 : 16, 64);
}

void StageGate::RecordAlone(int64_t units, double microseconds)
{
    if (units <= 0)
        return;
    aloneRuns.fetch_add(aloneRuns.load() < 2 ? 1 : 0);
    // A lower figure is taken at once: it shows what the stage takes undisturbed.
    const float sample = float(microseconds * 1000.0 / double(units));
    if (sample >= 0.0f && sample < AloneNanoseconds())
        alone.store(Bits(sample));
    else
        Learn(alone, sample);
}

void StageGate::RecordShared(int64_t units, int32_t shares, double microseconds)
{
    if (units <= 0)
        return;
    if (sharedShares.exchange(shares) != shares)
        shared.store(0);
    // A lower figure is taken at once: it shows what the helpers can do when they come in time.
    const float sample = float(microseconds * 1000.0 / double(units));
    if (sample >= 0.0f && sample < SharedNanoseconds())
        shared.store(Bits(sample));
    else
        Learn(shared, sample);
}
