// A pane that holds subpanes in an image of its own, which may be larger than the frame and is
// scrolled inside it.
#pragma once
#include "framework/LPane.h"
#include "framework/TArray.h"

// The view data of a view resource after the pane data, big-endian: image width and height,
// scroll position h and v, scroll unit h and v (4 bytes each), reconcile overhang (1).
struct SViewInfo {
    SDimension32 imageSize = {0, 0};
    SPoint32 scrollPos = {0, 0};
    SPoint32 scrollUnit = {1, 1};
    bool reconcileOverhang = false;
};

class LView : public LPane {
public:
    enum : uint32_t { class_ID = 'view' };

    LView();
    LView(const SPaneInfo& pane, const SViewInfo& view);
    explicit LView(LStream* stream);
    ~LView() override;

    // Subpanes (owned).
    void AddSubPane(LPane* sub);
    void RemoveSubPane(LPane* sub);
    void DeleteAllSubPanes();
    int32_t CountSubPanes() const { return mSubPanes.GetCount(); }
    LPane* GetSubPaneAt(int32_t index) const;  // from 1
    LPane* FindPaneByID(PaneIDT id) override;
    LPane* FindSubPaneHitBy(int32_t h, int32_t v) const;  // port coordinates, deepest first

    // Image.
    void GetImageSize(SDimension32& size) const { size = mImageSize; }
    void GetScrollPosition(SPoint32& position) const;
    void GetImageLocation(SPoint32& location) const { location = mImageLocation; }
    virtual void ResizeImageTo(int32_t width, int32_t height, bool refresh);
    void ResizeImageBy(int32_t dw, int32_t dh, bool refresh);
    virtual void ScrollImageTo(int32_t left, int32_t top, bool refresh);
    virtual void ScrollImageBy(int32_t dh, int32_t dv, bool refresh);
    // Scrolls, but never so far that the frame shows beyond the image (nor before its
    // top-left corner); true when the image moved.
    bool ScrollPinnedImageBy(int32_t dh, int32_t dv, bool refresh);
    bool ScrollPinnedImageTo(int32_t left, int32_t top, bool refresh);
    void GetScrollUnit(SPoint32& unit) const { unit = mScrollUnit; }
    void SetScrollUnit(const SPoint32& unit) { mScrollUnit = unit; }
    // A subview's image changed size or position (a scroller adjusts its bars).
    virtual void SubImageChanged(LView* subView) {}
    void ReconcileFrameAndImage(bool refresh);
    void LocalToImagePoint(const Point& local, SPoint32& image) const;
    void ImageToLocalPoint(const SPoint32& image, Point& local) const;
    bool CalcLocalFrameRect(Rect& frame) const override;
    void PortToLocalPoint(Point& point) const override;
    void LocalToPortPoint(Point& point) const override;
    bool CalcRevealedRect(Rect& revealed) const;  // port coordinates

    void FinishCreate() override;  // the subpanes first, then the view itself
    void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;
    void MoveBy(int32_t dh, int32_t dv, bool refresh) override;
    bool FocusDraw(LPane* subPane = nullptr) override;
    void Draw(HRGN updateRegion) override;
    void Click(SMouseDownEvent& event) override;
    void SuperShow() override;
    void SuperHide() override;
    void SuperActivate() override;
    void SuperDeactivate() override;
    void Show() override;
    void Hide() override;
    void Activate() override;
    void Deactivate() override;
    void Enable() override;
    void Disable() override;
    void SuperEnable() override;
    void SuperDisable() override;

    // The view that holds the drawing focus; OutOfFocus(nullptr) drops it.
    static LView* GetInFocusView() { return sInFocusView; }
    static void OutOfFocus(LView* view);
    static LView* GetDefaultView() { return sDefaultView; }
    static void SetDefaultView(LView* view) { sDefaultView = view; }

protected:
    void InitView(const SViewInfo& info);
    void OrientSubPane(LPane* sub);

    TArray<LPane*> mSubPanes;
    SDimension32 mImageSize = {0, 0};
    SPoint32 mImageLocation = {0, 0};  // port coordinates of the image's top-left corner
    SPoint32 mScrollUnit = {1, 1};
    bool mReconcileOverhang = false;

    static LView* sInFocusView;
    static LView* sDefaultView;
};
