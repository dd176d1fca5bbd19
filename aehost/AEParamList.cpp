/*
 * Keeps a plug-in's parameter entries in one vector and, on request, builds a second array of
 * pointers to their definitions. Entries arrive through Put, Validate then records the count, and
 * only with a recorded count does GetParamPointers give out an array. The pointers lead into the
 * entry vector's storage, so a step that moves the entries has to refresh them.
 */
#include "aehost/AEParamList.h"

#include "aehost/FixedConvert.h"
#include <cstring>

AEParamList::AEParamList(const AEParamList& other) : mEntries(other.mEntries)
{
    Validate(other.mCount);
}

void AEParamList::Clear()
{
    mEntries.clear();
    mPointers.clear();
    mCount = 0;
}

bool AEParamList::Put(int32_t index, const AEParamEntry& entry)
{
    AEParamEntry* stored = nullptr;
    if (index == -1) {
        mEntries.push_back(entry);
        stored = &mEntries.back();
        // Growing moved the entries: pointers handed out earlier must follow them.
        RefreshPointers();
    } else if (index >= 0 && uint32_t(index) < mEntries.size()) {
        stored = &mEntries[size_t(index)];
        stored->CopyFrom(entry);
    } else {
        return false;
    }
    if (stored->GetType() == PF_Param_POINT)
        std::memset(stored->Def().u.td.reserved, 0, sizeof stored->Def().u.td.reserved);
    return true;
}

bool AEParamList::Validate(uint32_t n)
{
    if (mEntries.empty() || n != mEntries.size())
        return false;
    mCount = n;
    for (const AEParamEntry& entry : mEntries) {
        if (entry.GetId() == 0)
            return false;
    }
    return true;
}

PF_ParamDef** AEParamList::GetParamPointers()
{
    // Built once and then reused, so the array keeps its address until Clear.
    if (!mPointers.empty())
        return mPointers.data();
    if (mCount == 0)
        return nullptr;
    mPointers.reserve(mCount);
    for (uint32_t i = 0; i < mCount && i < mEntries.size(); ++i)
        mPointers.push_back(&mEntries[i].Def());
    return mPointers.data();
}

void AEParamList::RefreshPointers()
{
    // Rewrites the slots in place and adds none, so an array handed out earlier stays where it is.
    for (size_t i = 0; i < mPointers.size() && i < mEntries.size(); ++i)
        mPointers[i] = &mEntries[i].Def();
}

void AEParamList::ScalePoints(const Rect& bounds)
{
    if (mEntries.empty())
        return;
    const int32_t width = int32_t(bounds.right) - bounds.left;
    const int32_t height = int32_t(bounds.bottom) - bounds.top;
    PF_ParamDef& layer = mEntries[0].Def();
    if (layer.param_type == PF_Param_LAYER) {
        layer.u.ld.width = width;
        layer.u.ld.height = height;
    }
    for (size_t i = 1; i < mEntries.size(); ++i) {
        AEParamEntry& entry = mEntries[i];
        if (entry.GetType() != PF_Param_POINT || entry.IsPointScaled())
            continue;
        PF_PointDef& point = entry.Def().u.td;
        // The mark set below keeps a second call from taking pixels for percent: 50 percent of a
        // width of 640 becomes 320, and another pass would scale that 320 again.
        point.x_value = ScalePercentToPixels(point.x_value, width);
        point.y_value = ScalePercentToPixels(point.y_value, height);
        entry.MarkPointScaled();
    }
}
