// Root of the renderers a shape builds on the stack for one render: the parameter values of the
// frame being drawn and the shape's constant settings, both borrowed.
#pragma once
#include "base/HostDependent.h"
#include "engine/KeyFrame.h"
#include <cstdint>

class IdRegistry;

class BaseRenderer : public HostDependent {
public:
    // keyframe: the track's current values; registry: the shape's constant settings (may be null).
    BaseRenderer(Host* host, KeyFrame* keyframe, const IdRegistry* registry);
    ~BaseRenderer() override;

    KeyFrame* GetKeyFrame() const { return mKeyFrame; }
    const IdRegistry* GetRegistry() const { return mRegistry; }

    // Parameter value and colour word by id; 0 without a keyframe.
    float P(int32_t id) const { return mKeyFrame != nullptr ? mKeyFrame->GetFloatValue(id) : 0.0f; }
    uint32_t C(int32_t id) const { return mKeyFrame != nullptr ? mKeyFrame->GetColorValue(id) : 0u; }
    // A constant setting (10000 and up), 0 when absent.
    int32_t Setting(uint32_t id) const;

protected:
    KeyFrame* mKeyFrame;
    const IdRegistry* mRegistry;
};
