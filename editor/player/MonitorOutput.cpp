/*
 * Feeds the host's monitor from a set of image slots and falls back to the host's frame world when
 * no slot holds the frame. CacheRangeStarted sizes the slots for a RAM preview, FrameCached fills
 * free ones as frames are rendered and shows filled ones as they play, and NeedsFrame tells the
 * player which frames still want a render. Rows are put in the monitor's order when a slot is
 * filled, so playing from it needs no conversion.
 */
#include "editor/player/MonitorOutput.h"
#include "base/EditorHost.h"
#include "base/UserPrefs.h"
#include <algorithm>
#include <cstring>

int32_t MonitorOutput::PlayStarted(int32_t currentSleepTicks)
{
    savedSleepTicks = currentSleepTicks;
    return kPlayingSleepTicks;
}

PixFrame* MonitorOutput::Cached(int32_t frame) const
{
    for (const auto& image : cache)
        if (image->frame == frame)
            return image.get();
    return nullptr;
}

void MonitorOutput::ShowFrame(int32_t frame)
{
    if (!host.GetUserPrefs().updateMonitor || !host.CanShowFrame())
        return;
    if (PixFrame* image = Cached(frame))
        host.ShowFrame(*image);
    else
        ShowWorld(*host.GetFrameWorld());
}

bool MonitorOutput::NeedsFrame(int32_t frame) const
{
    if (!host.CanShowFrame())
        return false;
    // While caching, frames are wanted even with live monitor updates switched off.
    if (!caching && !host.GetUserPrefs().updateMonitor)
        return false;
    return Cached(frame) == nullptr;
}

uint32_t MonitorOutput::CacheRangeStarted(uint32_t count, const int32_t* frames)
{
    // Wanted images move over with their pixels; the others are freed when the old vector is
    // replaced. With frames 5, 6, 7 wanted and 4, 5, 6 cached, 5 and 6 stay and one free slot is
    // added.
    std::vector<std::unique_ptr<PixFrame>> kept;
    kept.reserve(count);
    for (auto& image : cache)
        if (kept.size() < count && image->frame >= 0 && std::find(frames, frames + count, image->frame) != frames + count)
            kept.push_back(std::move(image));
    cache = std::move(kept);
    // Set before the allocations, so it stays true if one throws, until CacheFinished clears it.
    caching = true;
    Rect bounds;
    host.GetFrameWorld()->GetBounds(&bounds);
    // A failed image ends the cache at the images made so far; the player hears the failure.
    while (cache.size() < count) {
        std::unique_ptr<PixFrame> image(new PixFrame);
        image->AllocatePixels(&bounds);
        cache.push_back(std::move(image));
    }
    return static_cast<uint32_t>(cache.size());
}

void MonitorOutput::FrameCached(int32_t frame)
{
    if (PixFrame* image = Cached(frame)) {
        host.ShowFrame(*image);
        return;
    }
    // Free slots carry frame -1, so the same search finds one. When all are taken, the frame is
    // neither stored nor shown.
    PixFrame* slot = Cached(-1);
    if (slot == nullptr)
        return;
    const PixWorld& rendered = *host.GetFrameWorld();
    if ((rendered.bottomUp != 0) == host.IsMonitorBottomUp())
        slot->CopyFrom(rendered);
    else
        CopyRowsReversed(rendered, *slot);
    // Numbered only after the copy, so a copy that throws leaves the slot free.
    slot->frame = frame;
    host.ShowFrame(*slot);
}

void MonitorOutput::ShowWorld(PixWorld& image)
{
    if ((image.bottomUp != 0) == host.IsMonitorBottomUp()) {
        host.ShowFrame(image);
        return;
    }
    Rect bounds;
    image.GetBounds(&bounds);
    PixWorld copy(&bounds);
    CopyRowsReversed(image, copy);
    host.ShowFrame(copy);
}

void MonitorOutput::CopyRowsReversed(const PixWorld& source, PixWorld& destination)
{
    if (!source.HasPixels() || !destination.HasPixels())
        return;
    const int height = std::min(source.Height(), destination.Height());
    const size_t bytes = static_cast<size_t>(std::min(source.Width(), destination.Width())) * 4;
    // At height 3, row 0 lands in row 2, row 1 stays and row 2 lands in row 0.
    for (int i = 0; i < height; ++i)
        std::memcpy(destination.pixels + static_cast<ptrdiff_t>(height - 1 - i) * destination.rowBytes,
                    source.pixels + static_cast<ptrdiff_t>(i) * source.rowBytes, bytes);
}
