// A view that fills itself with a tiled picture ('TexV'), such as the preview window's control
// bar. Stream: the view's data, then the picture's resource id (int16; 0x7FFF for none).
#pragma once
#include "framework/LView.h"

class CTextureView : public LView {
public:
    enum : uint32_t { class_ID = 'TexV' };
    enum : int16_t { kNoPicture = 0x7FFF };

    explicit CTextureView(LStream* stream);
    int16_t GetPictureID() const { return mPictureID; }

protected:
    // Whole tiles only, from the local origin: a tile that would cross the frame's right or bottom
    // edge is left out. A missing picture throws 'nilP'.
    void DrawSelf() override;

private:
    int16_t mPictureID = kNoPicture;
};
