// Non-animated settings of a shape or filter: unsigned 32-bit ids (10000 and up) to 32-bit values,
// kept in ascending id order, with its record in the settings stream.
#pragma once
#include <cstdint>
#include <map>

class Stream;

class IdRegistry {
public:
    typedef std::map<uint32_t, int32_t> Map;

    static constexpr uint32_t FirstId = 10000;  // lower ids are keyframed parameters

    // Ids below 10000 are ignored; an existing id is replaced.
    void Insert(uint32_t id, int32_t value);
    // The stored value, 0 when absent.
    int32_t Find(uint32_t id) const;
    void Clear() { mEntries.clear(); }

    bool Contains(uint32_t id) const { return mEntries.count(id) != 0; }
    const Map& GetEntries() const { return mEntries; }

private:
    friend void ReadIdRegistry(Stream& stream, IdRegistry& registry);
    Map mEntries;
};

// Record (version 1): int16 version, then id and value pairs (uint32, int32) in ascending id order,
// then a 0 id. Reading adds to or replaces the registry's entries without clearing it first, and
// stores read ids as they are. A refused version (error 5) or a record cut before its terminating 0
// (error -39) changes nothing.
void ReadIdRegistry(Stream& stream, IdRegistry& registry);
void WriteIdRegistry(Stream& stream, const IdRegistry& registry);
