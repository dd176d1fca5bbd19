// A track whose action is a filter applied to the image composited so far. Its state is the filter
// number of the filter catalogue; 0 is the plain filter, which does nothing.
//
// Record (version 3): int16 version; v1, v2: int16 (dropped), int8 switched on; v1: keyframe list;
// int8 filter number; v2, v3 with a number: keyframe list; v1 always, v2, v3 with a number: the
// filter's parameter block; v3: node flags, mask channel.
#pragma once
#include "engine/BaseTrack.h"

class BaseFilter;
class Stream;

class FilterTrack : public BaseTrack {
public:
    static constexpr int16_t kVersion = 3;
    static constexpr int32_t kViewId = 12130;

    // No stream: a filter with its defaults and two default keyframes. With one: the record.
    FilterTrack(const ContextDependent& owner, EffectTrackList* parentList, int8_t filterNumber, Stream* stream);
    ~FilterTrack() override;

    // The catalogue's filter for the state's number; the plain filter (state 0) when it fails.
    void CreateFilter(Stream* stream);
    BaseFilter* GetFilter() const { return mFilter; }

    void SetState(int8_t number) override;  // new filter with defaults; keyframes stay
    void RenderFrame() override;
    OSType GetScrapType() override { return kFilterScrap; }
    TrackAction* GetTrackAction() override;

    Stream& WriteStream(Stream& stream) override;
    Stream& ReadStream(Stream& stream) override;

    int32_t GetViewPPobID() override { return kViewId; }
    bool IsSelectable() override { return true; }
    void GetName(Str255 out) override;
    bool AcceptsScrapType(OSType) override { return false; }
    // The filter's parameter nodes, while the host's preferences show them; a single tab is skipped.
    int16_t CountChildren() override;
    RenderTreeNode* GetChild(int16_t i) override;

private:
    void DeleteFilter();
    RenderTreeNode* ParamRoot();

    BaseFilter* mFilter = nullptr;
};
