// The base of every timeline row view, left cell and track view alike: binds the view to its
// node by a node path and answers what the pane tables, their selector and the window ask of a
// row. The selection is the document's node flags, so both halves of a row always agree.
#pragma once
#include "editor/document/NodePath.h"
#include "framework/LBroadcaster.h"
#include "framework/LView.h"

class CTickCounter;
class RenderTree;

// What a press at a point of a row means to its pane table.
enum : uint8_t {
    hitPart_OutsideRows = 0,  // as a press below the rows
    hitPart_Subpane = 1,      // the row's own controls take the press
    hitPart_Select = 2,       // the selector handles it
    hitPart_SelectThenPass = 3,
    hitPart_Ignore = 4,
};

class CBaseCellView : public LView, public LBroadcaster, public LListener {
public:
    CBaseCellView();
    explicit CBaseCellView(LStream* stream);
    ~CBaseCellView() override;

    void ListenToMessage(MessageT message, void* parameter) override;
    virtual void SetTickCounter(CTickCounter* counter) { mTickCounter = counter; }
    virtual int32_t GetCellKind() = 0;
    virtual bool IsSelected();
    virtual void SetSelected(bool select, bool broadcast);
    virtual bool IsSelectable();
    virtual bool IsInSelectedBranch();
    virtual void SetRenderTree(RenderTree* document) { mRenderTree = document; }
    virtual uint8_t FindHitPart(Point portPoint);
    // -1: the row keeps the table's height.
    virtual int32_t GetRequestedHeight() { return -1; }
    virtual bool CanDragTrack(Point portPoint) { return false; }

    void AssignNodePath(const NodePath& path);
    const NodePath& GetNodePath() const { return mNodePath; }
    int16_t GetDepth() const { return mDepth; }
    RenderTree* GetRenderTree() const { return mRenderTree; }
    CTickCounter* GetTickCounter() const { return mTickCounter; }

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    void DrawSelf() override;

    CTickCounter* mTickCounter = nullptr;
    int16_t mDepth = -1;
    RenderTree* mRenderTree = nullptr;
    NodePath mNodePath;
};
