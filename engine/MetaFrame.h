// A keyframe-shaped cache of one keyframe list's values at the current time: shapes, filters and
// tracks read their parameters through it while a frame renders.
#pragma once
#include "engine/KeyFrame.h"

class KeyFrameList;

class MetaFrame : public KeyFrame {
public:
    MetaFrame(Host* host, KeyFrameList* list);
    ~MetaFrame() override;

    // A parameter not yet held is first fetched from the list at the current time and kept.
    float GetFloatValue(int32_t id) override;
    uint32_t GetColorValue(int32_t id) override;

    // Remembers the list and drops every cached value.
    void BindToList(KeyFrameList* list);
    KeyFrameList* GetList() const { return mList; }

private:
    void Fetch(int32_t id);

    KeyFrameList* mList;
};
