// Attachments that draw for their pane (message msg_DrawOrPrint, before the pane draws itself,
// with a pointer to the pane's local frame). Each reads the attachment's stream data first.
//   LBorderAttachment ('brda'): then pen size (2 x 2: height, width), pen mode (2), pen pattern
//     (8), fore colour (3 x 2), back colour (3 x 2); frames the pane with that pen.
//   LColorEraseAttachment ('cers'): then the colour (3 x 2); erases the frame with it.
//   LWindowThemeAttachment ('wtha'): erases the frame with the window background of the
//     appearance, lighter in an active window.
#pragma once
#include "framework/LAttachable.h"
#include "port/XGrafPort.h"

class LBorderAttachment : public LAttachment {
public:
    enum : uint32_t { class_ID = 'brda' };
    explicit LBorderAttachment(LStream* stream);

protected:
    void ExecuteSelf(MessageT message, void* parameter) override;

private:
    Point mPenSize = {1, 1};
    Pattern mPattern = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    RGBColor mForeColor = {0, 0, 0};
    RGBColor mBackColor = {0xFFFF, 0xFFFF, 0xFFFF};
};

class LColorEraseAttachment : public LAttachment {
public:
    enum : uint32_t { class_ID = 'cers' };
    explicit LColorEraseAttachment(LStream* stream);
    LColorEraseAttachment(const RGBColor& colour, bool executeHost = true);

protected:
    void ExecuteSelf(MessageT message, void* parameter) override;

private:
    RGBColor mColor = {0xFFFF, 0xFFFF, 0xFFFF};
};

class LWindowThemeAttachment : public LAttachment {
public:
    enum : uint32_t { class_ID = 'wtha' };
    explicit LWindowThemeAttachment(LStream* stream);

protected:
    void ExecuteSelf(MessageT message, void* parameter) override;
};
