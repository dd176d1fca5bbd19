/*
 * Reads parameters through a cache that is filled from the list on first request.
 */
#include "engine/MetaFrame.h"
#include "engine/KeyFrameList.h"

MetaFrame::MetaFrame(Host* host, KeyFrameList* list) : KeyFrame(host), mList(list) {}

MetaFrame::~MetaFrame() = default;

void MetaFrame::Fetch(int32_t id)
{
    if (mList == nullptr || HasParam(id))
        return;
    ParamValue value = mList->GetCurrentParamValue(id);
    value.SetParamId(id);
    // The emplace below would not replace an entry already stored under this id, so one that
    // HasParam does not count must go first.
    mValues.erase(id);
    mValues.emplace(id, value);
}

float MetaFrame::GetFloatValue(int32_t id)
{
    Fetch(id);
    return KeyFrame::GetFloatValue(id);
}

uint32_t MetaFrame::GetColorValue(int32_t id)
{
    Fetch(id);
    return KeyFrame::GetColorValue(id);
}

void MetaFrame::BindToList(KeyFrameList* list)
{
    mList = list;
    ClearValues();
}
