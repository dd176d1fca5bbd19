/*
 * Builds a display copy of the rendered frame or of one node's image and draws it stretched to the
 * pane's image area, with marks on top. PrepareImage makes that copy, mImage, and clears mDirty;
 * the channel, zoom and node setters only set the flag, and DrawSelf, GetImageSize and
 * DisplayOnMonitor rebuild when they find it set. For playback from memory, PrepareCache must
 * first make the slots, sized from mImage; CacheOrShowFrame then fills one free slot per call and
 * later draws filled slots directly.
 */
#include "editor/preview/CPicturePreview.h"
#include "base/EditorHost.h"
#include "editor/document/RenderTree.h"
#include "editor/player/MonitorOutput.h"
#include "editor/preview/PreviewGeometry.h"
#include "engine/RenderTreeNode.h"
#include "port/QuickDraw.h"
#include "port/XGrafPort.h"
#include <algorithm>
#include <cmath>

namespace {

const uint32_t kCheckerWhite = 0xFFFFFFFFu;
const uint32_t kCheckerGrey = 0xFFCCCCCCu;
const RGBColor kBackgroundGrey = {0xDEB7, 0xDEB7, 0xDEB7};
const RGBColor kMarkWhite = {0xFFFF, 0xFFFF, 0xFFFF};
const RGBColor kMarkShadow = {0x2222, 0x2222, 0x2222};

void Line(int16_t h1, int16_t v1, int16_t h2, int16_t v2)
{
    PenMoveTo(h1, v1);
    PenLineTo(h2, v2);
}

Rect Inset(const Rect& r, int16_t dh, int16_t dv)
{
    return Rect{int16_t(r.top + dv), int16_t(r.left + dh), int16_t(r.bottom - dv), int16_t(r.right - dh)};
}

}  // namespace

CPicturePreview::CPicturePreview(LStream* stream) : LView(stream), LCommander(nullptr) {}

CPicturePreview::~CPicturePreview() { ClearCache(); }

// A search for -1 finds a slot that holds no frame yet; CacheOrShowFrame takes its free slot this
// way.
PixFrame* CPicturePreview::FindCached(int32_t frame) const
{
    for (const auto& slot : mCache)
        if (slot->frame == frame)
            return slot.get();
    return nullptr;
}

// The pointer is only compared with what the document finds at the path and is not followed, so a
// node already freed gives null here. Use this result, not mNode, before calling into the node.
RenderTreeNode* CPicturePreview::ShownNode() const
{
    // The effect's replacement, Undo or a change of the shown rows frees nodes, and the player can
    // ask for a frame before the window hears of it.
    if (mNode == nullptr || mDocument == nullptr || mDocument->FindNodeByPath(mNodePath) != mNode)
        return nullptr;
    return mNode;
}

// The number only picks a cached slot; without one, the host's or the node's image is taken as it
// stands. A chosen node that has gone gives no image, and does not fall back to the whole frame.
void CPicturePreview::PrepareImage(int32_t frame)
{
    PixWorld* source = FindCached(frame);
    if (source == nullptr && mNode == nullptr)
        source = GetHost()->GetFrameWorld();
    else if (source == nullptr)
        source = ShownNode() != nullptr ? mNode->GetPixWorld() : nullptr;
    // This return leaves mDirty as it was, so a flag already set makes the next draw try again.
    if (source == nullptr || !source->HasPixels()) {
        mImage.DisposePixels();
        return;
    }
    Rect bounds;
    source->GetBounds(&bounds);
    mImage.SetBounds(bounds);
    if (!mImage.HasPixels())
        return;
    // The copy works from a zero origin: bounds from 10 to 250 down and 20 to 340 across become 0
    // to 240 and 0 to 320.
    Rect whole = {0, 0, int16_t(bounds.bottom - bounds.top), int16_t(bounds.right - bounds.left)};
    const UserPrefs& prefs = GetHost()->GetUserPrefs();
    // At quality 0 the picture is a plain copy, with no checkerboard, and the chosen channel has
    // no effect.
    if (prefs.previewQuality == 0) {
        mImage.CopyFrom(*source);
    } else if (mChannel == 4) {
        mImage.CopyFrom(*source);
        mImage.ShowChannel(4);
    } else {
        const int shift = PreviewGeometry::CheckerShift(prefs.previewResolution, mDisplayScale);
        for (int y = 0; y < mImage.Height(); ++y) {
            uint32_t* row = mImage.PixelRow(y);
            for (int x = 0; x < mImage.Width(); ++x)
                row[x] = PreviewGeometry::CheckerIsGrey(x, y, shift) ? kCheckerGrey : kCheckerWhite;
        }
        // The checkerboard must be in place before this, as the source is laid over it. A colour
        // channel is picked out afterwards, so it shows the composited picture.
        source->CompositeLit(&mImage, nullptr, whole, whole, 255, nullptr);
        if (mChannel >= 1 && mChannel <= 3)
            mImage.ShowChannel(mChannel);
        // The shown pixels keep the frame's own alpha.
        source->CopyAlpha(&mImage, whole, whole, 255, false);
    }
    mDirty = false;
}

