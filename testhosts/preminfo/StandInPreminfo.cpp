// One source for every variant of the stand-in helper library: each variant's .def file picks
// the exports it offers (plain handle services, or also the generic, Montage or DVision services).
#include "testhosts/preminfo/StandInPreminfo.h"

#include "sdk/premiere/PremiereHostOrdinals.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A host handle: *handle is the first field, so the handle leads back to its block.
struct HandleBlock {
    char* data;
    // The size the caller asked for; it may be 0 although one byte is then allocated.
    int32_t size;
    uint32_t magic;
    // Nesting depth of KeyLockHandle calls; resizing does not consult it.
    int32_t locks;
};
const uint32_t kLiveMagic = 0x68646C21;  // "hdl!"

// Defaults that hold until StandIn_Configure replaces the whole struct; the SetTLC services later
// overwrite its time cursor.
StandInServices gServices = {720, 486, 29.97f, 0, nullptr, 0, "00:00:00:00"};
// Created by the first Log call and kept from then on; null means nothing has been logged yet.
std::string* gLog = nullptr;
// Raised by NewHandle and lowered by DisposHandle, so handles made through KeyNewHandle count too.
int32_t gLiveHandles = 0;
int32_t gLastFrameWidth = 0;
int32_t gLastFrameHeight = 0;

// Host images of the keying services, by reference 1..kMaxImages.
struct HostImage {
    PrFrameBufferRecord record;
    // A frame buffer handle is a pointer to a record pointer, so KeyImagePixels needs this field
    // to have an address it can hand out.
    PrFrameBufferRecord* recordPointer;
    bool live;
};
const int kMaxImages = 16;
// Slot 0 stays unused, which keeps a zero reference invalid.
HostImage gImages[kMaxImages + 1];
// In pixels, where the pointer limit below is in bytes; 0 means no limit for either.
int32_t gImageLimit = 0;
int32_t gPointerLimit = 0;
StandInKeyingState gKeying = {};

HostImage* ImageOf(int16_t reference)
{
    // The range test must come before the array access, since the reference comes straight from
    // the caller.
    return reference >= 1 && reference <= kMaxImages && gImages[reference].live ? &gImages[reference] : nullptr;
}

int32_t TakeFrame(PrFrameBufferHandle frame)
{
    if (frame == nullptr || *frame == nullptr)
        return -1;
    gLastFrameWidth = (*frame)->right - (*frame)->left;
    gLastFrameHeight = (*frame)->bottom - (*frame)->top;
    // A frame whose top is larger than its bottom still reports a positive height: top 486 and
    // bottom 0 give -486, stored as 486.
    if (gLastFrameHeight < 0)
        gLastFrameHeight = -gLastFrameHeight;
    return 0;
}

void Log(const char* name)
{
    // The callers are C entry points, so an exception from the string must not get past here.
    try {
        if (gLog == nullptr)
            gLog = new std::string;
        gLog->append(name);
        // Every name is followed by a space, the last one included, so entries can be split on
        // spaces.
        gLog->push_back(' ');
    } catch (...) {
        // A log that cannot grow loses the entry; the call itself goes on.
    }
}

HandleBlock* BlockOf(PrHandle handle)
{
    if (handle == nullptr)
        return nullptr;
    HandleBlock* block = reinterpret_cast<HandleBlock*>(handle);
    // A block without the live mark is treated like a null handle, so callers need only one test.
    return block->magic == kLiveMagic ? block : nullptr;
}

}  // namespace

