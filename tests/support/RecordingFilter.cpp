/*
 * Swaps in a one-entry catalogue whose filters log the host's current frame on each render and
 * draw nothing. The render order is shared by all instances as plain pointers, which do not keep
 * the filters alive.
 */
#include "tests/support/RecordingFilter.h"
#include "base/Host.h"
#include <cstring>

bool TestFilterCatalogue::failCreation = false;
std::vector<const RecordingFilter*> RecordingFilter::renderOrder;

namespace {

BaseFilter* CreateRecording(Host* host, Stream* stream, BaseTrack* owner)
{
    if (TestFilterCatalogue::failCreation)
        return nullptr;
    return new RecordingFilter(host, stream, owner);
}

const FilterCatalogueEntry kEntries[] = {{RecordingFilter::kNumber, CreateRecording}};
const FilterCatalogue kCatalogue(kEntries, 1);

}  // namespace

void RecordingFilter::Render()
{
    renderedFrames.push_back(GetHost()->GetCurrentFrame());
    // Frame 5 of 20 is recorded as 0.25; the casts keep the division from truncating to 0.
    renderedTimes.push_back(float(GetHost()->GetCurrentFrame()) / float(GetHost()->GetFrameCount()));
    renderOrder.push_back(this);
}

void RecordingFilter::ResetParams()
{
    BaseFilter::ResetParams();
    mParams.Insert(kDefaultSetting, 42);
}

void RecordingFilter::GetName(Str255 out)
{
    static const char kName[] = "Recorder";
    // The length byte, 8 here, comes first, and the terminating zero is not copied.
    out[0] = uint8_t(sizeof(kName) - 1);
    std::memcpy(out + 1, kName, sizeof(kName) - 1);
}

TestFilterCatalogue::TestFilterCatalogue() : mPrevious(FilterCatalogue::Install(&kCatalogue))
{
    failCreation = false;
    RecordingFilter::renderOrder.clear();
}

TestFilterCatalogue::~TestFilterCatalogue()
{
    FilterCatalogue::Install(mPrevious);
    failCreation = false;
}
