// A line of text in a pane. After the pane data: the text (Str255), text traits ID (2).
#pragma once
#include "framework/LPane.h"

class LCaption : public LPane {
public:
    enum : uint32_t { class_ID = 'capt' };
    explicit LCaption(LStream* stream);
    LCaption(const SPaneInfo& pane, ConstStr255Param text, int16_t textTraitsId);

    StringPtr GetDescriptor(Str255 descriptor) const override;
    void SetDescriptor(ConstStr255Param descriptor) override;
    int32_t GetValue() const override;
    void SetValue(int32_t value) override;  // the number as the text
    int16_t GetTextTraitsID() const { return mTextTraitsID; }
    void SetTextTraitsID(int16_t id) { mTextTraitsID = id; }

protected:
    void DrawSelf() override;

    Str255 mText = {0};
    int16_t mTextTraitsID = 0;
};
