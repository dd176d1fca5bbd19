// Every reader of outside input against mutated files, a second or two each: it must answer, not
// crash, hang or read past its bytes.
#include "tests/loader/ScratchFolder.h"
#include "tests/media/MediaFuzzLoops.h"
#include "tests/support/BoundedRun.h"
#include "testhosts/MessageBoxWatcher.h"
#include <gtest/gtest.h>

namespace {

const double kSeconds = 1.0;
const uint64_t kIterations = 200000;

void Check(const std::function<mediafuzz::Stats()>& run)
{
    // A world too large for memory shows the system's box: answered, never waited on.
    MessageBoxWatcher boxes("ZFX API Error", IDOK);
    mediafuzz::Stats stats;
    ASSERT_TRUE(bounded_run::FinishesWithin(60000, [&] { stats = run(); })) << "a reader hung";
    EXPECT_GT(stats.iterations, 0u);
    // Mutations must reach both answers: some inputs refused, and some still read.
    EXPECT_GT(stats.refusals, 0u) << stats.reader;
    EXPECT_LT(stats.refusals, stats.iterations) << stats.reader;
    std::printf("%s: %llu inputs, %llu refused\n", stats.reader.c_str(), (unsigned long long)stats.iterations,
                (unsigned long long)stats.refusals);
}

}  // namespace

TEST(MediaFuzz, FileSpecRecords) { Check([] { return mediafuzz::FileSpecRecords(kIterations, kSeconds, 11); }); }
TEST(MediaFuzz, TargaFiles) { Check([] { return mediafuzz::TargaFiles(kIterations, kSeconds, 12); }); }
TEST(MediaFuzz, TargaSequences) { Check([] { return mediafuzz::TargaSequences(kIterations, kSeconds, 13); }); }
TEST(MediaFuzz, BmpFiles) { Check([] { return mediafuzz::BmpFiles(kIterations, kSeconds, 14); }); }
TEST(MediaFuzz, TiffFiles) { Check([] { return mediafuzz::TiffFiles(kIterations, kSeconds, 15); }); }
TEST(MediaFuzz, AviFiles) { Check([] { return mediafuzz::AviFiles(kIterations, kSeconds, 16); }); }
TEST(MediaFuzz, AviFrames) { Check([] { return mediafuzz::AviFrames(kIterations, kSeconds, 19); }); }
TEST(MediaFuzz, PictAndQuickTimeFiles)
{
    Check([] {
        return mediafuzz::QuickTimeFiles(kIterations, kSeconds, 17, ScratchFolder::WindowsPath(ZFX_QUICKTIME_STANDIN));
    });
}
TEST(MediaFuzz, VectorFiles)
{
    // Vector files are not interpreted: only an empty one is refused.
    MessageBoxWatcher boxes("ZFX API Error", IDOK);
    const mediafuzz::Stats stats = mediafuzz::VectorFiles(kIterations, kSeconds, 18);
    EXPECT_GT(stats.iterations, 0u);
}
