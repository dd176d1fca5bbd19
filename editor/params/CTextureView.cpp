#include "editor/params/CTextureView.h"
#include "framework/LStream.h"
#include "port/LException.h"
#include "port/Pictures.h"
#include "port/QuickDraw.h"

CTextureView::CTextureView(LStream* stream) : LView(stream)
{
    *stream >> mPictureID;
}

void CTextureView::DrawSelf()
{
    if (mPictureID == kNoPicture)
        return;
    FocusDraw();
    XPicture picture(mPictureID);
    ThrowIfNil(picture.Get());
    // The frame's answer carries the thread's last error even when it read the size.
    Rect tile = {0, 0, 0, 0};
    GetPictureFrame(picture.Get(), &tile);
    if (tile.right <= 0 || tile.bottom <= 0)
        return;
    Rect frame;
    CalcLocalFrameRect(frame);
    const int16_t width = tile.right, height = tile.bottom;
    for (int32_t top = 0; top + height <= frame.bottom; top += height) {
        for (int32_t left = 0; left + width <= frame.right; left += width) {
            const Rect at = {int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
            DrawPicture(picture.Get(), &at);
        }
    }
}
