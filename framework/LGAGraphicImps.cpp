/*
 * Paints pictures and icons by resource ID into a control's frame. The two free functions fetch a
 * resource, draw it and return false when there is none; the classes ignore that result, so a
 * missing graphic leaves just the drawing around it. The setters store an ID, with 0 for no
 * graphic, and ask for a repaint.
 */
#include "framework/LGAGraphicImps.h"
#include "framework/LControlPane.h"
#include "port/Pictures.h"
#include "port/QuickDraw.h"

bool DrawPictureResource(int16_t pictureId, const Rect& rect)
{
    PicHandle picture = GetSharedPicture(pictureId);
    if (picture == nullptr)
        return false;
    DrawPicture(picture, &rect);
    return true;
}

bool PlotIconResource(int16_t iconId, const Rect& rect)
{
    HICON icon = GetCIcon(iconId);
    if (icon == nullptr)
        return false;
    PlotCIcon(&rect, icon);
    // The icon is fetched for this one call and released here; the shared picture above is not
    // released after drawing.
    DisposeCIcon(icon);
    return true;
}

void LGAIconControlImp::SetIconID(int16_t id)
{
    mIconID = id;
    Refresh();
}

void LGAIconControlImp::DrawSelf()
{
    if (mControlPane == nullptr || mIconID == 0)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    PlotIconResource(mIconID, frame);
}

void LGAPictureControlImp::SetPictureID(int16_t id)
{
    mPictureID = id;
    Refresh();
}

void LGAPictureControlImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    if (mPictureID != 0)
        DrawPictureResource(mPictureID, frame);
    // Drawn after the picture so that it lies on top, and also when there is no picture.
    if (mPushed)
        FrameWithRamp(frame, UGAColorRamp::colorRamp_Black);
}

void LGAImageWellImp::SetContent(int16_t contentType, int16_t resourceId)
{
    mContentType = contentType;
    mContentID = resourceId;
    Refresh();
}

void LGAImageWellImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    FillWithRamp(frame, 1);
    DrawBevelEdges(frame, 6, UGAColorRamp::colorRamp_White);
    Rect inside = frame;
    InsetRect(&inside, 2, 2);
    // The well is already painted here, so an empty one still shows.
    if (mContentID == 0)
        return;
    if (mContentType == 3)
        DrawPictureResource(mContentID, inside);
    else if (mContentType == 1 || mContentType == 2)
        PlotIconResource(mContentID, inside);
}
