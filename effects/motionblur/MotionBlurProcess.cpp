#include "effects/motionblur/MotionBlurProcess.h"

#include "effects/shared/ThrowingEffectArray.h"
#include "port/TryAllocate.h"

#include <algorithm>

MotionBlurProcess::MotionBlurProcess(Host* host, PixWorld* destinationWorld, PixWorld* sourceWorld,
                                     const MeshGrid* start, const MeshGrid* end, int32_t exponent, uint8_t q)
    : FilterProcess(host, destinationWorld, sourceWorld), startMesh(start), endMesh(end), n(exponent), quality(q)
{
    const int32_t H = destination->Height(), W = destination->Width();
    const bool readsEnd = !(n == 0 && quality == 0);
    auto fits = [H, W](const MeshGrid* m) { return m != nullptr && m->ok && m->rows >= H + 1 && m->cols >= W + 1; };
    if (n < 0 || n > 4 || quality > 2 || !fits(startMesh) || (readsEnd && !fits(endMesh)))
        throw LException(paramErr);
    if (!readsEnd)
        endMesh = nullptr;
    try {
        rowFlags = NewEffectArrayOrThrow<uint8_t>(int64_t(H) + 1);
        spanStarts = NewEffectArrayOrThrow<int32_t>(int64_t(H) + 1);
        spanEnds = NewEffectArrayOrThrow<int32_t>(int64_t(H) + 1);
    } catch (...) {
        delete[] rowFlags;
        delete[] spanStarts;
        delete[] spanEnds;
        throw;
    }
    BuildRowSpans();
}

MotionBlurProcess::MotionBlurProcess(Host* host, PixWorld* destinationWorld, PixWorld* sourceWorld,
                                     const FloatPoint* start, const FloatPoint* end, int32_t exponent, uint8_t q)
    : FilterProcess(host, destinationWorld, sourceWorld), n(exponent), quality(q), quadMode(1), startQuad(start),
      endQuad(end)
{
    if (n < 0 || n > 4 || quality > 3 || startQuad == nullptr || endQuad == nullptr)
        throw LException(paramErr);
}

MotionBlurProcess::~MotionBlurProcess()
{
    delete[] rowFlags;
    delete[] spanStarts;
    delete[] spanEnds;
}

void MotionBlurProcess::BuildRowSpans()
{
    // Pixel c of row r needs corners c and c + 1 of corner rows r and r + 1, in every mesh read.
    const int32_t H = destination->Height(), W = destination->Width();
    for (int32_t r = 0; r < H; ++r) {
        bool valid = true;
        int32_t first = 0, end = W;
        for (const MeshGrid* m : {startMesh, endMesh}) {
            if (m == nullptr)
                continue;
            for (int32_t k : {r, r + 1}) {
                valid = valid && m->rowActive[k];
                first = std::max(first, m->rowFirst[k]);
                end = std::min(end, m->rowLast[k]);
            }
        }
        rowFlags[r] = valid && end > first ? 1 : 0;
        spanStarts[r] = rowFlags[r] ? first : 0;
        spanEnds[r] = rowFlags[r] ? end : 0;
    }
    // No pixel row below the last.
    rowFlags[H] = 0;
    spanStarts[H] = 0;
    spanEnds[H] = 0;
}

void MotionBlurProcess::Process()
{
    aborted = 0;
    jobAborted.store(0);
    if (!ok || !destination->HasPixels() || !source->HasPixels())
        return;
    RunWorkers<MotionBlurLineSequence>([this](MotionBlurLineSequence& job, int32_t) {
        job.Init(this);
        return true;
    });
    // Any job the host stopped, not only the first.
    aborted = jobAborted.load();
}

void MotionBlurLineSequence::Init(MotionBlurProcess* owner)
{
    blurProcess = owner;
    process = owner;
    host = owner->GetHost();
    multiprocessor = owner->multiprocessor;
    width = owner->destination->Width();
    const int32_t height = owner->destination->Height();
    MotionBlurResample* made =
        owner->quadMode ? TryNew<MotionBlurResample>(owner->source, height, width, owner->n, owner->quality,
                                                     owner->startQuad, owner->endQuad)
                        : TryNew<MotionBlurResample>(owner->source, width, owner->n, owner->quality);
    // A job without its resampler could render none of its rows: refused like a failed buffer.
    if (made == nullptr)
        throw LException(memFullErr);
    resampler.reset(made);
}

void MotionBlurLineSequence::Run()
{
    aborted = 0;
    MotionBlurProcess& p = *blurProcess;
    for (int32_t line = firstLine; line <= lastLine; ++line) {
        if (AbortRequested(line)) {
            aborted = 1;
            p.jobAborted.store(1);
            return;
        }
        uint32_t* row = p.destination->PixelRow(line);
        if (p.quadMode) {
            resampler->ResampleQuadRow(line, row);
            continue;
        }
        if (!p.rowFlags[line] || !p.startMesh->rowActive[line] || !p.startMesh->rowActive[line + 1])
            continue;
        const bool nextFlagged = p.rowFlags[line + 1] != 0;
        resampler->ResampleMeshRow(line, row, p.spanStarts[line], p.spanEnds[line],
                                   nextFlagged ? p.spanStarts[line + 1] : p.spanStarts[line],
                                   nextFlagged ? p.spanEnds[line + 1] : p.spanEnds[line], p.startMesh, p.endMesh);
    }
}
