// The MediaStudio host: one call of the transition (vxDLL...) or filter (vf...) exports. Frames come
// as DIBs converted into owned images; the settings live in a host-owned buffer as a big-endian
// block {capacity, version 1, frame count, length n, n bytes}.
#pragma once
#include "base/EditorHost.h"
#include "imaging/PixWorld.h"

#include <windows.h>

class ULeadCallBack;

// The settings block in the host's buffer, and the engine's handle read from it.
struct ULeadSettingsHolder {
    static const int32_t kDefaultFrameCount = 300;

    // The capacity is the buffer's capacity word when positive; for an emptied block (word 0), the
    // capacity the word held when the block was emptied (see EmptyBlock); else none is known.
    explicit ULeadSettingsHolder(void* hostBuffer);
    ~ULeadSettingsHolder();

    // Replaces the handle by the block's settings; answers the block's frame count (300 when the
    // block is empty, refused or malformed). A newer version shows alert 5.
    int32_t Read();
    // Writes the block; true only when it was stored. Without a buffer or a known capacity nothing
    // is written; a block that does not fit is emptied.
    bool Write(int32_t frameCount);

    // Empties a block (its capacity word becomes 0), remembering process-wide the capacity the
    // host gave that buffer and stamping the block with a token made for it, so that a later save
    // can still write within it. A buffer whose stamp has changed since is not taken for that one.
    static void EmptyBlock(void* hostBuffer);

    Handle settings = nullptr;
    uint8_t* buffer;
    int32_t capacity;       // the capacity to write within; 0 when none is known
};

class ULeadHost : public EditorHost {
public:
    static const int32_t kHostKind = 64;
    enum CallKind : uint8_t { kSetupCall = 0, kRenderCall = 1 };
    enum Quality : uint8_t { kQualityNotGiven = 0, kQualityDraft = 1, kQualityBest = 2 };

    // Takes the callback (never null). settingsBuffer may be null.
    ULeadHost(CallKind kind, bool singleSource, int32_t fieldWord, float position, uint8_t quality, HWND parent,
              ULeadCallBack* callback, BITMAPINFOHEADER* outputHeader, void* outputBits, void* settingsBuffer);
    ~ULeadHost() override;

    // Owned from here on; null allowed.
    void SetSource(int index, PixWorld* image);
    void SetOutput(PixWorld* image);
    PixWorld* GetSource(int index) const { return sources[index & 1]; }
    PixWorld* GetOutput() const { return output; }

    int32_t ReadSettingsBlock() { return holder.Read(); }
    // Set-up: the settings block; render: the output DIB. False when the host did not receive them
    // (a set-up that could not store its block has shown the out-of-memory alert).
    bool WriteBack();

    bool SetDuration(int32_t frames) override;
    void GetSourceFrame(int16_t source, PixWorld& out) override;
    int16_t GetSourceCount() override { return singleSource ? 1 : 2; }
    void GetOutputFrame(PixWorld& out) override;
    bool IsFieldRendering() override { return fieldWord != 0; }
    bool IsSecondField() override { return fieldWord == 1; }
    bool CanFetchFrames() override;
    bool HasQualitySetting() override { return quality != kQualityNotGiven; }
    bool IsDraftQuality() override { return quality == kQualityDraft; }
    void GetHostName(Str255 out) override;
    void FetchFrameAt(int32_t frame, int16_t source, PixWorld& out) override;

    Handle* GetSettingsHandleRef() override { return &holder.settings; }
    Handle GetSettingsHandle() override { return holder.settings; }
    bool IsSetupCall() override { return callKind == kSetupCall; }
    bool IsRenderCall() override { return callKind == kRenderCall; }
    bool IsIdleCall() override { return false; }
    bool IsTransition() override { return true; }
    HWND GetParentWindow() override { return parentWindow; }
    // The editor's own question; a filter host that wants new settings at once is then told.
    bool CloseEditorAsking(EffectContext& effect, HWND owner) override;

private:
    // Writes the settings block once a save failed no more: one alert per call.
    bool StoreSettingsBlock();

    int32_t fieldWord;  // 0 whole frames, 1 second field, other values first field
    float position;
    uint8_t callKind;
    bool singleSource;
    uint8_t quality;
    PixWorld* sources[2] = {nullptr, nullptr};
    PixWorld* output = nullptr;
    HWND parentWindow;
    ULeadCallBack* callback;
    BITMAPINFOHEADER* outputHeader;
    void* outputBits;
    ULeadSettingsHolder holder;
    bool settingsLost = false;  // a save of this call could not be stored
};
