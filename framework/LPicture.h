// A view that shows a picture resource at its image's top-left corner; its image is the
// picture's size. After the view data: picture resource ID (2).
#pragma once
#include "framework/LView.h"

class LPicture : public LView {
public:
    enum : uint32_t { class_ID = 'pict' };
    explicit LPicture(LStream* stream);
    void SetPictureID(int16_t id);
    int16_t GetPictureID() const { return mPictureID; }

protected:
    void DrawSelf() override;

private:
    int16_t mPictureID = 0;
};
