#include "editor/params/TabSets.h"
#include "port/MemoryHandles.h"
#include "port/Resources.h"
#include "port/StringHelpers.h"

namespace {
enum : int32_t {
    kShapeTrackKind = 12100,
    kChannelKind = 12120,
    kFilterTrackKind = 12130,
    kParamRowKind = 12140,
    kColorParamRowKind = 12150,
    kCurveRowKind = 12160,
    kContainerTrackKind = 12170,
    kMediaNodeKind = 12190,
};

int16_t ReadBigEndian16(const uint8_t* bytes)
{
    return int16_t(uint16_t(bytes[0] << 8 | bytes[1]));
}
}  // namespace

int32_t ChooseTabSet(int32_t nodeKind, int32_t trackTabSet)
{
    switch (nodeKind) {
    case kShapeTrackKind:
    case kFilterTrackKind:
    case kContainerTrackKind:
    case kParamRowKind:
    case kColorParamRowKind:
    case kCurveRowKind:
        return trackTabSet;
    case kChannelKind:
    case kMediaNodeKind:
        return kMediaTabSet;
    default:
        return kBlankTabSet;
    }
}

bool LoadTabSet(int16_t id, TabSet& tabSet)
{
    tabSet = TabSet{};
    Handle pages = GetDetachedResource('TbId', id);
    if (pages == nullptr)
        return false;
    const int32_t size = GetMemHandleSize(pages);
    const auto* bytes = static_cast<const uint8_t*>(pages->data);
    const int32_t count = size >= 2 ? ReadBigEndian16(bytes) : -1;
    const bool whole = count >= 0 && size >= 2 + 2 * count;
    for (int32_t i = 0; whole && i < count; ++i)
        tabSet.pages.push_back(ReadBigEndian16(bytes + 2 + 2 * i));
    DisposeMemHandle(pages);
    if (!whole)
        return false;
    // A set without titles shows no tab; asking for one of its titles would report a missing list.
    if (Handle titles = GetDetachedResource('STR#', id)) {
        DisposeMemHandle(titles);
        for (int32_t i = 1; i <= count; ++i) {
            Str255 title;
            LoadIndexedString(title, id, int16_t(i));
            std::string text;
            PStringToString(title, text);
            tabSet.titles.push_back(text);
        }
    }
    return true;
}
