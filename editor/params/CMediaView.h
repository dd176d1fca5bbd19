// The one view of the "Media" page ('MeDA'): what a channel's media is, and the controls that
// change it. Every change is a CChangeMediaAction or CFaceChangeAction of its own, posted to the
// undoer; the view is a CParamView only for its frame and its listener and broadcaster parts, and
// is bound to no parameter. Stream: the view's data.
//
// 'Type' items: 1 movie, 2 still image, 3 solid colour, then one item per host video source, then
// the vector text file.
#pragma once
#include "editor/document/NodePath.h"
#include "editor/params/CParamView.h"

class BaseMedia;
class Channel;
class CBroadcastEditField;
class CParamColorView;
class LPopupButton;
class LPushButton;
class LStaticText;
class RenderTree;

class CMediaView : public CParamView {
public:
    enum : uint32_t { class_ID = 'MeDA' };
    enum : MessageT {
        msg_MediaType = 'Type',
        msg_AlphaMode = 'Alph',
        msg_Conform = 'Conf',
        msg_Flip = 'Flip',
        msg_SelectFile = 'File',
        msg_StartTime = 'stTC',
        msg_ClipHead = 'chdC',
    };

    explicit CMediaView(LStream* stream);

    // Binds the view to the document and the node (a channel or media node) and shows it. A null
    // document throws 'nilP'. The host's sources are added to 'Type' once.
    void SetRenderTree(RenderTree* document, const NodePath& path);
    // Shows the media at the path; without a document only redraws.
    void UpdateFromModel(const NodePath& path);
    void ListenToMessage(MessageT message, void* parameter) override;

    BaseMedia* GetMedia() const;
    Channel* GetChannel() const;
    const NodePath& GetNodePath() const { return mPath; }

    // The 'Type' item of a media kind (0 for none) and the kind of an item (-1 for none).
    int16_t ItemOfKind(uint8_t kind) const;
    int16_t KindOfItem(int16_t item) const;

protected:
    void FinishCreateSelf() override;

private:
    void AppendSourceItems();
    void SyncTypePopup();
    void ChangeMediaType(int16_t item);
    void PostMediaAction(MessageT message, void* parameter);
    void ShowPaneIf(LPane* pane, bool show);
    HWND GetParentWindow() const;

    RenderTree* mDocument = nullptr;
    NodePath mPath;
    int16_t mSourceCount = 0;
    bool mSourcesAppended = false;

    LPopupButton* mType = nullptr;
    LPopupButton* mAlpha = nullptr;
    LPopupButton* mConform = nullptr;
    LPopupButton* mFlip = nullptr;
    LPushButton* mFile = nullptr;
    CParamColorView* mColor = nullptr;
    LStaticText* mSize = nullptr;
    LStaticText* mLength = nullptr;
    LStaticText* mDurationLabel = nullptr;
    LStaticText* mStartTimeLabel = nullptr;
    LStaticText* mClipHeadLabel = nullptr;
    CBroadcastEditField* mStartTime = nullptr;
    CBroadcastEditField* mClipHead = nullptr;
};
