/*
 * Renders the bulge in place: the target's pixels go into a temporary copy, which is the source
 * while the target is overwritten. ReadCall gathers the settings into one BulgeCall and Render
 * unpacks it into plain arguments. A missing target, or a copy without pixels, ends the render
 * with the image unchanged.
 */
#include "effects/bulge/BulgeFilter.h"

#include "base/Host.h"
#include "effects/bulge/BulgeProcess.h"
#include "effects/distortion/DistortionFilterGlue.h"
#include "imaging/PixWorld.h"

#include <memory>
#include <new>

namespace {
enum : int32_t {
    kHeight = 87,
    kPerspective = 88,
    kRadius = 89,
    kStretchAngle = 90,
    kStretch = 91,
    kTaper = 92,
    kCenterX = 93,
    kCenterY = 94,
};
enum : uint32_t { kPinMode = 10000 };
}  // namespace

BulgeCall BulgeFilter::ReadCall()
{
    Host* host = GetHost();
    BulgeCall call;
    call.stretch = StretchFactor(ParamFloat(kStretch));
    call.pinMode = SettingByte(kPinMode);
    call.field = host->IsFieldRendering() ? 1 : 0;
    call.centreY = ParamFloat(kCenterY);
    call.centreX = ParamFloat(kCenterX);
    call.taper = ParamFloat(kTaper);
    call.stretchAngle = ParamFloat(kStretchAngle);
    call.radius = ParamFloat(kRadius);
    call.perspective = ParamFloat(kPerspective);
    call.height = ParamFloat(kHeight);
    call.quality = uint8_t(host->GetRenderQuality() & 0xFF);
    return call;
}

void BulgeFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    Rect bounds;
    target->GetBounds(&bounds);
    std::unique_ptr<PixWorld> copy(new PixWorld(&bounds));
    if (!copy->HasPixels())
        return;
    // Mapped points read from other places than the pixel being written, so sampling the target
    // directly would pick up pixels already replaced.
    copy->CopyFrom(*target);
    const BulgeCall c = ReadCall();
    RenderBulgeFilter(GetHost(), copy.get(), target, c.height, c.perspective, c.radius, c.stretchAngle, c.stretch,
                      c.taper, c.pinMode, c.centreX, c.centreY, c.field, c.quality);
}

BaseFilter* CreateBulgeFilter(Host* host, Stream* stream, BaseTrack* owner)
{
    BulgeFilter* filter = new (std::nothrow) BulgeFilter(host, stream, owner);
    // Only a filter made without a stream is reset here. A failed allocation is returned as null,
    // so callers must check.
    if (filter != nullptr && stream == nullptr)
        filter->ResetParams();
    return filter;
}
