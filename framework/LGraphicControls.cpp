/*
 * Builds the graphic controls from a stream: LControlPane reads its data first, then each
 * constructor reads its own IDs and hands them to the implementation object. The icon ID is kept
 * there, not in the control.
 */
#include "framework/LGraphicControls.h"
#include "framework/LGAGraphicImps.h"
#include "framework/LStream.h"

LIconControl::LIconControl(LStream* stream, ClassIDT impId) : LControlPane(stream, impId)
{
    SetIconID(stream->ReadInt16());
}

void LIconControl::SetIconID(int16_t id)
{
    if (auto* imp = dynamic_cast<LGAIconControlImp*>(mControlImp))
        imp->SetIconID(id);
}

int16_t LIconControl::GetIconID() const
{
    auto* imp = dynamic_cast<LGAIconControlImp*>(mControlImp);
    return imp != nullptr ? imp->GetIconID() : 0;
}

LPictureControl::LPictureControl(LStream* stream, ClassIDT impId) : LControlPane(stream, impId)
{
    // Read before the cast, so the stream moves past the field even when the implementation is of
    // another class.
    const int16_t pictureId = stream->ReadInt16();
    if (auto* imp = dynamic_cast<LGAPictureControlImp*>(mControlImp))
        imp->SetPictureID(pictureId);
}

LImageWell::LImageWell(LStream* stream, ClassIDT impId) : LControlPane(stream, impId)
{
    const int16_t contentType = stream->ReadInt16();
    const int16_t contentId = stream->ReadInt16();
    if (auto* imp = dynamic_cast<LGAImageWellImp*>(mControlImp))
        imp->SetContent(contentType, contentId);
}