void CPicturePreview::StretchIntoImageArea(const PixWorld& image, Rect& destination)
{
    SDimension32 size;
    // The class's own GetImageSize, with two integers, hides the view's, hence the explicit base.
    // The view's size includes the zoom; the other does not.
    LView::GetImageSize(size);
    SPoint32 origin = {0, 0};
    Point local;
    ImageToLocalPoint(origin, local);
    // An origin at local h 10, v 20 and a size of 320 by 240 give top 20, left 10, bottom 260,
    // right 330. This is set even without a device context, because DrawSelf passes it on to
    // DrawMarks.
    destination = Rect{local.v, local.h, int16_t(local.v + size.height), int16_t(local.h + size.width)};
    XGrafPort* port = nullptr;
    GetPort(&port);
    if (port != nullptr && port->GetDC() != nullptr)
        image.BlitToDC(port->GetDC(), &destination);
}

void CPicturePreview::DrawSelf()
{
    FocusDraw();
    PenState pen;
    GetPenState(&pen);
    RGBColor fore;
    GetForeColor(&fore);
    // PlayFrame and ShowFrame prepare their own frame and thereby clear the flag, so the redraw
    // they ask for does not replace it with the host's current frame.
    if (mDirty)
        PrepareImage(GetHost()->GetCurrentFrame());
    if (mImage.HasPixels()) {
        Rect destination;
        StretchIntoImageArea(mImage, destination);
        DrawMarks(destination);
    } else {
        Rect frame;
        CalcLocalFrameRect(frame);
        SetForeColorRGB(&kBackgroundGrey);
        PaintRectangle(&frame);
    }
    SetForeColorRGB(&fore);
    SetPenState(&pen);
}

void CPicturePreview::DrawMarks(const Rect& rect)
{
    if (mMark != kMarkTitleSafe && mMark != kMarkGrid)
        return;
    PenNormal();
    // White alone vanishes on light pictures and the checkerboard: each line gets a dark line
    // beside it, so the marks show on any picture.
    SetForeColorRGB(&kMarkShadow);
    // The dark pass comes first, so the white lines stay on top where the two cross.
    DrawMarkLines(rect, 1);
    SetForeColorRGB(&kMarkWhite);
    DrawMarkLines(rect, 0);
}

