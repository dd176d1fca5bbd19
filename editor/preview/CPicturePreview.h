// The pane of the composite preview window: the rendered frame (or one node's image) at the
// window's zoom over a checkerboard, with an optional single-channel view and title-safe or grid
// marks, and the RAM-preview cache of display-ready frames. It never renders.
#pragma once
#include "editor/document/NodePath.h"
#include "editor/document/RenderTreeDependent.h"
#include "editor/player/PixFrame.h"
#include "framework/LCommander.h"
#include "framework/LView.h"
#include "imaging/PixWorld.h"
#include <cstdint>
#include <memory>
#include <vector>

class RenderTreeNode;

class CPicturePreview : public LView, public LCommander, public RenderTreeDependent {
public:
    enum : uint32_t { class_ID = 'prvU' };
    enum : uint8_t { kMarkNone = 0, kMarkTitleSafe = 1, kMarkGrid = 2 };
    enum : int32_t { kScaleFirst = 4000, kScaleHalf = 4003, kScaleLast = 4008 };
    enum : int32_t { kMediaNodeView = 12190, kChannelView = 12120 };

    explicit CPicturePreview(LStream* stream);
    ~CPicturePreview() override;

    // Player client work, forwarded by the preview window.
    virtual void PlayFrame(int32_t frame);
    virtual void ShowFrame(int32_t frame);
    // Keeps the cached frames still wanted, adds free slots; answers how many slots it has.
    virtual uint32_t PrepareCache(uint32_t count, const int32_t* frames);
    virtual void CacheOrShowFrame(int32_t frame);
    virtual void EndCache() {}
    virtual void ClearCache();
    virtual bool IsFrameMissing(int32_t frame) const;
    virtual void PrepareImage(int32_t frame);
    virtual void DrawMarks(const Rect& rect);
    // The lines of the current mark, moved right and down by offset pixels.
    void DrawMarkLines(const Rect& rect, int16_t offset);

    // Settings from the window's menus.
    void SetChannel(uint8_t channel);
    void SetDisplayRatio(int32_t scaleCommand);
    void SetMark(uint8_t mark);
    void CycleMark();
    // The node shown, at its path; null for the whole effect's frame.
    void SetOverlayMode(RenderTreeNode* node, const NodePath& path);
    void ShowNextFrame();
    void ShowPreviousFrame();
    void GetImageSize(int32_t& width, int32_t& height);
    void DisplayOnMonitor();

    uint8_t GetChannel() const { return mChannel; }
    uint8_t GetMark() const { return mMark; }
    int32_t GetDisplayRatio() const { return mDisplayScale; }
    bool IsDirty() const { return mDirty; }
    const PixWorld& GetImage() const { return mImage; }
    uint32_t CountCached() const { return static_cast<uint32_t>(mCache.size()); }
    const PixFrame* GetCached(uint32_t i) const { return mCache[i].get(); }

protected:
    void DrawSelf() override;

private:
    PixFrame* FindCached(int32_t frame) const;
    // The node shown while the document still holds it at its path; null once it is gone.
    RenderTreeNode* ShownNode() const;
    void StretchIntoImageArea(const PixWorld& image, Rect& destination);

    RenderTreeNode* mNode = nullptr;
    NodePath mNodePath;
    PixWorld mImage;
    uint8_t mChannel = 0;
    uint8_t mMark = kMarkNone;
    bool mDirty = true;
    int32_t mDisplayScale = kScaleHalf;
    std::vector<std::unique_ptr<PixFrame>> mCache;
};
