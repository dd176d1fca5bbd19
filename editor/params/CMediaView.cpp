/*
 * Shows the media found at a node path and turns the user's changes into undoable actions.
 * SetRenderTree binds the document, completes the type menu and calls UpdateFromModel, which fills
 * the controls and shows those that suit the media's type. ListenToMessage takes the controls'
 * messages and posts an action for a change; the model is never written directly. Change messages
 * from the document bring control back to UpdateFromModel. Listening is stopped while controls are
 * set from the model, so that showing a value does not post a new action.
 */
#include "editor/params/CMediaView.h"
#include "base/Host.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/RenderTree.h"
#include "editor/params/CBroadcastEditField.h"
#include "editor/params/CParamColorView.h"
#include "editor/undo/MediaActions.h"
#include "engine/BaseMedia.h"
#include "engine/Channel.h"
#include "engine/FileBasedMedia.h"
#include "engine/MediaNode.h"
#include "engine/MovieFileMedia.h"
#include "engine/SolidColorMedia.h"
#include "framework/LButtonControls.h"
#include "framework/LCommander.h"
#include "framework/LPopupButton.h"
#include "framework/LStaticText.h"
#include "framework/LWindow.h"
#include "port/LException.h"
#include "port/Menus.h"
#include "port/StringHelpers.h"
#include "port/StringHelpers.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr int16_t kNamesList = 421, kVideoNameItem = 5;
// Items before the host's sources: movie, still image, solid colour.
constexpr int16_t kFixedItems = 3;

// A pane that is missing or of another class throws, so once FinishCreateSelf has returned the
// control pointers can be used without null tests.
template <typename T>
T* FindPaneOf(LView* view, PaneIDT id)
{
    return ThrowIfNil(dynamic_cast<T*>(view->FindPaneByID(id)));
}

// A committed field's number as frames: truncated toward zero and held to int32.
int32_t FramesOf(float value)
{
    // NaN fails both range comparisons below and would reach the cast, whose result is then
    // undefined.
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    // The largest int32, 2147483647, has no exact float, so the test is against 2147483648, the
    // first float too large to convert. Within the range 12.9 gives 12 and -12.9 gives -12.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

// The message may carry a pointer to the picked item; when it carries none, the control's current
// value is used.
int32_t ItemOf(void* parameter, LControl* control)
{
    return parameter != nullptr ? *static_cast<int32_t*>(parameter) : control->GetValue();
}

// Stops a listener and starts it again however the scope is left.
class StopListeningScope {
public:
    explicit StopListeningScope(LListener& listener) : mListener(listener) { mListener.StopListening(); }
    ~StopListeningScope() { mListener.StartListening(); }
    StopListeningScope(const StopListeningScope&) = delete;
    StopListeningScope& operator=(const StopListeningScope&) = delete;

private:
    LListener& mListener;
};

}  // namespace

CMediaView::CMediaView(LStream* stream) : CParamView(stream) {}

void CMediaView::FinishCreateSelf()
{
    CParamView::FinishCreateSelf();
    mType = FindPaneOf<LPopupButton>(this, 'Type');
    mAlpha = FindPaneOf<LPopupButton>(this, 'Alph');
    mConform = FindPaneOf<LPopupButton>(this, 'Conf');
    mFlip = FindPaneOf<LPopupButton>(this, 'Flip');
    mFile = FindPaneOf<LPushButton>(this, 'File');
    mColor = FindPaneOf<CParamColorView>(this, 'colR');
    mSize = FindPaneOf<LStaticText>(this, 'Size');
    mLength = FindPaneOf<LStaticText>(this, 'Long');
    mDurationLabel = FindPaneOf<LStaticText>(this, 'durL');
    mStartTimeLabel = FindPaneOf<LStaticText>(this, 'stTL');
    mClipHeadLabel = FindPaneOf<LStaticText>(this, 'chdL');
    mStartTime = FindPaneOf<CBroadcastEditField>(this, 'stTC');
    mClipHead = FindPaneOf<CBroadcastEditField>(this, 'chdC');
}

