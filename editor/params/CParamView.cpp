/*
 * Gives parameter views their shared ground: a title kept in a caption pane, listening to the
 * direct subpanes, and a raised panel behind the controls. FinishCreateSelf must run before the
 * title can be read or set, and a derived class that overrides it calls this one first.
 * ListenToMessage passes on just two messages and drops the rest, so derived views handle their
 * own and send what remains here.
 */
#include "editor/params/CParamView.h"
#include "framework/UGAColorRamp.h"
#include "port/QuickDraw.h"
#include "port/XGrafPort.h"

namespace {

// Grey levels of the panel's 3 x 3 corner patches, row by row from the patch's top.
const int16_t kCornerGreys[4][3][3] = {
    {{3, 3, 3}, {3, 3, 3}, {3, 3, 2}},  // top left
    {{3, 3, 3}, {3, 4, 3}, {5, 6, 4}},  // top right
    {{7, 6, 4}, {6, 5, 3}, {4, 3, 3}},  // bottom right
    {{3, 3, 5}, {3, 5, 6}, {3, 3, 4}},  // bottom left
};

void RampPixel(int16_t h, int16_t v, int16_t grey)
{
    const RGBColor colour = UGAColorRamp::GetColor(grey);
    CurrentPort()->SetPixelColor(h, v, &colour);
}

// A line through three points, end points included (the port's lines leave out their last point).
void RampPolyline(int16_t h1, int16_t v1, int16_t h2, int16_t v2, int16_t h3, int16_t v3, int16_t grey)
{
    const RGBColor colour = UGAColorRamp::GetColor(grey);
    SetForeColorRGB(&colour);
    PenMoveTo(h1, v1);
    PenLineTo(h2, v2);
    PenLineTo(h3, v3);
    CurrentPort()->SetPixelColor(h3, v3, &colour);
}

void DrawBevelCorner(int16_t left, int16_t top, const int16_t greys[3][3])
{
    for (int16_t row = 0; row < 3; ++row)
        for (int16_t column = 0; column < 3; ++column)
            RampPixel(int16_t(left + column), int16_t(top + row), greys[row][column]);
}

}  // namespace

CParamView::CParamView(LStream* stream) : LView(stream) {}

StringPtr CParamView::GetDescriptor(Str255 descriptor) const
{
    // The first byte of a Pascal string is its length, so this makes the result empty when there
    // is no caption.
    descriptor[0] = 0;
    if (mTitleCaption != nullptr)
        mTitleCaption->GetDescriptor(descriptor);
    return descriptor;
}

void CParamView::SetDescriptor(ConstStr255Param descriptor)
{
    if (mTitleCaption != nullptr)
        mTitleCaption->SetDescriptor(descriptor);
}

void CParamView::FinishCreateSelf()
{
    for (int32_t i = 1; i <= CountSubPanes(); ++i) {
        // The cast goes across from the pane to its broadcasting side and gives null for a pane
        // that has none, such as a plain caption.
        if (auto* broadcaster = dynamic_cast<LBroadcaster*>(GetSubPaneAt(i)))
            broadcaster->AddListener(this);
    }
    // A view without this pane is allowed, so the pointer may stay null and the title methods test
    // it.
    mTitleCaption = FindPaneByID(kTitlePaneID);
}

void CParamView::ListenToMessage(MessageT message, void* parameter)
{
    // The toggle keeps its sender's parameter, while a cancelled edit goes on without one.
    if (message == msg_InterpolationToggle)
        BroadcastMessage(msg_InterpolationToggle, parameter);
    else if (message == msg_ParamCancelEdit)
        BroadcastMessage(msg_ParamCancelEdit, nullptr);
}

void CParamView::DrawSelf()
{
    Rect r;
    if (!CalcLocalFrameRect(r))
        return;
    // Pen and both colours are put back at the end, so drawing that follows is not affected. The
    // early return above comes before anything is changed.
    PenState savedPen;
    GetPenState(&savedPen);
    RGBColor savedFore, savedBack;
    GetForeColor(&savedFore);
    GetBackColor(&savedBack);
    PenNormal();

    const RGBColor back = UGAColorRamp::GetColor(4);
    // Erasing fills with the background colour, so the panel's grey has to be set as that first.
    SetBackColorRGB(&back);
    EraseRectangle(&r);
    const int16_t left = r.left, top = r.top, right = r.right, bottom = r.bottom;
    const int16_t bottomRightGreys[3] = {4, 7, 5}, topLeftGreys[3] = {3, 2, 3};
    // Three nested lines along the bottom and right, from the edge inward. The frame's right and
    // bottom lie just outside it, hence the -1: in a 100 by 60 frame at 0, 0 the line for k = 2
    // runs from (2, 57) to (97, 57) and up to (97, 2).
    for (int16_t k = 0; k < 3; ++k)
        RampPolyline(int16_t(left + k), int16_t(bottom - 1 - k), int16_t(right - 1 - k), int16_t(bottom - 1 - k),
                     int16_t(right - 1 - k), int16_t(top + k), bottomRightGreys[k]);
    // The same three steps along the left and top, starting from the same points at the bottom
    // left and ending at the same points at the top right.
    for (int16_t k = 0; k < 3; ++k)
        RampPolyline(int16_t(left + k), int16_t(bottom - 1 - k), int16_t(left + k), int16_t(top + k),
                     int16_t(right - 1 - k), int16_t(top + k), topLeftGreys[k]);
    // The patches go last: the pixels where the lines turn or meet all lie within these 3 x 3
    // corners and are replaced by the blended greys.
    DrawBevelCorner(left, top, kCornerGreys[0]);
    // The patch starts at right - 3, so its last column is right - 1, the last one inside the
    // frame.
    DrawBevelCorner(int16_t(right - 3), top, kCornerGreys[1]);
    DrawBevelCorner(int16_t(right - 3), int16_t(bottom - 3), kCornerGreys[2]);
    DrawBevelCorner(left, int16_t(bottom - 3), kCornerGreys[3]);

    SetForeColorRGB(&savedFore);
    SetBackColorRGB(&savedBack);
    SetPenState(&savedPen);
}
