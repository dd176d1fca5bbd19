// The timeline window: one row per visible node of the document, depth first, with the node's cell
// view in the name table on the left and its track view in the track table on the right. It owns
// the time scale, builds the rows by node kind, relays the document's notifications to every row
// and keeps both sides scrolled together. Its commands and keys live in
// CTimelineWindowCommands.cpp, its drops in CTimelineWindowDrops.cpp.
#pragma once
#include "base/UserPrefs.h"
#include "editor/controls/CNoDeactivateWindow.h"
#include "editor/document/NodePath.h"
#include "editor/document/RenderTreeDependent.h"
#include "editor/player/CPlayerClient.h"
#include "editor/timeline/DropDataCheck.h"
#include "editor/timeline/ResolutionPopupLimits.h"
#include "framework/LBroadcaster.h"
#include "framework/LDragAndDrop.h"
#include "framework/LTableView.h"
#include <memory>

class CBaseControlView;
class CBevelButton;
class CKeyFrameTrackView;
class CMarkerView;
class CMiniTimelineControl;
class CPaneTable;
class CRulerView;
class CScrollerView;
class CTickCounter;
class CTrackViewPaneTable;
class CViewDivider;
class LBevelButton;
class XDataHandler;
class KeyFrameList;

class CTimelineWindow : public CNoDeactivateWindow,
                        public LListener,
                        public LBroadcaster,
                        public LDragAndDrop,
                        public RenderTreeDependent,
                        public UserPrefsListener,
                        public CPlayerClient {
public:
    enum : uint32_t { class_ID = 'tlWd' };
    enum : int16_t { kViewResource = 12000, kResolutionMenu = 12002 };

    // What the selected row is, for the commands.
    enum RowKindCode : int16_t {
        rowKind_None = 0,
        rowKind_Filter = 1,
        rowKind_Shape = 2,
        rowKind_SelectedKeyFrame = 3,
        rowKind_Parameter = 4,
        rowKind_Face = 5,
        rowKind_Container = 6,
    };

    // Drop placements relative to the node under the mouse.
    enum : uint8_t { drop_None = 0, drop_Before = 1, drop_Into = 2, drop_After = 3 };

    explicit CTimelineWindow(LStream* stream);
    ~CTimelineWindow() override;

    // ---- Structure and rows ----

    // Binds the window to the document: wires the panes, makes and applies the time scale, builds
    // the rows and shows the option controls. Once per window; a null document throws 'nilP'.
    void SetRenderTree(RenderTree* document) override;
    // Finds, keeps and wires the panes; one missing or of another class throws 'nilP'.
    virtual void SetupPanes();
    // One operation for both listener bases: the preferences' 'Prfs' arrives here too.
    void ListenToMessage(MessageT message, void* parameter) override;

    // The document's current frame stays put while the player plays, so the Time field follows
    // the played frames itself; after a stop the track area scrolls to the frame it ended on.
    void PlayStarted() override {}
    void FramePlayed(int32_t frame) override;
    void PlayStopped() override;
    // Scrolls the time side so the current-time line lies in view.
    void RevealCurrentTime();

    void RebuildRows();
    // Replaces the rows under one row; the cell (0, 0) rebuilds every row.
    void RefreshRowChildren(STableCell cell);
    // Inserts the node's row at cell's row and the rows of its expanded descendants under it;
    // leaves cell on the last row inserted.
    void InsertNodeRows(STableCell& cell, int32_t kind, const NodePath& path);
    // Makes one row's cell view and track view and inserts them as row cell.row. A kind that is
    // no row kind makes no row; answers whether a row was made.
    bool CreateRowViews(STableCell cell, int32_t kind, const NodePath& path);
    void DisclosureChanged(CBaseControlView* cell);
    // {row, 1} of the first row that shows exactly this path; {0, 0} when none does.
    STableCell FindRowForPath(const NodePath& path);

    // ---- Time scale ----

    // The scale of the resolution popup's current item; no popup throws 'nilP'.
    float GetResolutionPixelsPerFrame();
    void SetPixelsPerFrame(float pixelsPerFrame);
    // Re-marks the offered resolutions against the width and the duration and re-applies the scale.
    void UpdateResolutionPopup();
    void DoSetBounds(const Rect& bounds) override;

    // ---- Commands (CTimelineWindowCommands.cpp) ----

    bool ObeyCommand(CommandT command, void* parameter) override;
    void FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                           unsigned char* name) override;
    bool HandleKeyPress(const EventRecord& event) override;

    // Sets mInsertPath and mInsertIndex to a place that takes an item of that scrap kind; from the
    // selected node when useSelection, else from the place already in the fields.
    bool FindInsertPoint(OSType kind, bool useSelection);
    // Sets mPasteKind to the first flavor of the handler's data that has a place.
    bool FindPastableKind(XDataHandler& handler, bool useSelection);
    void PasteFromHandler(XDataHandler& handler);
    bool NewTrack(OSType kind, int32_t subtype);
    RowKindCode ClassifySelectedRow(int32_t& cellKind);
    CKeyFrameTrackView* GetSelectedKeyFrameTrackView();
    void NudgeSelectedKeyFrames(int32_t frames);
    void JumpToAdjacentKeyFrame(bool forward);
    KeyFrameList* SelectedKeyFrameKeyList(NodePath& path);
    void SelectSiblingRow(bool down);
    void MakeTarget();

    void DoCut();
    void DoCopy();
    void DoPaste();
    void DoClear();
    void DoSelectAll();
    void DoDuplicate();
    void DoReset();
    void DoNewKeyFrame();
    void DoNewShape(int32_t subtype);
    void DoNewFilter(int32_t filterNumber);
    void DoNewContainer();
    void DoPreviewTrack();
    void DoRenameTrack();

    // ---- Drops (CTimelineWindowDrops.cpp) ----

    Boolean ItemIsAcceptable(DragReference drag, ItemReference item) override;
    void EnterDropArea(DragReference drag, Boolean dragHasLeftSender) override;
    void LeaveDropArea(DragReference drag) override;
    void InsideDropArea(DragReference drag) override;
    void DoDragReceive(DragReference drag) override;
    // Sets the drop cell, placement and insertion point from a point in port coordinates,
    // scrolling the rows when it lies above or below them.
    void ComputeDropTarget(Point portPoint);
    // The path the name table's row shows; null when none.
    const NodePath* GetRowNodePath(const STableCell& cell);

    // ---- Access ----

    CTickCounter* GetTickCounter() const { return mTickCounter.get(); }
    CPaneTable* GetNameTable() const { return mNameTable; }
    CTrackViewPaneTable* GetTrackTable() const { return mTrackTable; }
    CScrollerView* GetTrackScroller() const { return mTrackScroller; }
    CScrollerView* GetNameScroller() const { return mNameScroller; }
    CScrollerView* GetRulerScroller() const { return mRulerScroller; }
    CViewDivider* GetDivider() const { return mDivider; }
    CRulerView* GetRuler() const { return mRuler; }
    CMarkerView* GetMarkerView() const { return mMarkerView; }
    CMiniTimelineControl* GetMiniTimeline() const { return mMiniTimeline; }
    CBevelButton* GetResolutionPopup() const { return mResolutionPopup; }
    LBevelButton* GetExpandButton() const { return mExpandButton; }
    bool IsFitToWidth() const { return mFitToWidth; }

