/*
 * Answers the engine's questions from fields a test sets beforehand, and logs several of the
 * requests for the test to read afterwards. Source and output images stay the test's own and are
 * reached through raw pointers, so they must outlive the calls; the settings handle alone is owned
 * and disposed here.
 */
#include "tests/support/TestHost.h"

#include "imaging/WorkerPool.h"

#include <cstring>

namespace {
// Claims the processor count only while the base constructor makes the pool.
int32_t ClaimProcessors(int count)
{
    SetProcessorCountOverride(count);
    return TestHost::kHostKind;
}
}  // namespace

TestHost::TestHost(int processorCount) : EditorHost(ClaimProcessors(processorCount))
{
    // The base constructor has already run, so the claimed count no longer reaches later code.
    SetProcessorCountOverride(0);
}

TestHost::~TestHost()
{
    if (settings != nullptr)
        DisposeMemHandle(settings);
}

void TestHost::SetSettingsBytes(const uint8_t* bytes, int32_t count)
{
    if (settings != nullptr)
        DisposeMemHandle(settings);
    settings = NewMemHandle(count);
    if (settings != nullptr && count > 0)
        std::memcpy(settings->data, bytes, size_t(count));
}

bool TestHost::SetDuration(int32_t frames)
{
    // Logged before the refusal, so turned-down lengths show up too.
    offeredDurations.push_back(frames);
    if (!acceptsDuration)
        return false;
    StoreDuration(frames);
    return true;
}

bool TestHost::GetVideoSpecs(int32_t* width, int32_t* height, float* rate)
{
    if (videoWidth <= 0)
        return false;
    *width = videoWidth;
    *height = videoHeight;
    *rate = videoRate;
    return true;
}

void TestHost::GetSourceFrame(int16_t source, PixWorld& out)
{
    // Otherwise out keeps whatever it held.
    if (source >= 0 && source < 4 && sources[source] != nullptr)
        out = *sources[source];
}

void TestHost::GetOutputFrame(PixWorld& out)
{
    if (output != nullptr)
        out = *output;
}

void TestHost::GetHostName(Str255 out)
{
    static const char name[] = "Test Host";
    // Length byte first, no terminator: the array has 10 bytes, so 9 is stored.
    out[0] = uint8_t(sizeof name - 1);
    std::memcpy(out + 1, name, sizeof name - 1);
}

void TestHost::FetchFrameAt(int32_t frame, int16_t source, PixWorld& out)
{
    fetchedFrames.push_back(frame);
    GetSourceFrame(source, out);
}

uint8_t TestHost::GetRenderQuality()
{
    return renderQuality < 0 ? EditorHost::GetRenderQuality() : uint8_t(renderQuality);
}

int32_t TestHost::CheckAbort(int32_t, int32_t)
{
    // Counts from construction, not from SetAbortAfter: with 2 polls allowed, counts 0 and 1
    // answer 0 and the third call gets abortAnswer.
    int polls = abortPolls++;
    int after = abortAfter.load();
    if (after < 0 || polls < after)
        return 0;
    return abortAnswer.load();
}

void TestHost::ShowAlert(int16_t item)
{
    askedAlerts.push_back(item);
    if (IsSetupCall() && pendingError == noErr)
        shownAlerts.push_back(item);
}
