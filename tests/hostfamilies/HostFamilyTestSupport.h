// Shared by the host-family tests: the stand-in editor, settings blobs, packed DIBs and the
// engine's settings block as a MediaStudio host keeps it.
#pragma once
#include "engine/EffectTrackList.h"
#include "base/EditorHost.h"
#include "base/EditorSeam.h"
#include "engine/EffectContext.h"
#include "hosts/EngineServices.h"
#include "tests/hosts/BlobTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Stands in for the editing application: runs a look at the host, then quits as told.
class EditorDouble : public EffectEditor {
public:
    enum Quit { kSave, kAsk, kDiscard };

    EditorDouble() { SetEffectEditor(this); }
    ~EditorDouble() override
    {
        SetEffectEditor(nullptr);
        EditorDocumentChanged = 0;
    }

    int16_t Run(EffectContext& effect, EditorHost& host) override
    {
        ++runs;
        if (look)
            look(effect, host);
        EditorDocumentChanged = changed ? 1 : 0;
        switch (quit) {
        case kSave:
            closeAnswer = host.CloseEditorSaving(effect, nullptr);
            break;
        case kAsk:
            closeAnswer = host.CloseEditorAsking(effect, nullptr);
            break;
        case kDiscard:
            closeAnswer = host.CloseEditorDiscarding(effect, nullptr);
            break;
        }
        return host.GetResultWord();
    }

    std::function<void(EffectContext&, EditorHost&)> look;
    Quit quit = kSave;
    bool changed = true;
    int runs = 0;
    bool closeAnswer = false;
};

// The settings of an effect whose one filter track runs the given test filter (none: no tracks).
inline Bytes TestFilterBlob(int filterNumber)
{
    TestHost maker;
    maker.callKind = TestHost::kSetupCall;
    EffectContext effect(maker, false);
    if (filterNumber > 0) {
        EXPECT_NE(effect.GetTrackList()->CreateTrack(RenderTreeNode::kFilterScrap, int8_t(filterNumber), 1), nullptr);
    }
    return BlobOf(effect);
}

// A settings blob of a version the engine refuses: a render answers error 5.
inline Bytes RefusedBlob()
{
    return {0x00, 0x0F, 0, 0, 0, 0, 0};
}

inline void PutBigEndian32(uint8_t* p, int32_t v)
{
    p[0] = uint8_t(uint32_t(v) >> 24);
    p[1] = uint8_t(uint32_t(v) >> 16);
    p[2] = uint8_t(uint32_t(v) >> 8);
    p[3] = uint8_t(v);
}

inline int32_t GetBigEndian32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

// A MediaStudio settings buffer of the given capacity holding a block {capacity, version,
// frames, n, bytes}.
inline std::vector<uint8_t> SettingsBuffer(int32_t capacity, const Bytes& settings, int32_t frames = 30,
                                           int32_t version = 1)
{
    std::vector<uint8_t> buffer(size_t(capacity > 16 ? capacity : 16), 0xEE);
    PutBigEndian32(&buffer[0], capacity);
    PutBigEndian32(&buffer[4], version);
    PutBigEndian32(&buffer[8], frames);
    PutBigEndian32(&buffer[12], int32_t(settings.size()));
    if (16 + settings.size() <= buffer.size())
        std::copy(settings.begin(), settings.end(), buffer.begin() + 16);
    return buffer;
}

// A packed DIB: header, palette of `colours` entries, rows bottom-up padded to 4 bytes. Pixel
// (x, y) of the picture (y from the top) is pixel(x, y) as 0x00RRGGBB.
class PackedDib {
public:
    PackedDib(int width, int height, int bitCount, std::function<uint32_t(int, int)> pixel = nullptr, int colours = 0)
        : width(width), height(height)
    {
        const int rowBytes = bitCount == 24 ? ((width * 3 + 3) / 4) * 4 : ((width * bitCount + 31) / 32) * 4;
        bytes.assign(sizeof(BITMAPINFOHEADER) + size_t(colours) * 4 + size_t(rowBytes) * size_t(height), 0);
        BITMAPINFOHEADER* h = Header();
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = width;
        h->biHeight = height;
        h->biPlanes = 1;
        h->biBitCount = WORD(bitCount);
        h->biClrUsed = DWORD(colours);
        bitsOffset = sizeof(BITMAPINFOHEADER) + size_t(colours) * 4;
        if (bitCount == 24 && pixel) {
            for (int y = 0; y < height; ++y) {
                uint8_t* row = Bits() + size_t(height - 1 - y) * size_t(rowBytes);
                for (int x = 0; x < width; ++x) {
                    const uint32_t p = pixel(x, y);
                    row[x * 3] = uint8_t(p);
                    row[x * 3 + 1] = uint8_t(p >> 8);
                    row[x * 3 + 2] = uint8_t(p >> 16);
                }
            }
        }
    }
    BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(bytes.data()); }
    uint8_t* Bits() { return bytes.data() + bitsOffset; }
    // Pixel (x, y from the top) of a 24-bit DIB as 0x00RRGGBB.
    uint32_t At(int x, int y)
    {
        const int rowBytes = ((width * 3 + 3) / 4) * 4;
        const uint8_t* p = Bits() + size_t(height - 1 - y) * size_t(rowBytes) + size_t(x) * 3;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    bool AllPixels(uint32_t rgb)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != rgb)
                    return false;
        return true;
    }

    int width;
    int height;
    size_t bitsOffset = 0;
    std::vector<uint8_t> bytes;
};

inline std::string WindowsPath(const char* path)
{
    std::string p(path);
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
}
