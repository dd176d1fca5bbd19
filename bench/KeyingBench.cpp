// Milliseconds per 720 x 486 frame of the three keying effects (Premiere build), rendered
// through their zone-thread frames on one zone and on several: by default five (four zone threads
// and the calling thread, as the worker pool's four threads and the calling thread elsewhere), no
// more than the processors the process may run on. Arguments: frames (20), then a zone count.
#include "keying/composite/CompositeEffect.h"
#include "keying/composite/CompositeKeyer.h"
#include "keying/shell/KeyLanes.h"
#include "keying/correction/BackingCorrection.h"
#include "keying/correction/CorrectionEffect.h"
#include "keying/grain/GrainEffect.h"
#include "keying/grain/GrainRemoval.h"
#include "keying/shell/ShellState.h"
#include "keying/shell/ZoneThreads.h"
#include "testhosts/keying/KeyingFrame.h"
#include "bench/BenchTable.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// A grainy blue screen with a subject in the middle third and soft edges.
void PaintScreen(KeyingFrame& f, unsigned seed)
{
    // The generator is seeded on entry, so a given seed paints the same picture in every run and
    // the checksums can be compared between runs. The callers pass 1 and 2, which gives the two
    // sources the same layout under different grain.
    std::mt19937 random(seed);
    for (int32_t y = 0; y < f.Height(); ++y)
        for (int32_t x = 0; x < f.Width(); ++x) {
            // One draw from -6 to 6 shifts all three channels together, so the grain changes
            // brightness rather than hue. The base values run from 50 to 200, so the sums stay
            // within 44 to 206 and the casts to a byte cannot wrap.
            const int n = int(random() % 13) - 6;
            // Both comparisons are strict: at width 720 a third is 240, and the subject covers
            // columns 241 to 479.
            const int third = f.Width() / 3;
            if (x > third && x < 2 * third)
                f.Set(x, y, uint8_t(170 + n), uint8_t(140 + n), uint8_t(120 + n));
            else
                f.Set(x, y, uint8_t(50 + n), uint8_t(100 + n), uint8_t(200 + n));
        }
}

// Milliseconds from the performance counter, whose zero point is arbitrary, so the callers use
// differences between two readings.
double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Both figures come from the same timed frames; the mean fills the table's columns and the best
// goes into the note.
struct Timing {
    double mean;
    double best;  // the least disturbed frame: other programs share the processors
};

// Times whole launches of an effect. The launch receives just a zone count, so its settings and
// pictures are handed over through the global shell, and the caller must have installed the
// matching effect first. A null second source is passed on as a null handle.
template <typename Launch>
Timing MillisecondsPerFrame(int frames, void* record, KeyingFrame& a, KeyingFrame* b, KeyingFrame& d, Launch launch)
{
    keying::gShell.renderRecord = static_cast<uint8_t*>(record);
    keying::gShell.source1 = a.Handle();
    keying::gShell.source2 = b != nullptr ? b->Handle() : nullptr;
    keying::gShell.destination = d.Handle();
    keying::gShell.callState = 0;
    // Warm: the first frame is timed on the calling thread alone and the zones' threads start in
    // the next, once for the plug-in's life.
    for (int i = 0; i < 3; ++i) {
        keying::gShell.callState = 0;
        launch();
    }
    Timing t = {0, 1e30};
    for (int i = 0; i < frames; ++i) {
        // Reset ahead of the clock reading, so that each launch starts from the same call state
        // and the reset stays out of the measured time.
        keying::gShell.callState = 0;
        const double start = Now();
        launch();
        const double ms = Now() - start;
        // The division is done as the sum grows, so no final step is needed: with 20 frames, one
        // of 8 ms adds 0.4.
        t.mean += ms / frames;
        t.best = ms < t.best ? ms : t.best;
    }
    return t;
}

// The least disturbed of several runs of one piece on this thread, after one to warm.
template <typename Piece>
double Best(int frames, Piece piece)
{
    piece();
    double best = 1e30;
    for (int i = 0; i < frames; ++i) {
        const double start = Now();
        piece();
        const double ms = Now() - start;
        best = ms < best ? ms : best;
    }
    return best;
}

