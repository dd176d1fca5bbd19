#include "framework/LPicture.h"
#include "framework/LGAGraphicImps.h"
#include "framework/LStream.h"
#include "port/Pictures.h"

LPicture::LPicture(LStream* stream) : LView(stream)
{
    SetPictureID(stream->ReadInt16());
}

void LPicture::SetPictureID(int16_t id)
{
    mPictureID = id;
    if (PicHandle picture = GetPicture(id)) {
        // The frame call answers the platform's last error even when it reads the frame.
        Rect bounds = {0, 0, 0, 0};
        GetPictureFrame(picture, &bounds);
        if (bounds.right > bounds.left && bounds.bottom > bounds.top)
            ResizeImageTo(bounds.right - bounds.left, bounds.bottom - bounds.top, false);
        KillPicture(picture);
    }
    Refresh();
}

void LPicture::DrawSelf()
{
    // Local coordinates of a view are its image's.
    const Rect image = {0, 0, int16_t(mImageSize.height), int16_t(mImageSize.width)};
    DrawPictureResource(mPictureID, image);
}
