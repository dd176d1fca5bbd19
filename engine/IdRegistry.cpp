#include "engine/IdRegistry.h"
#include "base/Stream.h"

void IdRegistry::Insert(uint32_t id, int32_t value)
{
    if (id < FirstId)
        return;
    mEntries[id] = value;
}

int32_t IdRegistry::Find(uint32_t id) const
{
    auto it = mEntries.find(id);
    return it != mEntries.end() ? it->second : 0;
}

void ReadIdRegistry(Stream& stream, IdRegistry& registry)
{
    StreamVersionGuard guard(stream, 1);
    if (!guard.IsAccepted())
        return;
    // Collected first, so that a record without its terminator is refused as a whole; every pair
    // needs 8 more bytes, so a cut record stops at the end of the stream.
    IdRegistry::Map read;
    uint32_t id = 0;
    if (stream.ReadUInt32(id) != noErr)
        return;
    while (id != 0) {
        int32_t value = 0;
        if (stream.ReadInt32(value) != noErr)
            return;
        read[id] = value;
        if (stream.ReadUInt32(id) != noErr)
            return;
    }
    for (const auto& entry : read)
        registry.mEntries[entry.first] = entry.second;
}

void WriteIdRegistry(Stream& stream, const IdRegistry& registry)
{
    stream.WriteInt16(1);
    for (const auto& entry : registry.GetEntries()) {
        stream.WriteUInt32(entry.first);
        stream.WriteInt32(entry.second);
    }
    stream.WriteUInt32(0);
}