// 32-bit FNV-1a over the frame's bytes. It depends on their order, and the unsigned multiplication
// wraps by design.
uint32_t Checksum(const KeyingFrame& f)
{
    uint32_t h = 2166136261u;
    for (uint8_t byte : f.Bytes()) {
        h ^= byte;
        h *= 16777619u;
    }
    return h;
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 20;
    KeyingFrame a(720, 486), b(720, 486), d(720, 486);
    PaintScreen(a, 1);
    PaintScreen(b, 2);

    keying::composite::CntrlRecord composite = {};
    keying::composite::CompositeSetDefaults(composite);
    keying::grain::CntrlRecord grain = {};
    keying::grain::GrainSetDefaults(grain);
    grain.masterOffset = 10;
    keying::correction::CntrlRecord correction = {};
    keying::correction::CorrectionSetDefaults(correction);

    GetSystemInfo(&keying::gShell.systemInfo);
    int many = argc > 2 ? std::atoi(argv[2]) : 5;
    // The processor limit applies to the default alone: two processors turn 5 into 2, while a
    // count given as an argument is held just to the range from 1 to kMaxZones. Text that is not a
    // number reads as 0 and becomes 1.
    if (argc <= 2 && many > keying::AvailableProcessors())
        many = keying::AvailableProcessors();
    many = many < 1 ? 1 : many > keying::kMaxZones ? keying::kMaxZones : many;
    char what[96];
    std::snprintf(what, sizeof what, "the keying effects, 720x486, ms per frame (mean; best in the note), 1 zone and %d",
                  many);
    // The calling thread takes one of the zones, so five zones are reported as four extra threads.
    PrintBenchHeading("keying", what, many - 1, frames);
    // The record is untyped because the effects have different CntrlRecord types; install and
    // launch must belong to the effect whose record is given.
    struct Effect {
        const char* name;
        void (*install)();
        void* record;
        bool twoSources;
        void (*launch)(int zones);
    };
    // A copy, so the plain keyer's entry keeps its default sizing while both records are alive in
    // the table.
    keying::composite::CntrlRecord sized = composite;
    sized.sizing = 0.5f;
    const Effect effects[] = {
        {"compositing keyer", keying::composite::InstallCompositeEffect, &composite, true,
         keying::composite::CompositeLaunchZoneThreads},
        {"compositing keyer with sizing", keying::composite::InstallCompositeEffect, &sized, true,
         keying::composite::CompositeLaunchZoneThreads},
        {"grain removal", keying::grain::InstallGrainEffect, &grain, false, keying::grain::GrainLaunchZoneThreads},
        {"backing correction", keying::correction::InstallCorrectionEffect, &correction, true,
         keying::correction::CorrectionLaunchZoneThreads},
    };
    for (const Effect& e : effects) {
        e.install();
        const Timing one = MillisecondsPerFrame(frames, e.record, a, e.twoSources ? &b : nullptr, d, [&] { e.launch(1); });
        // Taken before the zoned run, which renders into the same destination.
        const uint32_t oneSum = Checksum(d);
        const Timing zoned =
            MillisecondsPerFrame(frames, e.record, a, e.twoSources ? &b : nullptr, d, [&] { e.launch(many); });
        const uint32_t zonedSum = Checksum(d);
        char note[96];
        std::snprintf(note, sizeof note, "best %.2f %.2f; %s", one.best, zoned.best, ChecksumNote(oneSum, zonedSum).text);
        PrintBenchRow("keying", e.name, one.mean, zoned.mean, note);
    }
    keying::EndZoneThreads(false);

    // The pieces of a frame on this thread (tables built once): what is left of a frame's time
    // is the zone threads' start and the host calls.
    keying::composite::CompositeKeyer keyer;
    keying::composite::CompositeFrame frame;
    frame.imageA = a.At(0, 0);
    frame.imageB = b.At(0, 0);
    frame.output = d.At(0, 0);
    // Strides are in bytes, four to a pixel: 720 pixels make 2880.
    frame.strideA = frame.strideB = frame.outputStride = ptrdiff_t(a.Width()) * 4;
    frame.width = a.Width();
    frame.height = a.Height();
    const double prePass = Best(frames, [&] { keyer.PrePass(composite, false, frame.width); });
    for (int32_t lanes : {4, 16}) {
        keying::SetKeyLaneLimitForTest(lanes);
        double rowLoop[2];
        for (int sized = 0; sized < 2; ++sized) {
            composite.sizing = sized != 0 ? 0.5f : 0.0f;
            // ProcessRows is not given the record, so a changed sizing reaches it through another
            // pre-pass, kept outside the timing.
            keyer.PrePass(composite, false, frame.width);
            rowLoop[sized] = Best(frames, [&] { keyer.ProcessRows(frame, 0, frame.height); });
        }
        composite.sizing = 0;
        // Prints the lanes in use rather than the limit asked for, as the two can differ.
        std::printf("compositing keyer alone, %d lanes, ms per 720x486 frame (best): pre-pass %.3f, rows %.2f, "
                    "with sizing %.2f\n",
                    int(keying::KeyLanesInUse()), prePass, rowLoop[0], rowLoop[1]);
    }
    // The lane limit outlives the loop, so it is set explicitly before the remaining kernels are
    // timed.
    keying::SetKeyLaneLimitForTest(16);

    keying::grain::GrainRemoval grainKernel;
    grainKernel.Prepare(grain);
    keying::grain::GrainFrame grainFrame;
    grainFrame.source = a.At(0, 0);
    grainFrame.output = d.At(0, 0);
    grainFrame.sourceStride = grainFrame.outputStride = ptrdiff_t(a.Width()) * 4;
    grainFrame.width = a.Width();
    grainFrame.height = a.Height();
    // Both passes run on one prepared kernel and cover the full height, matte first, each with its
    // own warm-up.
    const double mattePass = Best(frames, [&] { grainKernel.MattePass(grainFrame, 0, grainFrame.height); });
    const double filterPass = Best(frames, [&] { grainKernel.FilterPass(grainFrame, 0, grainFrame.height); });

    keying::correction::BackingCorrection correctionKernel;
    correctionKernel.Prepare(correction);
    keying::correction::CorrectionFrame correctionFrame;
    correctionFrame.foreground = a.At(0, 0);
    correctionFrame.reference = b.At(0, 0);
    correctionFrame.output = d.At(0, 0);
    correctionFrame.foregroundStride = correctionFrame.referenceStride = correctionFrame.outputStride =
        ptrdiff_t(a.Width()) * 4;
    correctionFrame.width = a.Width();
    correctionFrame.height = a.Height();
    const double correctionRows =
        Best(frames, [&] { correctionKernel.ProcessRows(correctionFrame, 0, correctionFrame.height); });
    std::printf("grain removal alone (best): matte pass %.2f, filter pass %.2f; backing correction rows alone %.2f\n",
                mattePass, filterPass, correctionRows);
    return 0;
}
