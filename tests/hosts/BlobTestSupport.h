// Settings-blob helpers and test filters for the effect-context and run-effect tests.
#pragma once
#include "engine/BaseTrack.h"
#include "engine/EffectTrackList.h"
#include "base/Stream.h"
#include "engine/BaseFilter.h"
#include "engine/FilterCatalogue.h"
#include "port/LException.h"
#include "engine/EffectContext.h"
#include "imaging/PixWorld.h"
#include "tests/support/WrittenBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

inline Bytes HandleBytes(Handle h)
{
    const uint8_t* p = static_cast<const uint8_t*>(h->data);
    return Bytes(p, p + GetMemHandleSize(h));
}

inline Bytes BlobOf(EffectContext& context)
{
    OSErr error = noErr;
    Bytes bytes = WrittenBytes([&context](Stream& out) { EffectContext::Write(out, context); }, &error);
    EXPECT_EQ(error, noErr);
    return bytes;
}

// Reads the blob into the context; answers the stream's final error word.
inline OSErr ReadBlob(EffectContext& context, const Bytes& blob)
{
    StreamInPointer<BigEndian> in(blob.data(), int32_t(blob.size()));
    EffectContext::Read(in, context);
    return in.GetError();
}

// The blob with its top version replaced, the duration dropped or kept as that version's layout has it.
inline Bytes WithTopVersion(const Bytes& blob14, int16_t version)
{
    Bytes out = {uint8_t(uint16_t(version) >> 8), uint8_t(version)};
    const size_t from = version >= 11 ? 2 : 6;
    out.insert(out.end(), blob14.begin() + from, blob14.end());
    return out;
}

inline std::string NameOf(EffectContext& context)
{
    StringPtr name = context.GetName();
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

inline void SetPName(Str255 out, const char* text)
{
    out[0] = uint8_t(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
}

// Every pixel of the image equals value.
inline bool AllPixelsAre(const PixWorld& image, uint32_t value)
{
    for (int y = 0; y < image.Height(); ++y) {
        const uint32_t* row = image.PixelRow(y);
        for (int x = 0; x < image.Width(); ++x) {
            if (row[x] != value)
                return false;
        }
    }
    return image.HasPixels();
}

// Filters of the test catalogue: one fills the image it renders over, one throws.
class FillFilter : public BaseFilter {
public:
    static constexpr uint8_t kNumber = 201;
    static inline uint32_t fillColour = 0xFFFFFFFFu;
    FillFilter(Host* host, Stream* stream, BaseTrack* owner) : BaseFilter(host, stream, owner) {}
    void Render() override
    {
        PixWorld* image = mOwner != nullptr ? mOwner->GetParentImage() : nullptr;
        if (image != nullptr && image->HasPixels()) {
            Rect bounds;
            image->GetBounds(&bounds);
            image->FillRect(bounds, fillColour);
        }
    }
};

class ThrowingFilter : public BaseFilter {
public:
    static constexpr uint8_t kNumber = 202;
    // While set, writing the filter out throws too (a serialisation that fails half way).
    static inline bool throwOnWrite = false;
    ThrowingFilter(Host* host, Stream* stream, BaseTrack* owner) : BaseFilter(host, stream, owner) {}
    void Render() override { throw LException('test'); }
    void WriteStream(Stream& stream) override
    {
        BaseFilter::WriteStream(stream);
        if (throwOnWrite)
            throw LException('test');
    }
};

// Installs the two test filters while it lives.
class BlobTestCatalogue {
public:
    BlobTestCatalogue() : mPrevious(FilterCatalogue::Install(&Catalogue())) {}
    ~BlobTestCatalogue() { FilterCatalogue::Install(mPrevious); }
    BlobTestCatalogue(const BlobTestCatalogue&) = delete;
    BlobTestCatalogue& operator=(const BlobTestCatalogue&) = delete;

private:
    static BaseFilter* MakeFill(Host* h, Stream* s, BaseTrack* o) { return new FillFilter(h, s, o); }
    static BaseFilter* MakeThrowing(Host* h, Stream* s, BaseTrack* o) { return new ThrowingFilter(h, s, o); }
    static const FilterCatalogue& Catalogue()
    {
        static const FilterCatalogueEntry entries[] = {{FillFilter::kNumber, MakeFill},
                                                       {ThrowingFilter::kNumber, MakeThrowing}};
        static const FilterCatalogue catalogue(entries, 2);
        return catalogue;
    }

    const FilterCatalogue* mPrevious;
};
