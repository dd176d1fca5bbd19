// A flat shape that keeps a block of text as the editor hands it over and saves it after the shape
// record: int16 version 1, int32 length n, n bytes (0 and nothing without text).
#pragma once
#include "port/MemoryHandles.h"
#include "shapes/FlatShape.h"

class ShapeObjectLists;

class TextShape : public FlatShape {
public:
    static constexpr int16_t kTextRecordVersion = 1;

    TextShape(const ContextDependent& context, Stream* stream, EffectTrack* owner);
    ~TextShape() override;

    void Render() override;
    int16_t GetParamPagesID() override { return 2600; }
    void GetTypeName(StringPtr out) const override;
    uint8_t GetShapeKind() const override { return kShapeText; }
    // A text shape has no outline.
    void DrawOutline(PixWorld&, float, float, float, float) override {}
    void GetOutlineQuads(float, float, float, float, FloatQuad*) override {}
    void ReadStream(Stream& stream) override;
    void WriteStream(Stream& stream) override;

    // Frees the current text and keeps a copy of the handle's bytes (null: no text); the handle
    // stays the caller's.
    void SetTextHandle(Handle text);
    Handle GetTextHandle() const { return mText; }

    // The layout record (null: none). The shape takes ownership; a layout it held before is
    // cleared and freed. Nothing fills a layout yet, and drawing does not read it.
    void SetTextLayout(ShapeObjectLists* layout);
    ShapeObjectLists* GetTextLayout() const { return mLayout; }

    // A length longer than the record holds is refused (-39, nothing consumed); bytes that cannot
    // be allocated are skipped, so the stream stays in step, and the shape has no text.
    void ReadTextRecord(Stream& stream);
    void WriteTextRecord(Stream& stream);

private:
    void FreeText();
    void FreeLayout();

    ShapeObjectLists* mLayout = nullptr;
    Handle mText = nullptr;
};