extern "C" {

PrHandle PR_CALL NewHandle(int32_t size)
{
    Log("NewHandle");
    if (size < 0)
        return nullptr;
    // Zeroed memory starts the lock count at 0.
    HandleBlock* block = static_cast<HandleBlock*>(std::calloc(1, sizeof(HandleBlock)));
    if (block == nullptr)
        return nullptr;
    // At least one byte is requested, because calloc may return null for size 0 and that would
    // look like a failure here.
    block->data = static_cast<char*>(std::calloc(1, size > 0 ? size_t(size) : 1));
    if (block->data == nullptr) {
        std::free(block);
        return nullptr;
    }
    block->size = size;
    block->magic = kLiveMagic;
    ++gLiveHandles;
    // The caller gets the address of the data field, which BlockOf casts back to the block.
    return &block->data;
}

void PR_CALL DisposHandle(PrHandle handle)
{
    Log("DisposHandle");
    HandleBlock* block = BlockOf(handle);
    if (block == nullptr)
        return;
    block->magic = 0;
    std::free(block->data);
    std::free(block);
    --gLiveHandles;
}

int32_t PR_CALL GetHandleSize(PrHandle handle)
{
    Log("GetHandleSize");
    HandleBlock* block = BlockOf(handle);
    // An unknown handle and an empty one both give 0.
    return block != nullptr ? block->size : 0;
}

int32_t PR_CALL SetHandleSize(PrHandle handle, int32_t size)
{
    Log("SetHandleSize");
    HandleBlock* block = BlockOf(handle);
    if (block == nullptr || size < 0)
        return -1;
    // The data may move but the handle does not, so a caller must read *handle again after a
    // resize. On failure the block keeps its old data and size, as neither field has been changed
    // yet.
    char* data = static_cast<char*>(std::realloc(block->data, size > 0 ? size_t(size) : 1));
    if (data == nullptr)
        return -108;
    // realloc leaves added bytes undefined, while NewHandle hands out zeroed ones; growing from 10
    // to 16 clears bytes 10 to 15.
    if (size > block->size)
        std::memset(data + block->size, 0, size_t(size - block->size));
    block->data = data;
    block->size = size;
    return 0;
}

HWND PR_CALL GetMainWnd()
{
    Log("GetMainWnd");
    return gServices.mainWindow;
}

int32_t PR_CALL Preminfo_IsDVision()
{
    Log("Preminfo_IsDVision");
    // The answer is constant, so variants can differ only in whether their .def file exports this
    // function.
    return 1;
}

int32_t PR_CALL Preminfo_IsMontage()
{
    Log("Preminfo_IsMontage");
    return 1;
}

void PR_CALL StandIn_Configure(const StandInServices* services)
{
    // Null leaves the current settings in place.
    if (services != nullptr)
        gServices = *services;
}

int32_t PR_CALL StandIn_ReadLog(char* out, int32_t size)
{
    // The StandIn_ functions do not log themselves, so reading the log does not change it.
    const int32_t length = gLog != nullptr ? int32_t(gLog->size()) : 0;
    if (out != nullptr && size > 0) {
        // One byte is kept for the terminator: with 10 characters logged and size 5, four are
        // copied and out[4] ends the text.
        const int32_t n = length < size - 1 ? length : size - 1;
        if (n > 0)
            std::memcpy(out, gLog->data(), size_t(n));
        out[n] = '\0';
    }
    // The full length is returned even when the text was cut, so a call with a null buffer tells
    // how much room is needed, less the terminator.
    return length;
}

int32_t PR_CALL StandIn_LiveHandles()
{
    return gLiveHandles;
}

void PR_CALL StandIn_LastFrameSize(int32_t* width, int32_t* height)
{
    if (width != nullptr)
        *width = gLastFrameWidth;
    if (height != nullptr)
        *height = gLastFrameHeight;
}

// Keying services, exported by ordinal.

PrHandle PR_CALL KeyNewHandle(int32_t size)
{
    Log("KeyNewHandle");
    // Goes through NewHandle, so one call leaves two log entries and the handle works with the
    // plain handle services.
    return NewHandle(size);
}

void PR_CALL KeyLockHandle(PrHandle handle)
{
    Log("KeyLockHandle");
    if (HandleBlock* block = BlockOf(handle)) {
        // Only the step from 0 to 1 counts, so lockedHandles is the number of locked handles and
        // not of lock calls.
        if (block->locks++ == 0)
            ++gKeying.lockedHandles;
    }
}

void PR_CALL KeyUnlockHandle(PrHandle handle)
{
    Log("KeyUnlockHandle");
    HandleBlock* block = BlockOf(handle);
    // Surplus unlocks are ignored, which keeps the count from going negative. After two locks, the
    // first unlock changes only the depth and the second lowers lockedHandles.
    if (block != nullptr && block->locks > 0 && --block->locks == 0)
        --gKeying.lockedHandles;
}

HWND PR_CALL KeyMainWindow()
{
    Log("KeyMainWindow");
    return gServices.mainWindow;
}

void* PR_CALL KeyNewPointer(int32_t size)
{
    Log("KeyNewPointer");
    // A request equal to the limit still passes.
    if (size < 0 || (gPointerLimit > 0 && size > gPointerLimit))
        return nullptr;
    void* block = std::calloc(1, size > 0 ? size_t(size) : 1);
    if (block != nullptr)
        ++gKeying.livePointers;
    return block;
}

void PR_CALL KeyDisposePointer(void* block)
{
    Log("KeyDisposePointer");
    if (block == nullptr)
        return;
    // Plain pointers carry no mark to check, so the block must have come from KeyNewPointer and
    // not been disposed before.
    std::free(block);
    --gKeying.livePointers;
}

int32_t PR_CALL KeyNewImage(int16_t* reference, PrRect* bounds)
{
    Log("KeyNewImage");
    if (reference == nullptr || bounds == nullptr)
        return -50;
    const int32_t width = bounds->right - bounds->left;
    const int32_t height = bounds->bottom - bounds->top;
    // The side tests run before the multiplication: at most 8192 * 8192 = 67108864 pixels, which
    // fits in 32 bits, as does that number times 4 for the bytes.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192 ||
        (gImageLimit > 0 && width * height > gImageLimit)) {
        ++gKeying.refusedImages;
        return -108;
    }
    // The lowest free slot is taken, so the reference of a disposed image can come back for a new
    // one.
    for (int16_t r = 1; r <= kMaxImages; ++r) {
        HostImage& image = gImages[r];
        if (image.live)
            continue;
        void* pixels = std::calloc(size_t(width) * size_t(height), 4);
        if (pixels == nullptr) {
            ++gKeying.refusedImages;
            return -108;
        }
        // Clearing the record leaves left and top at 0: only the size of bounds is kept, not its
        // position.
        std::memset(&image.record, 0, sizeof image.record);
        image.record.right = width;
        image.record.bottom = height;
        image.record.rowBytes = width * 4;
        image.record.bitsPerPixel = 32;
        image.record.baseAddr = pixels;
        image.recordPointer = &image.record;
        image.live = true;
        ++gKeying.liveImages;
        *reference = r;
        return 0;
    }
    // All slots are live; this counts as a refusal, just like an oversized request or failed
    // allocation.
    ++gKeying.refusedImages;
    return -108;
}

