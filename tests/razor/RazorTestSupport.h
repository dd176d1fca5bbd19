// What the Razor tests share: an editor that saves or discards, settings blobs (one whose filter
// records the frames it renders, one of a version the engine refuses), the field-rendering values
// of ZelkoFX.ini and a frame buffer that remembers which rows were written.
#pragma once
#include "engine/EffectTrackList.h"
#include "engine/RenderTreeNode.h"
#include "base/Stream.h"
#include "base/StreamOutHandle.h"
#include "base/EditorSeam.h"
#include "engine/EffectContext.h"
#include "engine/BaseFilter.h"
#include "engine/FilterCatalogue.h"
#include "sdk/razor/RazorRecords.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// Writes the effect as a host would store it.
inline Bytes BlobOf(EffectContext& effect)
{
    Handle h = nullptr;
    {
        StreamOutHandle<BigEndian> out(h, 512);
        EffectContext::Write(out, effect);
        EXPECT_EQ(out.GetError(), noErr);
    }
    const uint8_t* p = static_cast<const uint8_t*>(h->data);
    Bytes bytes(p, p + GetMemHandleSize(h));
    DisposeMemHandle(h);
    return bytes;
}

// Logs the frame and field of every render it takes part in, process-wide.
class PassLogFilter : public BaseFilter {
public:
    static constexpr uint8_t kNumber = 7;
    struct Pass {
        int32_t frame;
        int32_t frameCount;
        uint8_t field;
    };
    PassLogFilter(Host* host, Stream* stream, BaseTrack* owner) : BaseFilter(host, stream, owner) {}
    void Render() override
    {
        Host* host = GetHost();
        passes.push_back({host->GetCurrentFrame(), host->GetFrameCount(), host->GetFieldToRender()});
    }
    void GetName(Str255 out) override
    {
        out[0] = 3;
        std::memcpy(out + 1, "Log", 3);
    }
    static std::vector<Pass> passes;
    // While set, making the filter throws as memory running out would (cleared by PassLogCatalogue).
    static bool throwOnCreate;
};

// Installs the catalogue holding PassLogFilter and clears its log.
class PassLogCatalogue {
public:
    PassLogCatalogue();
    ~PassLogCatalogue();
    PassLogCatalogue(const PassLogCatalogue&) = delete;
    PassLogCatalogue& operator=(const PassLogCatalogue&) = delete;

private:
    const FilterCatalogue* mPrevious;
};

// One filter track running PassLogFilter (a PassLogCatalogue must live).
inline Bytes RecordingBlob()
{
    TestHost maker;
    maker.callKind = TestHost::kSetupCall;
    EffectContext effect(maker, false);
    EXPECT_NE(effect.GetTrackList()->CreateTrack(RenderTreeNode::kFilterScrap, int8_t(PassLogFilter::kNumber), 1),
              nullptr);
    return BlobOf(effect);
}

// A blob whose version the engine refuses: a render clears its frame and fails with error 5.
inline Bytes RefusedBlob()
{
    TestHost maker;
    EffectContext effect(maker, true);
    Bytes blob = BlobOf(effect);
    blob[0] = 0;
    blob[1] = 15;
    return blob;
}

