// The time side's table: a pane table that also draws the current-time line over its rows and
// redraws whole on scrolling, since that line lies across every row.
#pragma once
#include "editor/timeline/CPaneTable.h"

class CTickCounter;

class CTrackViewPaneTable : public CPaneTable {
public:
    enum : uint32_t { class_ID = 'OPTb' };

    explicit CTrackViewPaneTable(LStream* stream);
    ~CTrackViewPaneTable() override;

    // A null time scale throws 'nilP' and keeps the one before.
    void SetTickCounter(CTickCounter* counter);
    void SetRenderTree(RenderTree* document) override;
    void ListenToMessage(MessageT message, void* parameter) override;
    void Draw(HRGN updateRegion) override;
    void ScrollImageBy(int32_t dh, int32_t dv, bool refresh) override;
    void DrawDropMark(TableIndexT row, uint8_t placement, int32_t depth) override;

    int32_t GetCurrentFrame() const { return mCurrentFrame; }

private:
    int32_t mCurrentFrame = 0;
    CTickCounter* mTickCounter = nullptr;
};
