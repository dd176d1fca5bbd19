// The filter catalogue: filter number to creator. CreateFilterByNumber makes the filter of a track.
//
// The catalogue in use is a process-wide pointer that the engine's entry code (or a test) installs;
// a number missing from it goes to the catalogue's slot creator (a hosted plug-in slot with that
// module id). With none installed, or no slot creator, the plain filter stands in, keeping the
// track's number so that its record is saved again unchanged. Defined inline so that the track code
// of the engine library needs nothing from the filter library.
#pragma once
#include "engine/BaseFilter.h"
#include <cstdint>
#include <new>

class BaseTrack;
class Host;
class Stream;

// Makes a filter for the host and owner track, reading its parameter block from the stream when one
// is given; null when memory runs out.
typedef BaseFilter* (*FilterCreator)(Host* host, Stream* stream, BaseTrack* owner);

// Makes the filter for a number that has no row of its own; null when memory runs out.
typedef BaseFilter* (*FilterSlotCreator)(Host* host, Stream* stream, BaseTrack* owner, uint8_t number);

struct FilterCatalogueEntry {
    uint8_t number;
    FilterCreator create;
};

class FilterCatalogue {
public:
    FilterCatalogue(const FilterCatalogueEntry* entries, int32_t count, FilterSlotCreator slot = nullptr)
        : mEntries(entries), mCount(count), mSlot(slot)
    {
    }

    // The creator of a number, null when the catalogue has none.
    FilterCreator Find(uint8_t number) const
    {
        for (int32_t i = 0; i < mCount; ++i) {
            if (mEntries[i].number == number)
                return mEntries[i].create;
        }
        return nullptr;
    }
    int32_t Count() const { return mCount; }
    FilterSlotCreator Slot() const { return mSlot; }

    // The catalogue in use, null when none is installed.
    static const FilterCatalogue* Current() { return sCurrent; }
    // Installs a catalogue (null: none) and answers the one it replaces.
    static const FilterCatalogue* Install(const FilterCatalogue* catalogue)
    {
        const FilterCatalogue* previous = sCurrent;
        sCurrent = catalogue;
        return previous;
    }

private:
    const FilterCatalogueEntry* mEntries;
    int32_t mCount;
    FilterSlotCreator mSlot;
    static inline const FilterCatalogue* sCurrent = nullptr;
};

// Number 0 gives the plain filter; a number the catalogue in use does not hold, its slot.
inline BaseFilter* CreateFilterByNumber(Host* host, uint8_t number, BaseTrack* owner, Stream* stream)
{
    const FilterCatalogue* catalogue = FilterCatalogue::Current();
    if (number != 0 && catalogue != nullptr) {
        if (FilterCreator create = catalogue->Find(number))
            return create(host, stream, owner);
        if (catalogue->Slot() != nullptr)
            return catalogue->Slot()(host, stream, owner, number);
    }
    return new (std::nothrow) BaseFilter(host, stream, owner);
}