// Pixel (x, y), y from the top, of an 80 x 60 thumbnail's 24-bit bits, as 0xRRGGBB.
inline uint32_t ThumbnailPixel(const void* bits, int x, int y)
{
    const uint8_t* p = static_cast<const uint8_t*>(bits) + (59 - y) * 240 + 3 * x;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Pixels of the two thumbnails, from their pictures: the transition's (108) two cards, the
// filter's (109) ringed card, both over the dark background.
struct ThumbnailProbe {
    int x, y;
    uint32_t rgb;
};
constexpr ThumbnailProbe kTransitionThumbnail[] = {{0, 0, 0x101830}, {20, 20, 0xE07A2A}, {50, 30, 0x2AA6A0}};
constexpr ThumbnailProbe kFilterThumbnail[] = {{0, 0, 0x101830}, {40, 30, 0x4CAF50}, {40, 25, 0x7BD17E}};

// (frame, field) of every logged pass, in order.
inline std::vector<std::pair<int32_t, int>> LoggedPasses()
{
    std::vector<std::pair<int32_t, int>> out;
    for (const PassLogFilter::Pass& pass : PassLogFilter::passes)
        out.push_back({pass.frame, pass.field});
    return out;
}

// The section the field-rendering values live in, removed again when the object goes.
class FieldRenderingIni {
public:
    FieldRenderingIni() { Clear(); }
    ~FieldRenderingIni() { Clear(); }
    void Set(const char* value, const char* text) { WritePrivateProfileStringA("FieldRendering", value, text, "ZelkoFX.ini"); }
    static void Clear() { WritePrivateProfileStringA("FieldRendering", nullptr, nullptr, "ZelkoFX.ini"); }
};

// Stands in for the editing application: saves (after marking the effect changed), discards, or
// runs something inside the editor's time first.
class EditorDouble : public EffectEditor {
public:
    EditorDouble() { SetEffectEditor(this); }
    ~EditorDouble() override
    {
        SetEffectEditor(nullptr);
        EditorDocumentChanged = 0;
    }
    int16_t Run(EffectContext& effect, EditorHost& host) override
    {
        ++runs;
        parent = host.GetParentWindow();
        if (during)
            during();
        if (save) {
            EditorDocumentChanged = 1;
            host.CloseEditorSaving(effect, nullptr);
        } else {
            host.CloseEditorDiscarding(effect, nullptr);
        }
        return host.GetResultWord();
    }

    bool save = true;
    int runs = 0;
    HWND parent = nullptr;
    std::function<void()> during;
};

// A bottom-up 32-bit frame buffer filled with a marker, as hosts hand them over.
class FrameBuffer {
public:
    static constexpr uint32_t kMarker = 0x12345678u;
    FrameBuffer(int width, int height, uint32_t fill = kMarker)
        : width(width), height(height), pixels(size_t(width * height), fill)
    {
    }
    void* Data() { return pixels.data(); }
    // Picture row y (0 at the top) sits at memory row height - 1 - y.
    bool RowIs(int y, uint32_t value) const
    {
        for (int x = 0; x < width; ++x)
            if (pixels[size_t((height - 1 - y) * width + x)] != value)
                return false;
        return true;
    }
    bool RowKept(int y) const { return RowIs(y, kMarker); }
    bool AllAre(uint32_t value) const
    {
        for (uint32_t p : pixels)
            if (p != value)
                return false;
        return true;
    }

    int width;
    int height;
    std::vector<uint32_t> pixels;
};

// An effect record over three small frames, as the host fills it in.
class RazorRecord {
public:
    RazorRecord(int width = 8, int height = 6, int32_t rateNumerator = 30000, int32_t rateDenominator = 1001)
        : source0(width, height, 0xFF0000FFu), source1(width, height, 0xFF00FF00u), output(width, height)
    {
        std::memset(&record, 0, sizeof record);
        std::memset(&header, 0, sizeof header);
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 32;
        record.sourceCount = 2;
        record.source0 = source0.Data();
        record.source1 = source1.Data();
        record.output = output.Data();
        record.videoWidth = width;
        record.videoHeight = height;
        record.currentFrame = 5;
        record.frameCount = 30;
        record.rateNumerator = rateNumerator;
        record.rateDenominator = rateDenominator;
        record.quality = 1000;
        record.frameHeader = &header;
    }
    ~RazorRecord()
    {
        if (record.settings != nullptr)
            GlobalFree(record.settings);
    }
    RazorRecord(const RazorRecord&) = delete;
    RazorRecord& operator=(const RazorRecord&) = delete;

    void SetSettings(const Bytes& blob)
    {
        record.settings = GlobalAlloc(GMEM_MOVEABLE, blob.size());
        std::memcpy(GlobalLock(record.settings), blob.data(), blob.size());
        GlobalUnlock(record.settings);
    }
    Bytes Settings() const
    {
        if (record.settings == nullptr)
            return Bytes();
        const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(record.settings));
        Bytes bytes(p, p + GlobalSize(record.settings));
        GlobalUnlock(record.settings);
        return bytes;
    }

    razor::EffectRecord record;
    BITMAPINFOHEADER header;
    FrameBuffer source0;
    FrameBuffer source1;
    FrameBuffer output;
};