void CPicturePreview::DrawMarkLines(const Rect& rect, int16_t offset)
{
    const int16_t w = int16_t(rect.right - rect.left);
    const int16_t h = int16_t(rect.bottom - rect.top);
    const int16_t o = offset;
    if (mMark == kMarkTitleSafe) {
        const PreviewGeometry::SafeMarks m = PreviewGeometry::SafeMarksFor(w, h);
        Rect title = Inset(rect, m.titleInsetH, m.titleInsetV);
        Rect action = Inset(rect, m.actionInsetH, m.actionInsetV);
        OffsetRectangle(&title, o, o);
        OffsetRectangle(&action, o, o);
        FrameRectangle(&title);
        FrameRectangle(&action);
        // For a rectangle from 0 to 640 across, the centre is 320 in the white pass and 321 in the
        // dark one.
        const int16_t cx = int16_t(rect.left + w / 2 + o), cy = int16_t(rect.top + h / 2 + o), d = m.tick;
        Line(cx, rect.top, cx, int16_t(rect.top + d));
        Line(cx, int16_t(cy - d / 2), cx, int16_t(cy + d / 2));
        Line(cx, int16_t(rect.bottom - d), cx, rect.bottom);
        Line(rect.left, cy, int16_t(rect.left + d), cy);
        // The offset is taken out of cx again, so both passes cover the same columns and differ
        // only in their row. With the centre at 320 and d 10, the tick runs from 315 to 325.
        Line(int16_t(cx - o - d / 2), cy, int16_t(cx - o + d / 2), cy);
        Line(int16_t(rect.right - d), cy, rect.right, cy);
        return;
    }
    const UserPrefs& prefs = GetHost()->GetUserPrefs();
    // The offset moves a grid line sideways only; its ends stay on the rectangle's edges.
    for (int16_t x : PreviewGeometry::GridLines(rect.left, w, prefs.gridColumns))
        Line(int16_t(x + o), rect.top, int16_t(x + o), rect.bottom);
    for (int16_t y : PreviewGeometry::GridLines(rect.top, h, prefs.gridRows))
        Line(rect.left, int16_t(y + o), rect.right, int16_t(y + o));
}

// The image is prepared here and not left to the draw, which would ask for the host's current
// frame instead of this one.
void CPicturePreview::PlayFrame(int32_t frame)
{
    PrepareImage(frame);
    Refresh();
}

void CPicturePreview::ShowFrame(int32_t frame)
{
    PrepareImage(frame);
    Refresh();
}

// The frames array must hold at least count numbers. With 4, 5 and 6 cached and 5, 6 and 7 wanted,
// the slots of 5 and 6 are kept and one free slot is added. The answer can be below count.
uint32_t CPicturePreview::PrepareCache(uint32_t count, const int32_t* frames)
{
    std::vector<std::unique_ptr<PixFrame>> kept;
    kept.reserve(count);
    for (auto& slot : mCache)
        if (kept.size() < count && slot->frame >= 0 && std::find(frames, frames + count, slot->frame) != frames + count)
            kept.push_back(std::move(slot));
    // The wanted slots have been moved out by now, so this frees just the rest, before new memory
    // is asked for.
    ClearCache();
    mCache = std::move(kept);
    Rect bounds;
    mImage.GetBounds(&bounds);
    try {
        while (mCache.size() < count) {
            std::unique_ptr<PixFrame> slot(new PixFrame);
            slot->AllocatePixels(&bounds);
            if (!slot->HasPixels())
                break;  // an empty image holds no frame
            mCache.push_back(std::move(slot));
        }
    } catch (...) {
        // Out of memory: the cache ends at the slots made so far.
    }
    return static_cast<uint32_t>(mCache.size());
}

void CPicturePreview::CacheOrShowFrame(int32_t frame)
{
    // A cached frame goes straight to the screen: mImage stays as it was and no marks are drawn.
    if (PixFrame* slot = FindCached(frame)) {
        FocusDraw();
        Rect destination;
        StretchIntoImageArea(*slot, destination);
        return;
    }
    PixFrame* free = FindCached(-1);
    // With the slots used up, the frame is neither prepared nor shown.
    if (free == nullptr)
        return;
    PrepareImage(frame);
    Refresh();
    // Draws the pending refresh now, so each frame is seen as it is cached.
    UpdatePort();
    if (!mImage.HasPixels())
        return;
    free->CopyFrom(mImage);
    // The number is set last: if the copy throws, the slot still counts as free.
    free->frame = frame;
}

// Drops the slots themselves, not just their contents, so nothing can be cached again until
// PrepareCache has run.
void CPicturePreview::ClearCache() { mCache.clear(); }

bool CPicturePreview::IsFrameMissing(int32_t frame) const { return FindCached(frame) == nullptr; }

