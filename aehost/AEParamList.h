// The parameter definitions of one hosted plug-in in declaration order, and the array of
// definition pointers handed to the plug-in with every command.
#pragma once
#include "aehost/AEParamEntry.h"
#include "port/MacTypes.h"
#include <cstdint>
#include <vector>

class AEParamList {
public:
    AEParamList() = default;
    // Entries copied in order (not-owned choice texts stay the plug-in's), then validated with the
    // other's count.
    AEParamList(const AEParamList& other);
    AEParamList& operator=(const AEParamList&) = delete;
    ~AEParamList() { Clear(); }

    void Clear();
    // -1 appends; an index below the count replaces that entry with its own copy of the texts.
    // Any other index changes nothing and answers false. A stored point counts as not scaled.
    bool Put(int32_t index, const AEParamEntry& entry);
    // Records n as the count when it equals the number of entries; true when no entry has id 0.
    bool Validate(uint32_t n);
    uint32_t GetCount() const { return mCount; }
    uint32_t GetEntryCount() const { return uint32_t(mEntries.size()); }
    AEParamEntry* GetEntry(uint32_t index) { return index < mEntries.size() ? &mEntries[index] : nullptr; }
    // Pointer i is the definition of entry i; null while the count is 0.
    PF_ParamDef** GetParamPointers();
    // Input layer size and point defaults from percent to pixels, once per point.
    void ScalePoints(const Rect& bounds);

private:
    void RefreshPointers();

    std::vector<AEParamEntry> mEntries;
    std::vector<PF_ParamDef*> mPointers;
    uint32_t mCount = 0;
};
