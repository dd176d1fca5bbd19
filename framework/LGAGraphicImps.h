// Appearance implementations of controls that show a picture or an icon: icon control ('iicl'),
// picture control ('ipcd') and image well ('iiwl'). The graphic is a resource: a colour icon or
// a picture (bitmap) by ID; one that cannot be loaded is not drawn.
#pragma once
#include "framework/LGAControlImp.h"

class LGAIconControlImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'iicl' };
    explicit LGAIconControlImp(LStream* stream = nullptr) : LGAControlImp(stream) {}
    void DrawSelf() override;
    void SetIconID(int16_t id);
    int16_t GetIconID() const { return mIconID; }

protected:
    int16_t mIconID = 0;
};

class LGAPictureControlImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'ipcd' };
    explicit LGAPictureControlImp(LStream* stream = nullptr) : LGAControlImp(stream) {}
    // The picture scaled to the frame, darkened by a frame while pushed.
    void DrawSelf() override;
    void SetPictureID(int16_t id);
    int16_t GetPictureID() const { return mPictureID; }

protected:
    int16_t mPictureID = 0;
};

class LGAImageWellImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'iiwl' };
    explicit LGAImageWellImp(LStream* stream = nullptr) : LGAControlImp(stream) {}
    // A sunken well with the icon (content type 1 or 2) or picture (3) centred in it.
    void DrawSelf() override;
    void SetContent(int16_t contentType, int16_t resourceId);

protected:
    int16_t mContentType = 0;
    int16_t mContentID = 0;
};

// Draws a picture resource scaled into rect of the current port; false when there is none.
bool DrawPictureResource(int16_t pictureId, const Rect& rect);
// Plots a colour icon resource at the top-left corner of rect; false when there is none.
bool PlotIconResource(int16_t iconId, const Rect& rect);