void CMediaView::SetRenderTree(RenderTree* document, const NodePath& path)
{
    ThrowIfNil(document);
    // When the view moves to another document it leaves both broadcasters of the old one, whose
    // changes would otherwise still redraw it.
    if (mDocument != nullptr && mDocument != document) {
        mDocument->RemoveListener(this);
        mDocument->GetArchitect().RemoveListener(this);
    }
    mDocument = document;
    // Media changes come from the architect, face changes from the document itself: both must
    // reach the view, or undoing a flip would leave the old face on show.
    if (!mDocument->GetArchitect().HasListener(this))
        mDocument->GetArchitect().AddListener(this);
    if (!mDocument->HasListener(this))
        mDocument->AddListener(this);
    // The menu must be complete before the model is shown, since the media may be of a kind whose
    // item is added here.
    AppendSourceItems();
    UpdateFromModel(path);
}

void CMediaView::AppendSourceItems()
{
    // The media menu is the timeline's too, which has no vector text item: the view adds its own,
    // last.
    if (mType->CountMenuItems() == kFixedItems) {
        // After the insertion the menu has four items, so a later call does not add the text
        // again.
        Str255 vector;
        CopyCToPascal(vector, "&Vector Text File...");
        InsertMenuItemText(mType->GetMacMenuH(), vector, kFixedItems);
        // The control's range follows the item count, so that the added item can be selected.
        mType->SetMaxValue(mType->CountMenuItems());
    }
    // Without a host the flag stays clear, so a later call for a document that has one can still
    // add its sources.
    if (mSourcesAppended || mDocument->GetHost() == nullptr)
        return;
    mSourcesAppended = true;
    const int16_t count = mDocument->GetHost()->GetSourceCount();
    Str255 base;
    // If the name cannot be read, the base becomes an empty Pascal string and the items show only
    // their numbers.
    if (!GetIndexedString(kNamesList, kVideoNameItem, base, 255))
        base[0] = 0;
    for (int16_t n = 1; n <= count; ++n) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "&%d", int(n));
        Str255 text;
        // Copies the length byte together with the characters; a Pascal string has no terminator.
        std::memcpy(text, base, size_t(base[0]) + 1);
        // The length byte allows 255 characters at most, so the digits are cut to the room left.
        // With a base of 5 characters and n = 2, the two characters of "&2" go to text[6] and
        // text[7], and the length becomes 7.
        const size_t add = std::min<size_t>(std::strlen(digits), size_t(255 - text[0]));
        std::memcpy(text + 1 + text[0], digits, add);
        text[0] = uint8_t(text[0] + add);
        // Before the vector text item, which stays last.
        InsertMenuItemText(mType->GetMacMenuH(), text, int16_t(kFixedItems + n - 1));
        // ItemOfKind and KindOfItem find the vector text item from this count, so it must match
        // the number of items inserted.
        ++mSourceCount;
    }
    mType->SetMaxValue(mType->CountMenuItems());
}

// With two host sources the items are 1 to 3 for the fixed kinds, 4 and 5 for the sources and 6
// for the vector text file.
int16_t CMediaView::ItemOfKind(uint8_t kind) const
{
    if (kind <= BaseMedia::kSolidColor)
        return int16_t(kind + 1);
    if (kind == BaseMedia::kVectorFile)
        return int16_t(kFixedItems + mSourceCount + 1);
    const int32_t source = int32_t(kind) - BaseMedia::kHostInput;
    // A source beyond those in the menu, such as index 2 when there are two, gives 0, and
    // SyncTypePopup then leaves the popup as it is.
    return source < mSourceCount ? int16_t(source + kFixedItems + 1) : int16_t(0);
}

int16_t CMediaView::KindOfItem(int16_t item) const
{
    // This covers the host sources as well as the fixed kinds, and agrees with ItemOfKind only
    // while kHostInput equals kFixedItems.
    if (item >= 1 && item <= kFixedItems + mSourceCount)
        return int16_t(item - 1);
    if (item == kFixedItems + mSourceCount + 1)
        return BaseMedia::kVectorFile;
    return -1;
}

// The path is resolved anew at each call and no node is kept, so a path that no longer leads to a
// media node gives null instead of an old pointer.
BaseMedia* CMediaView::GetMedia() const
{
    RenderTreeNode* node = mDocument != nullptr ? mDocument->FindNodeByPath(mPath) : nullptr;
    MediaNode* media = node != nullptr ? node->GetMediaNode() : nullptr;
    return media != nullptr ? media->GetMedia() : nullptr;
}

Channel* CMediaView::GetChannel() const
{
    RenderTreeNode* node = mDocument != nullptr ? mDocument->FindNodeByPath(mPath) : nullptr;
    MediaNode* media = node != nullptr ? node->GetMediaNode() : nullptr;
    return media != nullptr ? media->GetOwnerChannel() : nullptr;
}

