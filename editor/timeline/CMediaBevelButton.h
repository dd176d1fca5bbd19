// The media popup of a timeline row ('Mbev'): the kinds of media a channel can show (menu 1130:
// movie file, still image, solid colour) and one item per host video input, appended when the
// button is bound. Choosing an item posts an undoable media change for the row's node.
// Stream: the bevel button's.
#pragma once
#include "editor/controls/CBevelButton.h"
#include "editor/document/RenderTreeDependent.h"

class BaseMedia;
class CBaseCellView;

class CMediaBevelButton : public CBevelButton, public RenderTreeDependent {
public:
    enum : uint32_t { class_ID = 'Mbev' };
    // Items 1 ... 3 of menu 1130; host input k is item kFirstInputItem + k.
    enum : int16_t { kFirstInputItem = 4, kLastIconItem = 10 };

    explicit CMediaBevelButton(LStream* stream);
    ~CMediaBevelButton() override;

    // Binds the button to the document and the row whose node path names the media; the first
    // binding appends "Video 1" ... one item per host input.
    void SetMediaNode(RenderTree* document, CBaseCellView* ownerCell);
    // The media of the owner row's node (its first channel's for a track); null without one.
    BaseMedia* GetCurrentMedia() const;
    // Posts the media change for an item: kind item - 1 (3 + k for host input k).
    void MediaChosen(int16_t item);
    // Marks the item of the current media without a broadcast; media the menu has no item for
    // (vector files) leave no item marked.
    void SelectCurrentMedia();

    // The picture follows the item, but no further than the tenth.
    void SetValue(int32_t value) override;
    void ClickSelf(const SMouseDownEvent& event) override;
    void BroadcastValueMessage() override;

private:
    CBaseCellView* mOwnerCell = nullptr;
    bool mInputsAppended = false;
    bool mTrackingChoice = false;
    bool mChoiceMade = false;
};
