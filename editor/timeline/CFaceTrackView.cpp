/*
 * Draws a bar with a line of text describing a media, for either a timeline row or a media window
 * row. The constructor used fixes the mode: a timeline row finds its media through the node path
 * at each request and leaves selection to the base class, while a media window row uses the
 * pointer and selection flag it holds. DrawSelf paints background, optional selection frame, bar
 * and edge lines in that order, then writes what GetDescription returns. A media change therefore
 * needs only a refresh.
 */
#include "editor/timeline/CFaceTrackView.h"
#include "editor/curves/CTickCounter.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/StColorPenSaver.h"
#include "editor/timeline/TrackColors.h"
#include "engine/FileBasedMedia.h"
#include "engine/HostMedia.h"
#include "engine/MediaNode.h"
#include "engine/RenderTreeNode.h"
#include "engine/SolidColorMedia.h"
#include "framework/UTextTraits.h"
#include "port/LException.h"
#include "port/StringHelpers.h"

namespace {

// The items up to kTransparentItem are positions in string list 433, so they must keep to the
// order of that resource.
enum : int16_t {
    kDescriptionList = 433,
    kTypeItem = 1,
    kHostVideoItem = 2,
    kSolidColorItem = 3,
    kVectorFileItem = 4,
    kMovieFileItem = 5,
    kStillImageItem = 6,
    kPathItem = 7,
    kTransparentItem = 9,
    kDescriptionTraits = 146,
    kItalicStyle = 2,
    kBarHeight = 12,
    kMediaRowInset = 8,
};

// The result is a Pascal string: text[0] holds the length and the characters start at text[1]. An
// item that cannot be read gives an empty string, so the description only loses that word.
std::string ListText(int16_t item)
{
    Str255 text = {0};
    if (!GetIndexedString(kDescriptionList, item, text, 255))
        return std::string();
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// "Type : " and a blank before every kind.
std::string TypeLead()
{
    return ListText(kTypeItem) + " ";
}

}  // namespace

CFaceTrackView::CFaceTrackView(RenderTree* document, const NodePath& path, CTickCounter* counter)
    : CBaseTrackView(counter, path, document)
{
    InitFacePalette();
}

CFaceTrackView::CFaceTrackView(BaseMedia* media, RenderTree* document)
    : CBaseTrackView(document), mMedia(media), mMediaMode(true)
{
    InitFacePalette();
}

CFaceTrackView::~CFaceTrackView() = default;

void CFaceTrackView::InitFacePalette()
{
    // One colour for the body and both edge lines, in each state; the background stays the base's.
    mBarHeight = kBarHeight;
    SetRGBColorFromFloats(&mColors.bar, 0.22f, 0.52f, 0.65f);
    mColors.barLight = mColors.bar;
    mColors.barDark = mColors.bar;
    SetRGBColorFromFloats(&mColors.selectedBar, 0.26f, 0.60f, 0.76f);
    mColors.selectedBarLight = mColors.selectedBar;
    mColors.selectedBarDark = mColors.selectedBar;
}

// The node is looked up anew on each call because the tree can change between draws; a missing
// tree, node or media node gives null.
BaseMedia* CFaceTrackView::GetMedia() const
{
    if (mMediaMode)
        return mMedia;
    if (mRenderTree == nullptr)
        return nullptr;
    RenderTreeNode* node = mRenderTree->FindNodeByPath(mNodePath);
    MediaNode* mediaNode = node != nullptr ? node->GetMediaNode() : nullptr;
    return mediaNode != nullptr ? mediaNode->GetMedia() : nullptr;
}

bool CFaceTrackView::IsSelected()
{
    return mMediaMode ? mSelected : CBaseTrackView::IsSelected();
}

// In media mode only the flag changes: the broadcast argument is ignored and no redraw is asked
// for here, so the caller has to see to both.
void CFaceTrackView::SetSelected(bool select, bool broadcast)
{
    if (mMediaMode)
        mSelected = select;
    else
        CBaseTrackView::SetSelected(select, broadcast);
}

bool CFaceTrackView::IsSelectable()
{
    return mMediaMode || CBaseTrackView::IsSelectable();
}

void CFaceTrackView::ListenToMessage(MessageT message, void* parameter)
{
    if (message == msg_MediaChanged)
        Refresh();
    else
        CBaseTrackView::ListenToMessage(message, parameter);
}

bool CFaceTrackView::GetDescription(std::string& line, bool& italic) const
{
    // Both results are reset first, so a false return leaves an empty, upright line.
    line.clear();
    italic = false;
    BaseMedia* media = GetMedia();
    if (media == nullptr)
        return false;
    switch (media->GetTypeByte()) {
    case BaseMedia::kMovieFile:
    case BaseMedia::kStillPicture:
    case BaseMedia::kVectorFile: {
        // The type byte chose this case, but the cast checks the real class before file calls are
        // made on it.
        auto* file = dynamic_cast<FileBasedMedia*>(media);
        if (file == nullptr)
            throw LException('nilP');
        italic = file->HasLoadFailed();
        const uint8_t type = media->GetTypeByte();
        const int16_t kind = type == BaseMedia::kVectorFile
                                 ? kVectorFileItem
                                 : (type == BaseMedia::kMovieFile ? kMovieFileItem : kStillImageItem);
        Str255 path = {0};
        file->GetFile().CopyPathTo(path);
        line = TypeLead() + ListText(kind) + std::string(9, ' ') + ListText(kPathItem) +
               std::string(reinterpret_cast<const char*>(path + 1), path[0]);
        return true;
    }
    case BaseMedia::kSolidColor: {
        auto* solid = dynamic_cast<SolidColorMedia*>(media);
        if (solid == nullptr)
            throw LException('nilP');
        const uint32_t color = solid->GetColor();
        // The whole word is tested, top byte included: 0 reads as transparent, while 0xFF000000 is
        // described as a solid colour with R, G and B all 0.
        if (color == 0) {
            line = TypeLead() + ListText(kTransparentItem);
            return true;
        }
        // For 0xFF336699 the channels read R : 51, G : 102, B : 153. The '\r' splits the text in
        // two for callers that can show two lines; DrawSelf replaces it.
        line = TypeLead() + ListText(kSolidColorItem) + "\r         R : " + std::to_string((color >> 16) & 0xFF) +
               "  G : " + std::to_string((color >> 8) & 0xFF) + "  B : " + std::to_string(color & 0xFF);
        return true;
    }
    case BaseMedia::kHostInput: {
        auto* input = dynamic_cast<HostMedia*>(media);
        if (input == nullptr)
            throw LException('nilP');
        // Inputs count from 0 but are shown from 1, so input 0 reads as 1.
        line = TypeLead() + ListText(kHostVideoItem) + " " + std::to_string(input->GetInput() + 1);
        return true;
    }
    default:
        return false;
    }
}

void CFaceTrackView::DrawSelf()
{
    // An open channel shows its rows below; its own row is left plain.
    if (!mNodePath.empty() && mRenderTree != nullptr && mRenderTree->IsNodeExpanded(mNodePath)) {
        CBaseTrackView::DrawSelf();
        return;
    }
    FocusDraw();
    Rect frame;
    CalcLocalFrameRect(frame);
    StColorPenSaver saver;
    ApplyForeAndBackColors();

    Rect bar = BarBand(frame);
    // Without a time scale the bar has no duration to follow, so it is drawn in by 8 at each side.
    // This comes before PaintAroundBand, which then fills the freed margins too.
    if (mTickCounter == nullptr) {
        bar.left = int16_t(bar.left + kMediaRowInset);
        bar.right = int16_t(bar.right - kMediaRowInset);
    }
    PaintAroundBand(frame, bar);

    const bool selected = IsSelected();
    if (mMediaMode && selected) {
        // The two bar colours are close: the chosen file is also framed in the selection colour,
        // so that it stands out from the rows around it.
        const COLORREF mark = GetSysColor(COLOR_HIGHLIGHT);
        const RGBColor frameColor = {uint16_t(GetRValue(mark) * 257), uint16_t(GetGValue(mark) * 257),
                                     uint16_t(GetBValue(mark) * 257)};
        SetForeColorRGB(&frameColor);
        // Four strips fill the frame around the bar: above, below, then left and right at full
        // height. They go over the background just painted, so they must come after it.
        PaintNonEmpty(bar.left, frame.top, bar.right, bar.top);
        PaintNonEmpty(bar.left, bar.bottom, bar.right, frame.bottom);
        PaintNonEmpty(frame.left, frame.top, bar.left, frame.bottom);
        PaintNonEmpty(bar.right, frame.top, frame.right, frame.bottom);
    }
    SetForeColorRGB(selected ? &mColors.selectedBar : &mColors.bar);
    PaintNonEmpty(bar.left, bar.top, bar.right, bar.bottom);
    // The edge lines follow the body because the top one lies on the body's first row and would be
    // painted over.
    SetForeColorRGB(selected ? &mColors.selectedBarLight : &mColors.barLight);
    PenMoveTo(bar.left, bar.top);
    PenLineTo(int16_t(bar.right - 1), bar.top);
    SetForeColorRGB(selected ? &mColors.selectedBarDark : &mColors.barDark);
    PenMoveTo(bar.left, bar.bottom);
    PenLineTo(int16_t(bar.right - 1), bar.bottom);

    std::string line;
    bool italic = false;
    if (!GetDescription(line, italic))
        return;
    // The text traits go first, since they set the face as well and would undo the italics.
    UTextTraits::SetPortTextTraits(kDescriptionTraits);
    if (italic)
        TextFace(kItalicStyle);
    // One line: the break before a colour's channels is drawn as a blank.
    for (char& c : line)
        if (c == '\r')
            c = ' ';
    // The length byte holds at most 255. Without the cut, a line of 300 characters would store 44
    // as its length.
    if (line.size() > 255)
        line.resize(255);
    Str255 text;
    text[0] = uint8_t(line.size());
    line.copy(reinterpret_cast<char*>(text + 1), line.size());
    PenMoveTo(int16_t(bar.left + 6), int16_t(bar.top + 10));
    DrawPascalString(text);
    // Back to the plain face, so that italics do not carry over into later drawing in this port.
    TextFace(0);
}
