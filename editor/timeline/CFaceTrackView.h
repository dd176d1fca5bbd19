// The track row of a channel or media node: across the effect's duration a bar with one line
// saying what the node shows. The media window lists its files in rows of the same class, each
// holding its media itself and keeping its own selection.
#pragma once
#include "editor/timeline/CBaseTrackView.h"
#include <string>

class BaseMedia;

class CFaceTrackView : public CBaseTrackView {
public:
    // A timeline row; the node's media is looked up whenever it is needed.
    CFaceTrackView(RenderTree* document, const NodePath& path, CTickCounter* counter);
    // A media window row. It holds no use of the media: the window lives inside the edit.
    CFaceTrackView(BaseMedia* media, RenderTree* document);
    ~CFaceTrackView() override;

    void ListenToMessage(MessageT message, void* parameter) override;
    bool IsSelected() override;
    void SetSelected(bool select, bool broadcast) override;
    bool IsSelectable() override;
    // Every press selects the row.
    uint8_t FindHitPart(Point portPoint) override { return hitPart_Select; }

    // The row's media: its own, or that of the node's media node; null when there is none.
    BaseMedia* GetMedia() const;
    bool IsMediaRow() const { return mMediaMode; }

    // The line the row writes over its bar, and whether it is set in italics (a missing file);
    // false when the media is of no kind the row describes. A media of a class its type byte does
    // not name throws 'nilP'.
    bool GetDescription(std::string& line, bool& italic) const;

protected:
    void DrawSelf() override;
    void FinishCreateSelf() override {}

private:
    void InitFacePalette();

    BaseMedia* mMedia = nullptr;
    bool mMediaMode = false;
    bool mSelected = false;
};
