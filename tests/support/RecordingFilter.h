// A filter catalogue for track tests: number kNumber makes a RecordingFilter, which remembers the
// frames and times of the host's calls it was rendered in. Installed while a TestFilterCatalogue
// lives.
#pragma once
#include "engine/BaseFilter.h"
#include "engine/FilterCatalogue.h"
#include <vector>

class RecordingFilter : public BaseFilter {
public:
    static constexpr uint8_t kNumber = 7;
    static constexpr uint32_t kDefaultSetting = 10004;  // stored by ResetParams, as real filters do

    RecordingFilter(Host* host, Stream* stream, BaseTrack* owner) : BaseFilter(host, stream, owner) {}

    void Render() override;
    void ResetParams() override;
    void GetName(Str255 out) override;

    std::vector<int32_t> renderedFrames;
    std::vector<float> renderedTimes;
    // Every render of any recording filter, in call order (cleared by TestFilterCatalogue).
    static std::vector<const RecordingFilter*> renderOrder;
};

class TestFilterCatalogue {
public:
    TestFilterCatalogue();
    ~TestFilterCatalogue();
    TestFilterCatalogue(const TestFilterCatalogue&) = delete;
    TestFilterCatalogue& operator=(const TestFilterCatalogue&) = delete;

    // Created filters answer null while set: the track's fallback path.
    static bool failCreation;

private:
    const FilterCatalogue* mPrevious;
};
