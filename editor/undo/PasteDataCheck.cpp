#include "editor/undo/PasteDataCheck.h"
#include "base/Stream.h"
#include "editor/document/RenderTree.h"
#include "engine/EffectContext.h"
#include "engine/KeyFrameList.h"
#include "engine/RenderTreeNode.h"
#include "port/XDataHandler.h"
#include <vector>

namespace {

// An effect record names its duration from this version on, right after the version word.
constexpr int16_t kFirstVersionWithDuration = 11;
constexpr size_t kDurationOffset = 2;
constexpr size_t kDurationBytes = 4;

// Remembers every transfer that came up short, also one a reader went on from: the error word
// only tells how the last transfer went.
class ShortReadWatch : public StreamInPointer<BigEndian> {
public:
    using StreamInPointer<BigEndian>::StreamInPointer;

    OSErr Read(void* buffer, int32_t count) override { return Note(StreamInPointer<BigEndian>::Read(buffer, count)); }
    OSErr Skip(int32_t count) override { return Note(StreamInPointer<BigEndian>::Skip(count)); }

    bool ReadWhole() const { return !mCameShort && GetError() == noErr; }

private:
    OSErr Note(OSErr result)
    {
        if (result != noErr)
            mCameShort = true;
        return result;
    }
    bool mCameShort = false;
};

bool IsTrackKind(OSType kind)
{
    return kind == RenderTreeNode::kMixedScrap || kind == RenderTreeNode::kContainerScrap ||
           kind == RenderTreeNode::kShapeScrap || kind == RenderTreeNode::kFilterScrap;
}

bool EffectStreamIsReadable(RenderTree& document, const uint8_t* bytes, size_t size)
{
    EffectContext* context = document.GetContext();
    if (context == nullptr)
        return false;
    // A paste hands the stream's duration to the host; the trial must not, so it reads a copy
    // whose duration is zero, which the reader leaves alone.
    std::vector<uint8_t> copy(bytes, bytes + size);
    if (copy.size() >= kDurationOffset + kDurationBytes) {
        const int16_t version = int16_t((copy[0] << 8) | copy[1]);
        if (version >= kFirstVersionWithDuration)
            std::fill_n(copy.begin() + kDurationOffset, kDurationBytes, uint8_t(0));
    }
    EffectContext carrier(*context);
    ShortReadWatch stream(copy.data(), int32_t(copy.size()));
    EffectContext::Read(stream, carrier);
    return stream.ReadWhole() && carrier.GetTrackList() != nullptr;
}

bool KeyFramesAreReadable(RenderTree& document, const NodePath& path, const uint8_t* bytes, size_t size)
{
    RenderTreeNode* node = document.FindNodeByPath(path);
    KeyFrameList* keys = node != nullptr ? node->GetKeyFrameList() : nullptr;
    if (keys == nullptr)
        return false;
    KeyFrameList scratch(*keys, keys->GetOwningTrack());
    ShortReadWatch stream(bytes, int32_t(size));
    scratch.ReadStream(stream);
    return stream.ReadWhole();
}

}  // namespace

bool PasteDataIsReadable(RenderTree& document, const NodePath& path, OSType kind, Handle data)
{
    if (data == nullptr || data->data == nullptr)
        return false;
    const int32_t size = int32_t(GetMemHandleSize(data));
    if (size <= 0)
        return false;
    HLock(data);
    struct Unlock {
        Handle handle;
        ~Unlock() { HUnlock(handle); }
    } unlock{data};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data->data);
    if (kind == RenderTreeNode::kKeyFrameScrap)
        return KeyFramesAreReadable(document, path, bytes, size_t(size));
    if (IsTrackKind(kind))
        return EffectStreamIsReadable(document, bytes, size_t(size));
    return false;
}

OSErr ReadPastableFlavor(XDataHandler& handler, OSType kind, RenderTree& document, const NodePath& path,
                         Handle* data)
{
    *data = nullptr;
    Handle read = nullptr;
    const OSErr error = handler.GetFlavorDataHandle(kind, &read);
    if (error != noErr)
        return error;
    bool readable = false;
    try {
        readable = PasteDataIsReadable(document, path, kind, read);
    } catch (...) {
        // Data a reader throws on is refused like data that comes up short.
        readable = false;
    }
    if (!readable) {
        DisposeMemHandle(read);
        return eofErr;
    }
    *data = read;
    return noErr;
}