// Setting the popup makes it broadcast, so callers stop listening first.
void CMediaView::SyncTypePopup()
{
    BaseMedia* media = GetMedia();
    if (media == nullptr)
        return;
    const int16_t item = ItemOfKind(media->GetMediaType());
    if (item > 0)
        mType->SetValue(item);
}

void CMediaView::ShowPaneIf(LPane* pane, bool show)
{
    if (show)
        pane->Show();
    else
        pane->Hide();
}

void CMediaView::UpdateFromModel(const NodePath& path)
{
    {
        // Setting the controls makes them broadcast; none of that may reach the document.
        StopListeningScope quiet(*this);
        if (mDocument != nullptr) {
            // GetMedia and GetChannel resolve mPath, so the new path is stored before they are
            // called.
            mPath = path;
            BaseMedia* media = GetMedia();
            Channel* channel = GetChannel();
            // These panes belong to movies alone: they are hidden first, and only the movie case
            // shows them again.
            for (LPane* pane : {static_cast<LPane*>(mLength), static_cast<LPane*>(mDurationLabel),
                                static_cast<LPane*>(mStartTime), static_cast<LPane*>(mClipHead),
                                static_cast<LPane*>(mStartTimeLabel), static_cast<LPane*>(mClipHeadLabel)})
                pane->Hide();
            // Stays empty when there is no media, which clears the old size text.
            Str255 size = {0};
            if (media == nullptr) {
                // A stale path: nothing to edit.
                for (LPane* pane : {static_cast<LPane*>(mAlpha), static_cast<LPane*>(mFlip),
                                    static_cast<LPane*>(mFile), static_cast<LPane*>(mConform),
                                    static_cast<LPane*>(mColor)})
                    pane->Hide();
            } else {
                SyncTypePopup();
                // Menu items count from 1 and modes from 0, so mode 0 is shown as item 1; the
                // message handlers subtract the 1 again.
                mAlpha->SetValue(media->GetAlphaMode() + 1);
                if (channel != nullptr)
                    mFlip->SetValue(channel->GetOrientation() + 1);
                // Each case settles the alpha, flip, file, conform and colour panes, because the
                // media shown before may have left them in either state. A new case must do the
                // same.
                switch (media->GetTypeByte()) {
                case BaseMedia::kStillPicture:
                case BaseMedia::kVectorFile: {
                    // The type byte and the object's class must agree; if they do not, this
                    // throws, and the scope above still starts listening again.
                    FileBasedMedia* file = ThrowIfNil(dynamic_cast<FileBasedMedia*>(media));
                    mConform->SetValue(file->GetAspectMode() + 1);
                    mAlpha->Show();
                    ShowPaneIf(mFlip, channel != nullptr);
                    mFile->Show();
                    mConform->Show();
                    mColor->Hide();
                    break;
                }
                case BaseMedia::kMovieFile: {
                    MovieFileMedia* movie = ThrowIfNil(dynamic_cast<MovieFileMedia*>(media));
                    mConform->SetValue(movie->GetAspectMode() + 1);
                    mLength->SetValue(movie->GetFrameCount());
                    static_cast<LPane*>(mStartTime)->SetValue(movie->GetStartFrame());
                    static_cast<LPane*>(mClipHead)->SetValue(movie->GetFirstMovieFrame());
                    for (LPane* pane : {static_cast<LPane*>(mLength), static_cast<LPane*>(mAlpha),
                                        static_cast<LPane*>(mFile), static_cast<LPane*>(mConform),
                                        static_cast<LPane*>(mDurationLabel), static_cast<LPane*>(mStartTime),
                                        static_cast<LPane*>(mClipHead), static_cast<LPane*>(mStartTimeLabel),
                                        static_cast<LPane*>(mClipHeadLabel)})
                        pane->Show();
                    // The orientation belongs to the channel, so without one there is nothing for
                    // the flip popup to edit.
                    ShowPaneIf(mFlip, channel != nullptr);
                    mColor->Hide();
                    break;
                }
                case BaseMedia::kSolidColor: {
                    SolidColorMedia* solid = ThrowIfNil(dynamic_cast<SolidColorMedia*>(media));
                    mAlpha->Hide();
                    mFlip->Hide();
                    mFile->Hide();
                    mConform->Hide();
                    mColor->SetColor(solid->GetColor());
                    mColor->Show();
                    break;
                }
                default:  // a host source
                    mAlpha->Show();
                    ShowPaneIf(mFlip, channel != nullptr);
                    mFile->Hide();
                    mConform->Hide();
                    mColor->Hide();
                    break;
                }
                char text[32];
                std::snprintf(text, sizeof text, "%d x %d", int(media->GetWidth()), int(media->GetHeight()));
                CopyCToPascal(size, text);
            }
            mSize->SetDescriptor(size);
        }
    }
    Refresh();
}

