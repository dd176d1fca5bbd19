// The engine's fuzz loops for as long as asked, one loop per run:
//
//     engine_fuzz.exe LOOP ITERATIONS [SEED]
//
// LOOP is one of filter-blocks, settings-blobs, hosted-records, hosted-definitions, hosted-worlds.
// Prints one line "loop=... iterations=N refusals=N faults=N crashes=N hangs=N seconds=S seed=N";
// a crash or a hang (no input finished for 30 seconds) ends the run with that line and the
// iteration reached. A fault (an input taken that must not be) is reported with the first one's
// iteration.
#include "aehost/AEPluginHostInstall.h"
#include "engine/EffectTrackList.h"
#include "filters/framework/FilterCatalogueTable.h"
#include "hosts/EngineServices.h"
#include "mapping/MappingShapeFactory.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/aehost/HostedFuzzLoops.h"
#include "tests/filters/FilterBlockFuzzLoop.h"
#include "tests/hosts/SettingsBlobFuzzLoop.h"
#include "tests/support/FilterCatalogueForTest.h"
#include "tests/support/FuzzRunGuard.h"
#include "tests/support/TestHost.h"

#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string gLoop;
uint32_t gSeed = 1;
DWORD gStart = 0;

void Report(const fuzz::Stats& stats, int crashes, int hangs)
{
    std::printf("loop=%s iterations=%llu refusals=%llu faults=%llu crashes=%d hangs=%d seconds=%.1f seed=%u\n",
                gLoop.c_str(), (unsigned long long)stats.iterations, (unsigned long long)stats.refusals,
                (unsigned long long)stats.faults, crashes, hangs, double(GetTickCount() - gStart) / 1000.0, gSeed);
    if (stats.faults != 0)
        std::printf("fault: first at iteration %llu\n", (unsigned long long)stats.firstFault);
    std::fflush(stdout);
}

// The line of a run ended early: the iterations reached.
void ReportEnded(int crashes, int hangs)
{
    fuzz::Stats stats;
    stats.iterations = fuzz::Progress().load();
    Report(stats, crashes, hangs);
}

// Effects whose blobs seed the settings loop: the default transition, and one with a filter
// track of each of the catalogue's first classes, a container and keys of its own.
std::vector<fuzz::Bytes> EffectSeeds()
{
    TestHost maker;
    maker.callKind = TestHost::kSetupCall;
    std::vector<fuzz::Bytes> seeds;
    auto blobOf = [](EffectContext& effect) {
        return WrittenBytes([&effect](Stream& out) { EffectContext::Write(out, effect); });
    };
    {
        EffectContext plain(maker, true);
        seeds.push_back(blobOf(plain));
    }
    EffectContext rich(maker, true);
    EffectTrackList* list = rich.GetTrackList();
    for (int16_t row = 0; row < 6; ++row)
        list->CreateTrack(RenderTreeNode::kFilterScrap, int8_t(GetFilterRowNumber(row)), list->Count() + 1);
    list->CreateTrack(RenderTreeNode::kContainerScrap, 8, list->Count() + 1);
    if (KeyFrameList* keys = list->GetKeyFrameListOf(1))
        keys->AddKeyFrameAtTime(0.5f);
    seeds.push_back(blobOf(rich));
    return seeds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: engine_fuzz LOOP ITERATIONS [SEED]\n");
        return 2;
    }
    fuzz::GuardRun(ReportEnded);
    gLoop = argv[1];
    const uint64_t iterations = std::strtoull(argv[2], nullptr, 10);
    gSeed = argc > 3 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 1u;
    const double forever = 1e9;
    InstallMappingShapeFactory();
    InstallAEPluginHost();
    InstallEngineServices();
    FilterCatalogueForTest catalogue;
    // Boxes the engine shows for damaged input are answered.
    MessageBoxWatcher boxes(std::string(), IDOK);
    fuzz::StartWatchdog();
    gStart = GetTickCount();
    TestHost host;
    const std::string plugin = ZFX_FAKE_AE_PLUGIN;
    std::string pluginPath = plugin;
    for (char& c : pluginPath)
        if (c == '/')
            c = '\\';
    fuzz::Stats stats;
    if (gLoop == "filter-blocks") {
        fuzz::FilterBlocks blocks(host);
        stats = blocks.Run(iterations, forever, gSeed);
    } else if (gLoop == "settings-blobs") {
        fuzz::SettingsBlobs blobs(EffectSeeds());
        stats = blobs.Run(iterations, forever, gSeed);
    } else if (gLoop == "hosted-records" || gLoop == "hosted-definitions" || gLoop == "hosted-worlds") {
        fuzz::HostedPlugin hosted(host, pluginPath);
        if (!hosted.Loaded()) {
            std::fprintf(stderr, "engine_fuzz: cannot load %s\n", pluginPath.c_str());
            return 2;
        }
        if (gLoop == "hosted-records") {
            fuzz::HostedRecords records(host, hosted);
            stats = records.Run(iterations, forever, gSeed);
        } else if (gLoop == "hosted-definitions") {
            fuzz::HostedDefinitions definitions(host, hosted);
            stats = definitions.Run(iterations, forever, gSeed);
        } else {
            fuzz::HostedWorlds worlds(hosted);
            stats = worlds.Run(iterations, forever, gSeed);
        }
    } else {
        std::fprintf(stderr, "unknown loop %s\n", gLoop.c_str());
        return 2;
    }
    Report(stats, 0, 0);
    return stats.faults == 0 ? 0 : 5;
}
