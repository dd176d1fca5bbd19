// Bad input from both sides, bounded in time (ZFX_FUZZ_SECONDS runs longer; make fuzz runs the same
// loops for as long as asked): stored handler records, and what a hosted plug-in hands back
// (parameter definitions, worlds). No crash, a clean refusal or a defined result.
#include "tests/aehost/AEHostTestSupport.h"
#include "tests/aehost/HostedFuzzLoops.h"

#include <cstdlib>

namespace {

double FuzzSeconds()
{
    const char* text = std::getenv("ZFX_FUZZ_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0 ? seconds : 1.5;
}

void ExpectNoFault(const fuzz::Stats& stats, uint32_t seed)
{
    EXPECT_GT(stats.iterations, 0u) << stats.loop;
    EXPECT_EQ(stats.faults, 0u) << stats.loop << ": first at iteration " << stats.firstFault << " of seed " << seed;
}

}  // namespace

using HostedInputFuzzTest = AEHostFixture;

TEST_F(HostedInputFuzzTest, MutatedHandlerRecordsReadWithoutHarm)
{
    fuzz::HostedPlugin plugin(host, FakePluginPath());
    ASSERT_TRUE(plugin.Loaded());
    fuzz::HostedRecords records(host, plugin);
    ASSERT_GT(records.Seed().size(), 8u);
    // The record as written reads back whole.
    EXPECT_EQ(records.Read(records.Seed()), fuzz::kTaken);
    ExpectNoFault(records.Run(UINT64_MAX, FuzzSeconds(), 1234), 1234);
}

TEST_F(HostedInputFuzzTest, RandomDefinitionsAndWorldsFromThePluginAreServedOrRefused)
{
    fuzz::HostedPlugin plugin(host, FakePluginPath());
    ASSERT_TRUE(plugin.Loaded());
    {
        fuzz::HostedDefinitions definitions(host, plugin);
        ExpectNoFault(definitions.Run(UINT64_MAX, FuzzSeconds(), 99), 99);
    }
    fuzz::HostedWorlds worlds(plugin);
    ExpectNoFault(worlds.Run(UINT64_MAX, FuzzSeconds(), 7), 7);
}
