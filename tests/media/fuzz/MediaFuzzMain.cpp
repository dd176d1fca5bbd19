// The readers' fuzz loops for as long as asked, one reader per run:
//
//     media_fuzz.exe READER ITERATIONS [SEED]
//
// READER is one of filespec, targa, targaseq, bmp, tiff, avi, aviframe, quicktime, vector.
// Prints one line "reader=... iterations=N refusals=N crashes=N hangs=N seconds=S" and the slowest
// input's time; a crash or a hang (no input finished for 30 seconds) ends the run with that line,
// the iteration reached, the seed and the input being read.
#include "tests/media/MediaFuzzLoops.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/FuzzRunGuard.h"
#include <windows.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string gReader;
uint32_t gSeed = 1;
DWORD gStart = 0;

void Report(uint64_t iterations, uint64_t refusals, int crashes, int hangs)
{
    std::printf("reader=%s iterations=%llu refusals=%llu crashes=%d hangs=%d seconds=%.1f seed=%u\n", gReader.c_str(),
                (unsigned long long)iterations, (unsigned long long)refusals, crashes, hangs,
                double(GetTickCount() - gStart) / 1000.0, gSeed);
    std::fflush(stdout);
}

// The line of a run ended early: the iterations reached (the input being read is one more).
void ReportEnded(int crashes, int hangs)
{
    Report(mediafuzz::Progress().load(), 0, crashes, hangs);
}

// The system's libraries assert and abort through their own C runtime (the AVI layer through
// ucrtbase), whose signal handlers are not this program's: the run's abort handler is put there
// too, so that an abort inside them is reported as a crash with its input.
void GuardOtherRuntimes()
{
    typedef void(__cdecl * Handler)(int);
    typedef Handler(__cdecl * SignalFunction)(int, Handler);
    for (const char* runtime : {"ucrtbase.dll", "msvcrt.dll"}) {
        HMODULE module = LoadLibraryA(runtime);
        if (module == nullptr)
            continue;
        const auto signalIn = reinterpret_cast<SignalFunction>(GetProcAddress(module, "signal"));
        if (signalIn != nullptr)
            signalIn(SIGABRT, fuzz::guard_detail::OnAbort);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: media_fuzz READER ITERATIONS [SEED]\n");
        return 2;
    }
    fuzz::GuardRun(ReportEnded);
    GuardOtherRuntimes();
    gReader = argv[1];
    const uint64_t iterations = std::strtoull(argv[2], nullptr, 10);
    gSeed = argc > 3 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 1u;
    const double forever = 1e9;
    // A world too large for memory shows the system's box: answered, and counted by the watcher.
    MessageBoxWatcher boxes("ZFX API Error", IDOK);
    fuzz::StartWatchdog();
    gStart = GetTickCount();
    mediafuzz::Stats stats;
    if (gReader == "filespec")
        stats = mediafuzz::FileSpecRecords(iterations, forever, gSeed);
    else if (gReader == "targa")
        stats = mediafuzz::TargaFiles(iterations, forever, gSeed);
    else if (gReader == "targaseq")
        stats = mediafuzz::TargaSequences(iterations, forever, gSeed);
    else if (gReader == "bmp")
        stats = mediafuzz::BmpFiles(iterations, forever, gSeed);
    else if (gReader == "tiff")
        stats = mediafuzz::TiffFiles(iterations, forever, gSeed);
    else if (gReader == "avi")
        stats = mediafuzz::AviFiles(iterations, forever, gSeed);
    else if (gReader == "aviframe")
        stats = mediafuzz::AviFrames(iterations, forever, gSeed);
    else if (gReader == "quicktime")
        stats = mediafuzz::QuickTimeFiles(iterations, forever, gSeed, argc > 4 ? argv[4] : "");
    else if (gReader == "vector")
        stats = mediafuzz::VectorFiles(iterations, forever, gSeed);
    else {
        std::fprintf(stderr, "unknown reader %s\n", gReader.c_str());
        return 2;
    }
    Report(stats.iterations, stats.refusals, 0, 0);
    std::printf("slowest input: %.3f s, iteration %llu, %u bytes %s\n  ", double(stats.slowest) / 1000.0,
                (unsigned long long)stats.slowestAt, unsigned(stats.slowestInput.size()), stats.slowestNote.c_str());
    for (uint8_t b : stats.slowestInput)
        std::printf(" %02x", unsigned(b));
    std::printf("\n");
    return 0;
}