HWND CMediaView::GetParentWindow() const
{
    LWindow* window = GetWindow();
    return window != nullptr ? window->GetNativeWindow() : nullptr;
}

void CMediaView::ChangeMediaType(int16_t item)
{
    StopListeningScope quiet(*this);
    BaseMedia* media = GetMedia();
    const int16_t kind = KindOfItem(item);
    // Picking the kind already in place ends here, so no action is posted; another file of the
    // same kind is chosen through the file button.
    if (media == nullptr || kind < 0 || kind == media->GetMediaType())
        return;
    // The pointer owns the action until it is posted, so an exception while the source is being
    // chosen does not leak it.
    std::unique_ptr<CChangeMediaAction> action(new CChangeMediaAction(mDocument, mPath));
    action->SetMediaFromSource(GetParentWindow(), uint8_t(kind));
    LCommander::PostAnAction(action.release());
    // A cancelled choice shows the unchanged media again.
    SyncTypePopup();
    // Listening is stopped here, so a change message sent during the post is not heard and the
    // view has to update itself.
    UpdateFromModel(mPath);
}

void CMediaView::PostMediaAction(MessageT message, void* parameter)
{
    // The early returns below drop the action unposted, and the pointer deletes it.
    std::unique_ptr<CChangeMediaAction> action(new CChangeMediaAction(mDocument, mPath));
    switch (message) {
    case msg_AlphaMode:
        action->SetMediaMode(uint8_t(ItemOf(parameter, mAlpha) - 1));
        break;
    case msg_Conform:
        action->SetFileMediaMode(ItemOf(parameter, mConform) - 1);
        break;
    case msg_SelectFile: {
        BaseMedia* media = GetMedia();
        if (media == nullptr)
            return;
        // Passing the current kind keeps the type and changes only its source.
        action->SetMediaFromSource(GetParentWindow(), media->GetMediaType());
        break;
    }
    case msg_StartTime:
    case msg_ClipHead: {
        // The field broadcasts only a number; without one there is nothing to set.
        if (parameter == nullptr)
            return;
        // The edit field passes a pointer to a float, unlike the popups, whose parameter is read
        // as an int32.
        const int32_t frames = FramesOf(*static_cast<float*>(parameter));
        if (message == msg_StartTime)
            action->SetMovieMediaFirstValue(frames);
        else
            action->SetMovieMediaSecondValue(frames);
        break;
    }
    default:
        return;
    }
    LCommander::PostAnAction(action.release());
}

void CMediaView::ListenToMessage(MessageT message, void* parameter)
{
    // Handled before the document test, since UpdateFromModel copes with having no document.
    if (message == msg_MediaChanged) {
        UpdateFromModel(mPath);
        return;
    }
    if (mDocument == nullptr) {
        CParamView::ListenToMessage(message, parameter);
        return;
    }
    switch (message) {
    case msg_MediaType:
        ChangeMediaType(int16_t(ItemOf(parameter, mType)));
        break;
    case msg_AlphaMode:
    case msg_Conform:
    case msg_SelectFile:
    case msg_StartTime:
    case msg_ClipHead:
        PostMediaAction(message, parameter);
        break;
    case msg_Flip:
        // The face has an action class of its own; item 1 stands for orientation 0.
        LCommander::PostAnAction(new CFaceChangeAction(mDocument, mPath, int16_t(ItemOf(parameter, mFlip) - 1)));
        break;
    case msg_ParamSet:
        // For this message the parameter is the view that sent it, so other senders are ignored.
        if (parameter == mColor) {
            SolidColorMedia* solid = dynamic_cast<SolidColorMedia*>(GetMedia());
            // An unchanged colour posts nothing, which keeps empty steps out of the undo list.
            if (solid != nullptr && solid->GetColor() != mColor->GetColor()) {
                std::unique_ptr<CChangeMediaAction> action(new CChangeMediaAction(mDocument, mPath));
                action->SetSolidColor(mColor->GetColor());
                LCommander::PostAnAction(action.release());
            }
        }
        break;
    default:
        CParamView::ListenToMessage(message, parameter);
        break;
    }
}