void CPicturePreview::SetChannel(uint8_t channel)
{
    mChannel = channel;
    mDirty = true;
    Refresh();
}

// The size of the checkerboard squares depends on the zoom, so both the image and the cached
// frames are out of date. The redraw is left to the caller.
void CPicturePreview::SetDisplayRatio(int32_t scaleCommand)
{
    mDisplayScale = scaleCommand;
    mDirty = true;
    ClearCache();
}

void CPicturePreview::SetMark(uint8_t mark)
{
    // Choosing the mark already shown turns it off.
    mMark = mark == mMark ? uint8_t(kMarkNone) : mark;
    Refresh();
}

// Goes from none to title-safe to grid and back to none. Each step asks for a different mark, so
// SetMark's switching off does not get in the way.
void CPicturePreview::CycleMark()
{
    switch (mMark) {
    case kMarkNone:
        SetMark(kMarkTitleSafe);
        break;
    case kMarkTitleSafe:
        SetMark(kMarkGrid);
        break;
    case kMarkGrid:
        SetMark(kMarkNone);  // the same mark again turns marks off
        break;
    default:
        break;
    }
}

// Node and path must belong together, since ShownNode accepts the node only if the document finds
// it at this path. No redraw is asked for here.
void CPicturePreview::SetOverlayMode(RenderTreeNode* node, const NodePath& path)
{
    mNode = node;
    mNodePath = path;
    mDirty = true;
}

void CPicturePreview::ShowNextFrame()
{
    Host& host = *GetHost();
    if (host.GetCurrentFrame() < host.GetFrameCount())
        mDocument->SetCurrentFrame(host.GetCurrentFrame() + 1, false);
}

void CPicturePreview::ShowPreviousFrame()
{
    Host& host = *GetHost();
    if (host.GetCurrentFrame() >= 1)
        mDocument->SetCurrentFrame(host.GetCurrentFrame() - 1, false);
}

void CPicturePreview::GetImageSize(int32_t& width, int32_t& height)
{
    Host& host = *GetHost();
    // The image must be up to date first, as its own size may be used below.
    if (mDirty)
        PrepareImage(host.GetCurrentFrame());
    const bool at4x3 = host.GetUserPrefs().previewAt4x3 != 0;
    const float hostWidth = host.GetFrameWidth();
    const float hostHeight = host.GetFrameHeight();
    // Rounded to single precision before it is used.
    const float width4x3 = static_cast<float>(hostHeight * 4.0f * (1.0f / 3.0f));
    RenderTreeNode* node = ShownNode();
    const int32_t kind = node != nullptr ? node->GetViewPPobID() : 0;
    if (node != nullptr && mImage.HasPixels() && (kind == kMediaNodeView || kind == kChannelView)) {
        const int32_t reduction = host.GetUserPrefs().previewResolution;
        // Undoes the reduced preview resolution: an image 160 pixels wide at a reduction of 4
        // counts as 640.
        width = mImage.Width() * reduction;
        height = mImage.Height() * reduction;
        // Narrows or widens by the same ratio as the whole frame. For a 720 by 480 host the 4:3
        // width is 640, so a width of 360 becomes 320. The test avoids a division by zero.
        if (at4x3 && hostWidth > 0.0f)
            width = static_cast<int32_t>(width4x3 * static_cast<float>(width) / hostWidth);
        return;
    }
    if (at4x3) {
        height = static_cast<int32_t>(hostHeight);
        width = static_cast<int32_t>(width4x3);
    } else {
        width = static_cast<int32_t>(hostWidth);
        height = static_cast<int32_t>(hostHeight);
    }
}

void CPicturePreview::DisplayOnMonitor()
{
    EditorHost& host = *GetEditorHost();
    if (mDirty)
        PrepareImage(host.GetCurrentFrame());
    if (!host.CanShowFrame() || !mImage.HasPixels())
        return;
    // The monitor gets mImage without marks, which are drawn only into the pane.
    MonitorOutput(host).ShowWorld(mImage);
}
