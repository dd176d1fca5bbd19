// What a channel shows: frames of a host input, one colour, a still picture, a movie or a vector
// file. Media belong to the effect's context, which keeps them in one linked list and deletes them;
// equal media are shared between channels, and a use count decides when the pixels may go.
#pragma once
#include "engine/PixMapOwner.h"
#include "port/MacTypes.h"
#include <cstdint>

class EffectContext;
class Stream;

class BaseMedia : public PixMapOwner {
public:
    // Type bytes, as saved in the media record.
    enum : uint8_t {
        kMovieFile = 0,
        kStillPicture = 1,
        kSolidColor = 2,
        kHostInput = 3,
        kVectorFile = 199,
    };
    // Alpha modes, applied after every load.
    enum : uint8_t {
        kNoAlpha = 0,      // every alpha byte 255
        kUseAlpha = 1,     // alpha as loaded
        kInvertAlpha = 2,  // every alpha a becomes 255 - a
    };

    // Link null, use count 0, changed set. `owner` is the context or any object of the effect.
    BaseMedia(const ContextDependent& owner, uint8_t typeByte, uint8_t alphaMode);
    // Type byte and alpha mode of other; not registered, use count 0, changed set.
    BaseMedia(const ContextDependent& owner, const BaseMedia& other);
    ~BaseMedia() override;

    // The image after BaseMedia::Update (false).
    PixWorld* GetPixWorld() override;

    // A new media of the same class and settings, not registered, use count 0.
    virtual BaseMedia* Clone() = 0;
    virtual bool IsMissing();
    virtual bool IsStill();
    virtual uint8_t GetTypeByte();
    // The type byte; host media answer 3 + input.
    virtual uint8_t GetMediaType();
    // The media record without its leading type byte (ReadMedia has read it); errors stay in the
    // stream's error word.
    virtual Stream& Read(Stream& stream);
    // The media record with its type byte.
    virtual Stream& Write(Stream& stream);
    virtual int16_t GetWidth();
    virtual int16_t GetHeight();
    // Other is not null and has the same type byte and alpha mode; subclasses add their fields.
    virtual bool IsSameSource(BaseMedia* other);
    virtual bool NeedsUpdate();
    virtual void Update(bool detectAlpha) = 0;
    virtual void GetName(StringPtr out) = 0;

    // The next media of the context's list.
    BaseMedia* GetNextMedia() const { return mNext; }
    void SetNextMedia(BaseMedia* next) { mNext = next; }
    // In the context's media list (the last one there links nowhere).
    bool IsRegistered() const;

    // A null media is accepted and ignored. The last RemoveUse frees the pixels; the object stays
    // registered until the context deletes its media list.
    static void AddUse(BaseMedia* media);
    static void RemoveUse(BaseMedia* media);
    static int32_t GetUseCount(const BaseMedia* media);
    void AddUse() { AddUse(this); }
    void RemoveUse() { RemoveUse(this); }
    int32_t GetUseCount() const { return mUseCount; }

    uint8_t GetAlphaMode() const { return mAlphaMode; }
    // Stores the mode and sets changed, only when it differs.
    void SetAlphaMode(uint8_t mode);
    bool IsChanged() const { return mChanged != 0; }
    void SetChanged() { mChanged = 1; }
    // Gives the pixels back to be kept (a later SetImageBounds that writes every pixel can have
    // the same block back, as it was left) and sets changed.
    void PurgePixels();
    // The image's bounds (updating first when it has no pixels), else the bounds of the host frame.
    void GetBounds(Rect* out);
    // New image bounds; shows the out-of-memory alert and answers false when they cannot be had.
    // A media that writes every pixel of its new image says so, and may get a kept block whose
    // old pixels it overwrites; *untouched (when asked) tells whether that is the block the image
    // was purged from, its pixels as the image left them.
    bool SetImageBounds(const Rect& bounds, bool writesEveryPixel = false, bool* untouched = nullptr);
    void ApplyAlphaMode();
    // Mode 1 when the image's alpha varies, else 0; answers the new mode's truth. Changed stays.
    bool DetectAlphaMode();

protected:
    BaseMedia* mNext = nullptr;
    int32_t mUseCount = 0;
    uint8_t mTypeByte;
    uint8_t mChanged = 1;
    uint8_t mAlphaMode;
    uint32_t mPurgedClaim = 0;  // the kept block's claim, from the last purge
};