protected:
    // The panes cover the whole content.
    void DrawSelf() override;

    // The drop mark drawn while something is dragged over the window.
    int32_t mShownDropRow = -1;
    uint8_t mShownDropPlacement = drop_None;
    int32_t mShownDropDepth = -1;
    // Where the commands and drops insert: the receiving node, the number of its children in front
    // of the new item (-1 anywhere) and the scrap kind chosen for a paste.
    NodePath mInsertPath;
    int32_t mInsertIndex = -1;
    OSType mPasteKind = 0;
    STableCell mDropCell = {0, 0};
    uint8_t mDropPlacement = drop_None;

    // Panes, not owned: they go with the window's views.
    LBevelButton* mExpandButton = nullptr;
    CPaneTable* mNameTable = nullptr;
    CTrackViewPaneTable* mTrackTable = nullptr;
    CScrollerView* mTrackScroller = nullptr;
    CScrollerView* mNameScroller = nullptr;
    CViewDivider* mDivider = nullptr;
    CRulerView* mRuler = nullptr;
    std::unique_ptr<CTickCounter> mTickCounter;  // from the binding to the document on
    CBevelButton* mResolutionPopup = nullptr;
    CScrollerView* mRulerScroller = nullptr;
    CMiniTimelineControl* mMiniTimeline = nullptr;
    CMarkerView* mMarkerView = nullptr;
    LBevelButton* mZoomInButton = nullptr;
    LBevelButton* mZoomOutButton = nullptr;
    bool mFitToWidth = false;
    bool mRevealAfterStop = false;

private:
    // What the popup's limits need of the window.
    class ScaleOwner : public ResolutionScaleOwner {
    public:
        explicit ScaleOwner(CTimelineWindow& window) : mWindow(window) {}
        int32_t GetDurationFrames() override;
        float GetFitPixelsPerFrame() override;
        bool IsFitToWidth() override { return mWindow.mFitToWidth; }
        float GetResolutionPixelsPerFrame() override { return mWindow.GetResolutionPixelsPerFrame(); }
        void SetPixelsPerFrame(float pixelsPerFrame) override { mWindow.SetPixelsPerFrame(pixelsPerFrame); }

    private:
        CTimelineWindow& mWindow;
    };

    template <typename T>
    T* FindPane(PaneIDT id);
    int32_t TrackTableWidth();
    static uint16_t ColumnWidth(uint32_t width);
    // The row's cell view that sent a message; null when no row holds it.
    CBaseControlView* FindCellView(void* parameter);
    // Removes the rows after row whose paths are longer than depth; answers how many went.
    uint16_t RemoveDeeperRows(uint32_t row, size_t depth);
    // Inserts the rows of the node's children under row; answers the last row inserted.
    uint32_t InsertChildRows(uint32_t row, const NodePath& path);
    void RefreshTables();
    void ZoomIn();
    void ZoomOut();
    // The scale at which the duration fills the track table, at most the finest zoom.
    float FitScale();
    void DrawMiniTimelineNow();

    // ---- Drops: the target as the last position set it, and helpers (CTimelineWindowDrops.cpp) ----
public:
    const NodePath& GetInsertPath() const { return mInsertPath; }
    int32_t GetInsertIndex() const { return mInsertIndex; }
    OSType GetPasteKind() const { return mPasteKind; }
    STableCell GetDropCell() const { return mDropCell; }
    uint8_t GetDropPlacement() const { return mDropPlacement; }
    // The mark drawn: row, placement and the indentation of its name side.
    int32_t GetShownDropRow() const { return mShownDropRow; }
    uint8_t GetShownDropPlacement() const { return mShownDropPlacement; }
    int32_t GetShownDropDepth() const { return mShownDropDepth; }

private:
    int32_t CountTopLevelTracks() const;
    void EraseShownDropMark();
    // Posts the paste of mPasteKind at the insertion point, only when the flavor reads whole.
    void PasteWholeFlavor(XDataHandler& handler);

    DropDataCheck mDropDataCheck;
};