PrFrameBufferHandle PR_CALL KeyImagePixels(int16_t reference)
{
    Log("KeyImagePixels");
    HostImage* image = ImageOf(reference);
    // The handle points into the static slot, so it stays the same for as long as the image lives.
    return image != nullptr ? &image->recordPointer : nullptr;
}

void PR_CALL KeyDisposeImage(int16_t reference)
{
    Log("KeyDisposeImage");
    HostImage* image = ImageOf(reference);
    if (image == nullptr)
        return;
    std::free(image->record.baseAddr);
    // The slot outlives its pixels, so a handle kept from KeyImagePixels then finds a null address
    // and not freed memory.
    image->record.baseAddr = nullptr;
    image->live = false;
    --gKeying.liveImages;
}

void PR_CALL StandIn_SetImageLimit(int32_t maxPixels)
{
    // Applies to later KeyNewImage calls only; images already made stay, and 0 or less lifts the
    // limit.
    gImageLimit = maxPixels;
}

void PR_CALL StandIn_SetPointerLimit(int32_t maxBytes)
{
    gPointerLimit = maxBytes;
}

void PR_CALL StandIn_KeyingState(StandInKeyingState* state)
{
    if (state != nullptr)
        *state = gKeying;
}

}  // extern "C"

// The extended services under one prefix; the log names the prefix, so a caller can tell which
// host's services the engine took.
#define STANDIN_SERVICES(P)                                                                          \
    extern "C" int32_t PR_CALL P##TakeEx(PrFrameBufferHandle frame, PrPrivateData)                   \
    {                                                                                                \
        Log(#P "TakeEx");                                                                            \
        return TakeFrame(frame);                                                                     \
    }                                                                                                \
    extern "C" int32_t PR_CALL P##GetTimeCode(char* text, PrPrivateData)                             \
    {                                                                                                \
        Log(#P "GetTimeCode");                                                                       \
        if (text == nullptr)                                                                         \
            return 0;                                                                                \
        std::strncpy(text, gServices.timeCode, 255);                                                 \
        text[255] = '\0';                                                                            \
        return 1;                                                                                    \
    }                                                                                                \
    extern "C" int32_t PR_CALL P##SetTLC(int32_t frame, PrPrivateData)                               \
    {                                                                                                \
        Log(#P "SetTLC");                                                                            \
        gServices.timeCursor = frame;                                                                \
        return 0;                                                                                    \
    }                                                                                                \
    extern "C" int32_t PR_CALL P##SetTLCEx(int32_t frame, int32_t, PrPrivateData)                    \
    {                                                                                                \
        Log(#P "SetTLCEx");                                                                          \
        gServices.timeCursor = frame;                                                                \
        return 0;                                                                                    \
    }                                                                                                \
    extern "C" int32_t PR_CALL P##GetTLC(int32_t* frame, PrPrivateData)                              \
    {                                                                                                \
        Log(#P "GetTLC");                                                                            \
        if (frame == nullptr)                                                                        \
            return -1;                                                                               \
        *frame = gServices.timeCursor;                                                               \
        return 0;                                                                                    \
    }                                                                                                \
    extern "C" int32_t PR_CALL P##GetVideoSpecs(int32_t* width, int32_t* height, float* rate, PrPrivateData) \
    {                                                                                                \
        Log(#P "GetVideoSpecs");                                                                     \
        if (width != nullptr)                                                                        \
            *width = gServices.videoWidth;                                                           \
        if (height != nullptr)                                                                       \
            *height = gServices.videoHeight;                                                         \
        if (rate != nullptr)                                                                         \
            *rate = gServices.videoRate;                                                             \
        return gServices.videoSpecsResult;                                                           \
    }

// The three sets differ only in their names and log entries. They share gServices and the last
// frame size, so a cursor set through FX_SetTLC is read back by DV_GetTLC. The text buffer given
// to GetTimeCode must hold 256 bytes, because strncpy pads with zeros up to 255 and the terminator
// goes into the last one. GetVideoSpecs fills whichever outputs are not null, whatever result it
// is configured to return.
STANDIN_SERVICES(FX_)
STANDIN_SERVICES(MT_)
STANDIN_SERVICES(DV_)
