// A still picture read from a file through the engine's image readers, adapted to the host's frame:
// to field rendering and, when asked, to the host's pixel aspect.
#pragma once
#include "engine/BaseMedia.h"
#include "media/FileSpec.h"

// Widens or narrows an image row by row to the destination's width (the filters' aspect resample).
// False when it cannot be set up; otherwise it has run.
typedef bool (*AspectResampler)(Host* host, PixWorld* source, PixWorld* destination);

class FileBasedMedia : public BaseMedia {
public:
    // Aspect modes ("Conform" menu).
    enum : int32_t {
        kNeverConform = 0,
        kConformToPixelAspect = 1,
    };

    // No file. Alpha mode 0, load failed 0, the size of the host's frame, aspect mode 0.
    FileBasedMedia(const ContextDependent& owner, uint8_t typeByte);
    FileBasedMedia(const ContextDependent& owner, const FileSpec& file, uint8_t typeByte);
    FileBasedMedia(const ContextDependent& owner, const FileBasedMedia& other);
    FileBasedMedia(EffectContext* context, const FileSpec& file, uint8_t typeByte);
    ~FileBasedMedia() override;

    BaseMedia* Clone() override;
    bool IsMissing() override;
    Stream& Read(Stream& stream) override;
    Stream& Write(Stream& stream) override;
    int16_t GetWidth() override;
    int16_t GetHeight() override;
    bool IsSameSource(BaseMedia* other) override;
    void Update(bool detectAlpha) override;
    void GetName(Str255 out) override;  // the file's name

    // Reads the file into the image; false after a failure (told to the user once).
    virtual bool LoadFile(PixWorld& into);

    // A different file clears load failed and sets changed.
    void SetFile(const FileSpec& file);
    const FileSpec& GetFile() const { return mFile; }
    int32_t GetAspectMode() const { return mAspectMode; }
    void SetAspectMode(int32_t mode);
    bool HasLoadFailed() const { return mLoadFailed != 0; }

    // The aspect resample lives in the filter library, which the engine's start-up code (or a test)
    // installs here; until then a field load that must conform its aspect shows the memory alert.
    static void SetAspectResampler(AspectResampler resampler) { sAspectResampler = resampler; }
    static AspectResampler GetAspectResampler() { return sAspectResampler; }

protected:
    // Whether the loaded picture must be resampled to the host's frame.
    bool NeedsResample();
    void LoadScaled();
    void LoadField();
    // Alert for a failed read of this file, once; -108 shows the memory alert and may be retried.
    void ReportLoadError(OSErr error, int16_t alertItem);

    uint8_t mLoadFailed = 0;
    int16_t mWidth = 0;
    int16_t mHeight = 0;
    FileSpec mFile;
    int32_t mAspectMode = kNeverConform;

private:
    static inline AspectResampler sAspectResampler = nullptr;
};
