#include "hosts/UleadHost.h"

#include "base/ErrorAlerts.h"
#include "base/StreamInPointer.h"
#include "base/StreamOutHandle.h"
#include "hosts/UleadCallBack.h"
#include "hosts/UleadDib.h"
#include "port/Resources.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

const int16_t kHostNameList = 423;
const int16_t kHostNameItem = 6;
const int16_t kIncompatibleSettingsAlert = 5;
const int32_t kBlockVersion = 1;

int32_t ReadBigEndian32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

// The block header after the capacity word: version, frame count, length.
const size_t kHeaderTail = 12;

void PutBigEndian32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// An emptied block (capacity word 0) carries in place of its header tail a stamp: a mark, a token
// made for this emptying, and the token's complement. The capacity is recalled only for a buffer
// at the same address that still carries that very stamp: a buffer the host makes anew, even at
// the same address, holds the host's own bytes there, not a token this process handed out.
const uint32_t kStampMark = 0x5A454D54u;  // "ZEMT"

uint32_t NextToken()
{
    static std::atomic<uint32_t> counter{0};
    static const uint32_t base =
        (uint32_t(GetCurrentProcessId()) << 16) ^ uint32_t(GetTickCount()) ^ 0x9E3779B9u;
    return (counter.fetch_add(1) + 1) * 2654435761u ^ base;
}

struct EmptiedBlock {
    const uint8_t* buffer;
    int32_t capacity;
    uint32_t token;
};

class EmptiedBlocks {
public:
    // Remembers the capacity of the block at buffer and stamps the block.
    void Note(uint8_t* buffer, int32_t capacity)
    {
        std::lock_guard<std::mutex> guard(lock);
        EmptiedBlock* slot = Find(buffer);
        if (slot == nullptr) {
            slot = &blocks[next];
            next = (next + 1) % kCount;
        }
        slot->buffer = buffer;
        slot->capacity = capacity;
        slot->token = NextToken();
        PutBigEndian32(buffer + 4, kStampMark);
        PutBigEndian32(buffer + 8, slot->token);
        PutBigEndian32(buffer + 12, ~slot->token);
    }
    int32_t Recall(const uint8_t* buffer)
    {
        std::lock_guard<std::mutex> guard(lock);
        const EmptiedBlock* slot = Find(buffer);
        if (slot == nullptr || uint32_t(ReadBigEndian32(buffer + 4)) != kStampMark ||
            uint32_t(ReadBigEndian32(buffer + 8)) != slot->token ||
            uint32_t(ReadBigEndian32(buffer + 12)) != ~slot->token)
            return 0;
        return slot->capacity;
    }

private:
    static const int kCount = 16;
    EmptiedBlock* Find(const uint8_t* buffer)
    {
        for (EmptiedBlock& b : blocks) {
            if (b.buffer == buffer)
                return &b;
        }
        return nullptr;
    }
    std::mutex lock;
    EmptiedBlock blocks[kCount] = {};
    int next = 0;
};

EmptiedBlocks& Emptied()
{
    static EmptiedBlocks* emptied = new EmptiedBlocks();  // never destroyed: no teardown order
    return *emptied;
}

}  // namespace

void ULeadSettingsHolder::EmptyBlock(void* hostBuffer)
{
    uint8_t* p = static_cast<uint8_t*>(hostBuffer);
    if (p == nullptr)
        return;
    const int32_t word = ReadBigEndian32(p);
    // A capacity too small for the header could never hold a block; 0 keeps what was noted before.
    if (word >= int32_t(4 + kHeaderTail))
        Emptied().Note(p, word);
    std::memset(p, 0, 4);
}

ULeadSettingsHolder::ULeadSettingsHolder(void* hostBuffer)
    : buffer(static_cast<uint8_t*>(hostBuffer)), capacity(0)
{
    if (buffer == nullptr)
        return;
    const int32_t word = ReadBigEndian32(buffer);
    if (word > 0)
        capacity = word;
    else if (word == 0)
        capacity = Emptied().Recall(buffer);
}

ULeadSettingsHolder::~ULeadSettingsHolder()
{
    if (settings != nullptr)
        DisposeMemHandle(settings);
}

