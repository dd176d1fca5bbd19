// Shared by the filter tests: an effect on a test host with the engine's filter catalogue, filter
// tracks made from it, and images filled and read pixel by pixel.
#pragma once
#include "engine/EffectTrackList.h"
#include "engine/FilterTrack.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/BaseFilter.h"
#include "engine/EffectContext.h"
#include "tests/support/FilterCatalogueForTest.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

inline uint32_t Px(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha = 255)
{
    return blue | green << 8 | red << 16 | alpha << 24;
}

inline std::string PString(const unsigned char* s)
{
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Filter tracks render into the host's frame, which is the effect's image.
class FilterFixture : public ::testing::Test {
protected:
    FilterFixture()
    {
        host.SetFrameCountForTest(100);
        host.SetCurrentFrameForTest(50);
    }

    EffectTrackList& List() { return *context.GetTrackList(); }
    PixWorld& Frame() { return *host.GetFrameWorld(); }

    FilterTrack* AddFilter(uint8_t number, int32_t position = 1)
    {
        return static_cast<FilterTrack*>(List().CreateTrack('filt', int8_t(number), position));
    }

    // A frame of the given pixels, row by row from the top.
    void SetFrame(int width, int height, const std::vector<uint32_t>& pixels)
    {
        Frame().SetBounds(Rect{0, 0, int16_t(height), int16_t(width)});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Frame().PixelRow(y)[x] = pixels[size_t(y * width + x)];
    }
    void SetFrameRow(const std::vector<uint32_t>& pixels) { SetFrame(int(pixels.size()), 1, pixels); }
    uint32_t At(int x, int y = 0) { return Frame().PixelRow(y)[x]; }

    // Sets a parameter on every keyframe of the track (the two default ones), so it holds at all times.
    static void SetParam(FilterTrack* track, int32_t code, float value)
    {
        KeyFrameList* keys = track->GetKeyFrameList();
        for (int32_t i = 1; i <= keys->Count(); ++i)
            keys->GetKeyFrame(i)->PutFloatValue(code, value);
    }
    static void SetColourParam(FilterTrack* track, int32_t code, uint32_t value)
    {
        KeyFrameList* keys = track->GetKeyFrameList();
        for (int32_t i = 1; i <= keys->Count(); ++i)
            keys->GetKeyFrame(i)->PutValue(code, value);
    }

    TestHost host;
    FilterCatalogueForTest catalogue;
    EffectContext context{host, false};
};
