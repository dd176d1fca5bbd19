/*
 * Ties a popup button to the media of its row's node, in both directions. SelectCurrentMedia reads
 * the node and marks the matching item; a pick by the user goes from ClickSelf to MediaChosen,
 * which posts an action and then marks the item again. SetMediaNode must have bound a document and
 * a row first, as GetCurrentMedia returns null without them and both paths then do nothing.
 */
#include "editor/timeline/CMediaBevelButton.h"
#include "base/Host.h"
#include "editor/controls/CBevelButtonImp.h"
#include "editor/curves/CBaseCellView.h"
#include "editor/document/RenderTree.h"
#include "editor/undo/MediaActions.h"
#include "engine/BaseMedia.h"
#include "engine/MediaNode.h"
#include "engine/RenderTreeNode.h"
#include "framework/LCommander.h"
#include "port/StringHelpers.h"
#include <cstdio>
#include <cstring>

CMediaBevelButton::CMediaBevelButton(LStream* stream) : CBevelButton(stream) {}

CMediaBevelButton::~CMediaBevelButton() = default;

void CMediaBevelButton::SetMediaNode(RenderTree* document, CBaseCellView* ownerCell)
{
    RenderTreeDependent::SetRenderTree(document);
    mOwnerCell = ownerCell;
    // A later binding changes the document and row but adds no items again. Without a menu the
    // flag stays false, so a later call can still append them.
    if (mInputsAppended || mMenu == nullptr)
        return;
    mInputsAppended = true;
    Str255 video;
    // If the string cannot be loaded its length becomes 0 and the items show the number alone.
    if (!GetIndexedString(421, 5, video))
        video[0] = 0;
    const int16_t inputs = GetHost() != nullptr ? GetHost()->GetSourceCount() : 0;
    for (int16_t k = 1; k <= inputs; ++k) {
        // "Video &k": the digit is the item's mnemonic.
        char digits[8];
        std::snprintf(digits, sizeof digits, "&%d", k);
        Str255 text;
        std::memcpy(text, video, size_t(video[0]) + 1);
        const size_t extra = std::strlen(digits);
        // A Str255 holds 255 characters after its length byte; a text with no room left is
        // appended without its number.
        if (text[0] + extra <= 255) {
            std::memcpy(text + 1 + text[0], digits, extra);
            text[0] = uint8_t(text[0] + extra);
        }
        AppendMenuText(mMenu, text);
    }
    mMaxValue = CountMenuItems();
}

BaseMedia* CMediaBevelButton::GetCurrentMedia() const
{
    if (mDocument == nullptr || mOwnerCell == nullptr)
        return nullptr;
    RenderTreeNode* node = mDocument->FindNodeByPath(mOwnerCell->GetNodePath());
    MediaNode* media = node != nullptr ? node->GetMediaNode() : nullptr;
    return media != nullptr ? media->GetMedia() : nullptr;
}

void CMediaBevelButton::MediaChosen(int16_t item)
{
    if (item < 1 || GetCurrentMedia() == nullptr)
        return;
    // The action belongs to this method until it is posted, so a throw while the media is being
    // set must delete it.
    auto* action = new CChangeMediaAction(mDocument, mOwnerCell->GetNodePath());
    try {
        // Items count from 1 and sources from 0: item 5, the first host input, is source 4.
        action->SetMediaFromSource(GetTrackWindow(), uint8_t(item - 1));
    } catch (...) {
        delete action;
        throw;
    }
    // An action that holds no new media is not kept.
    LCommander::PostAnAction(action);
    // The mark follows the media the node has now, not the item that was picked.
    SelectCurrentMedia();
}

void CMediaBevelButton::SelectCurrentMedia()
{
    BaseMedia* media = GetCurrentMedia();
    if (media == nullptr)
        return;
    // A still has type 1 and gets item 2. An item beyond the end of the menu is treated like none.
    const uint8_t type = media->GetMediaType();
    // Movie, still and colour are items 1 to 3, host input k item 4 + k.
    const int16_t item = type == BaseMedia::kVectorFile ? 0 : int16_t(type + 1);
    if (item >= 1 && item <= CountMenuItems())
        SetMenuItem(item, false);
    else
        ClearMenuItem();
    Refresh();
}

void CMediaBevelButton::SetValue(int32_t value)
{
    CBevelButton::SetValue(value);
    if (HasMenu())
        if (auto* imp = dynamic_cast<CBevelButtonImp*>(mControlImp)) {
            // Without an item the button keeps the first picture.
            const int32_t shown = value < 1 ? 1 : value > kLastIconItem ? kLastIconItem : value;
            imp->SetMenuValue(int16_t(shown));
        }
}

void CMediaBevelButton::ClickSelf(const SMouseDownEvent& event)
{
    // The pop-up sets the chosen item as the value, or broadcasts when it was already the value.
    mTrackingChoice = true;
    mChoiceMade = false;
    try {
        CBevelButton::ClickSelf(event);
    } catch (...) {
        mTrackingChoice = false;
        throw;
    }
    // The choice is acted on only after the base class has finished the click.
    // BroadcastValueMessage notes it only while the flag is set, so value changes made outside a
    // click post no media change.
    mTrackingChoice = false;
    if (mChoiceMade)
        MediaChosen(int16_t(GetValue()));
}

void CMediaBevelButton::BroadcastValueMessage()
{
    if (mTrackingChoice)
        mChoiceMade = true;
    CBevelButton::BroadcastValueMessage();
}
