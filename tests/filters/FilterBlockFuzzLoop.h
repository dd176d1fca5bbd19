// The fuzz loop of filter blocks: the block of every filter class of the catalogue (and of the
// plug-in slot), cut, flipped and lied about, read from memory that ends at a no-access page. The
// catalogue always makes the filter; its read may refuse the block (an error in the stream), but
// must not read past it and must leave settings the filter can write again. Needs the engine's
// filter catalogue installed.
#pragma once
#include "base/Stream.h"
#include "base/EditorHost.h"
#include "base/StreamInPointer.h"
#include "engine/EffectContext.h"
#include "engine/EffectTrackList.h"
#include "engine/FilterCatalogue.h"
#include "engine/FilterTrack.h"
#include "filters/framework/FilterCatalogueTable.h"
#include "tests/support/FuzzLoop.h"
#include "tests/support/GuardedBuffer.h"
#include "tests/support/WrittenBytes.h"

#include <memory>
#include <utility>

namespace fuzz {

class FilterBlocks {
public:
    static constexpr uint8_t kPluginSlot = 42;

    // One seed per class: its block with two settings of its own, made by a filter of a track.
    explicit FilterBlocks(EditorHost& host) : mHost(host)
    {
        EffectContext context(host, false);
        std::vector<uint8_t> numbers;
        for (int16_t row = 0; row < kFilterRowCount; ++row)
            numbers.push_back(uint8_t(GetFilterRowNumber(row)));
        numbers.push_back(kPluginSlot);  // the plug-in slot adds its own block
        for (uint8_t number : numbers) {
            BaseTrack* track = context.GetTrackList()->CreateTrack('filt', int8_t(number), 1);
            BaseFilter* filter = track != nullptr ? static_cast<FilterTrack*>(track)->GetFilter() : nullptr;
            if (filter == nullptr)
                continue;
            filter->GetParams().Insert(10000, 9);
            filter->GetParams().Insert(10013, -3);
            mSeeds.emplace_back(number, RecordOf(*filter));
            context.GetTrackList()->RemoveTrack(1);
        }
    }

    const std::vector<std::pair<uint8_t, Bytes>>& Seeds() const { return mSeeds; }

    // The block read as the block of `number`.
    Outcome Read(uint8_t number, const Bytes& bytes)
    {
        const uint8_t* at = mGuard.Place(bytes);
        StreamInPointer<BigEndian> in(at, int32_t(bytes.size()));
        std::unique_ptr<BaseFilter> filter(CreateFilterByNumber(&mHost, number, nullptr, &in));
        if (!filter || in.GetPosition() > int32_t(bytes.size()))
            return kFault;
        OSErr error = 1;
        const Bytes again = RecordOf(*filter, &error);
        if (error != noErr || again.size() < 2)
            return kFault;
        return in.GetError() == noErr ? kTaken : kRefused;
    }

    Stats Run(uint64_t iterations, double seconds, uint32_t seed)
    {
        return Loop("filter blocks", iterations, seconds, seed, [this](Random& r) {
            const auto& s = mSeeds[r.Below(uint32_t(mSeeds.size()))];
            return Read(s.first, Mutate(s.second, r));
        });
    }

private:
    Host& mHost;
    GuardedBuffer mGuard;
    std::vector<std::pair<uint8_t, Bytes>> mSeeds;
};

}  // namespace fuzz