int32_t ULeadSettingsHolder::Read()
{
    if (settings != nullptr)
        DisposeMemHandle(settings);
    settings = nullptr;
    if (buffer == nullptr || ReadBigEndian32(buffer) <= 0)
        return kDefaultFrameCount;
    StreamInPointer<BigEndian> in(buffer, ReadBigEndian32(buffer));
    int32_t blockCapacity = 0, version = 0, frames = 0, length = 0;
    in >> blockCapacity >> version;
    if (in.GetError() != noErr)
        return kDefaultFrameCount;
    if (version > kBlockVersion) {
        ShowErrorAlert(kIncompatibleSettingsAlert);
        return kDefaultFrameCount;
    }
    in >> frames;
    if (frames <= 0)
        frames = kDefaultFrameCount;
    in >> length;
    Handle bytes = nullptr;
    if (in.GetError() == noErr && length > 0 && in.CheckCount(length)) {
        bytes = NewMemHandle(length);
        if (bytes == nullptr || bytes->data == nullptr) {
            in.SetError(memFullErr);
        } else {
            HLock(bytes);
            in.ReadBytes(bytes->data, length);
        }
    }
    if (in.GetError() != noErr) {
        if (bytes != nullptr)
            DisposeMemHandle(bytes);
        return kDefaultFrameCount;
    }
    settings = bytes;
    return frames;
}

bool ULeadSettingsHolder::Write(int32_t frameCount)
{
    if (buffer == nullptr || capacity <= 0)
        return false;
    const int32_t n = settings != nullptr ? GetMemHandleSize(settings) : 0;
    OSErr error;
    {
        StreamOutPointer<BigEndian> out(buffer, capacity);
        out << capacity << kBlockVersion << frameCount << n;
        if (out.GetError() == noErr && n > 0)
            out.WriteBytes(settings->data, n);
        error = out.GetError();
    }
    if (error == noErr)
        return true;
    // An empty block, so that the next read starts from the defaults; its capacity stays known, so
    // that a later, smaller save still fits.
    PutBigEndian32(buffer, uint32_t(capacity));
    EmptyBlock(buffer);
    return false;
}

ULeadHost::ULeadHost(CallKind kind, bool single, int32_t field, float pos, uint8_t q, HWND parent,
                     ULeadCallBack* cb, BITMAPINFOHEADER* outHeader, void* outBits, void* settingsBuffer)
    : EditorHost(kHostKind),
      fieldWord(field),
      position(pos),
      callKind(kind),
      singleSource(single),
      quality(q),
      parentWindow(parent),
      callback(cb),
      outputHeader(outHeader),
      outputBits(outBits),
      holder(settingsBuffer)
{
}

ULeadHost::~ULeadHost()
{
    delete callback;
    delete sources[0];
    delete sources[1];
    delete output;
}

void ULeadHost::SetSource(int index, PixWorld* image)
{
    delete sources[index & 1];
    sources[index & 1] = image;
}

void ULeadHost::SetOutput(PixWorld* image)
{
    delete output;
    output = image;
}

bool ULeadHost::WriteBack()
{
    if (callKind == kSetupCall)
        return StoreSettingsBlock();
    return UleadImageToDib(output, outputHeader, outputBits) == noErr;
}

bool ULeadHost::StoreSettingsBlock()
{
    if (settingsLost)
        return false;
    if (holder.Write(GetFrameCount()))
        return true;
    settingsLost = true;
    BeepError();  // the out-of-memory alert with its sound
    return false;
}

bool ULeadHost::SetDuration(int32_t frames)
{
    if (callKind != kRenderCall || singleSource)
        return false;
    StoreDuration(frames);
    // The product of an int and a float is exact in double.
    SetCurrentFrameClamped(int32_t(std::lround(double(frames) * double(position))));
    return true;
}

void ULeadHost::GetSourceFrame(int16_t source, PixWorld& out)
{
    if ((source == 0 || source == 1) && sources[source] != nullptr)
        out = *sources[source];
}

void ULeadHost::GetOutputFrame(PixWorld& out)
{
    if (output != nullptr)
        out = *output;
    else
        out = PixWorld();
}

bool ULeadHost::CanFetchFrames()
{
    return callback->IsAvailable();
}

void ULeadHost::GetHostName(Str255 out)
{
    LoadIndexedString(out, kHostNameList, kHostNameItem);
}

void ULeadHost::FetchFrameAt(int32_t frame, int16_t source, PixWorld& out)
{
    if (frame > GetFrameCount() - 1)
        frame = GetFrameCount() - 1;
    if (callback->GetFrame(*this, frame, source, out) != 0)
        ShowOutOfMemoryAlert();
}

bool ULeadHost::CloseEditorAsking(EffectContext& effect, HWND owner)
{
    bool answer = EditorHost::CloseEditorAsking(effect, owner);
    // A block that could not be stored is not announced to the host.
    if (answer && callback->NotifiesSettings() && StoreSettingsBlock())
        answer = callback->NotifySettings(holder.buffer) == 0;
    return answer;
}
