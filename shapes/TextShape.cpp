#include "shapes/TextShape.h"

#include "engine/MetaFrame.h"
#include "base/Stream.h"
#include "port/StringHelpers.h"
#include "shapes/DVE.h"
#include "shapes/ShapeObjectLists.h"
#include "shapes/TextPainter.h"
#include <cstring>

namespace {

constexpr int32_t kParamTextColor = 268;

}  // namespace

TextShape::TextShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : FlatShape(context, stream, owner)
{
    if (stream != nullptr)
        ReadTextRecord(*stream);
}

TextShape::~TextShape()
{
    FreeLayout();
    FreeText();
}

void TextShape::FreeLayout()
{
    if (mLayout != nullptr) {
        mLayout->Clear();
        delete mLayout;
    }
    mLayout = nullptr;
}

void TextShape::SetTextLayout(ShapeObjectLists* layout)
{
    if (layout == mLayout)
        return;
    FreeLayout();
    mLayout = layout;
}

void TextShape::FreeText()
{
    if (mText != nullptr)
        DisposeMemHandle(mText);
    mText = nullptr;
}

void TextShape::GetTypeName(StringPtr out) const
{
    CopyCToPascal(out, "Text");
}

// The text is single-byte Windows text, centred and word-wrapped, in "Text Color".
void TextShape::Render()
{
    ClearShapeWorld();
    mMatrix.Reset();
    ApplyParentTransforms(mMatrix, true);
    PixWorld* target = GetTargetWorld();
    MetaFrame* values = GetMetaFrame();
    // No shape image: skipped, never drawn straight into the host's frame (see GetTargetWorld).
    if (target == nullptr || values == nullptr || mText == nullptr)
        return;
    // The text is laid out in a frame-sized image that is then drawn as a see-through card, so
    // position, rotation, light and shadow apply to it as to any card.
    PixWorld text;
    if (!text.SetBounds(target->bounds) || !text.HasPixels())
        return;
    text.FillRect(text.bounds, 0);
    if (!PaintText(text, static_cast<const uint8_t*>(mText->data), GetMemHandleSize(mText),
                   values->GetColorValue(kParamTextColor)))
        return;
    DVE renderer(GetHost(), values, mMatrix, &GetParams(), *target);
    renderer.Draw(text, true, 0, GetMaskImage());
    CompositeIntoParent();
}

void TextShape::ReadStream(Stream& stream)
{
    BaseShape::ReadStream(stream);
    ReadTextRecord(stream);
}

void TextShape::WriteStream(Stream& stream)
{
    BaseShape::WriteStream(stream);
    WriteTextRecord(stream);
}

void TextShape::SetTextHandle(Handle text)
{
    FreeText();
    if (text == nullptr)
        return;
    Handle copy = text;
    if (HandToHand(&copy) == noErr)
        mText = copy;
}

void TextShape::ReadTextRecord(Stream& stream)
{
    if (stream.GetError() != noErr)
        return;
    StreamVersionGuard guard(stream, kTextRecordVersion);
    if (!guard.CheckAccepted(this))
        return;
    int32_t length = 0;
    if (stream.ReadInt32(length) != noErr)
        return;
    FreeText();
    if (length <= 0)
        return;
    if (!stream.CheckCount(length))
        return;
    Handle text = NewMemHandle(length);
    if (text != nullptr && (MemError() != noErr || text->data == nullptr)) {
        DisposeMemHandle(text);
        text = nullptr;
    }
    if (text == nullptr) {
        // Keep the stream in step for the records that follow; the shape goes without its text.
        stream.SkipBytes(length);
        ShowOutOfMemoryAlert();
        return;
    }
    if (stream.ReadBytes(text->data, length) != noErr) {
        DisposeMemHandle(text);
        return;
    }
    mText = text;
}

void TextShape::WriteTextRecord(Stream& stream)
{
    stream.WriteInt16(kTextRecordVersion);
    const int32_t length = mText != nullptr ? GetMemHandleSize(mText) : 0;
    stream.WriteInt32(length);
    if (length > 0)
        stream.WriteBytes(mText->data, length);
}
