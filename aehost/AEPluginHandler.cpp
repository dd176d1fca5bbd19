/*
 * Drives a hosted plug-in through its commands. The handler sends them all through CallAEPlugin,
 * which runs the global set-up first when it is still due and takes the plug-in's answers from the
 * out record. Apply is the path of a frame: it builds the parameters, copies the frame into a
 * byte-reversed work image, sends the sequence and frame commands around the render and reverses
 * the result in place. These steps share the in and out records, which is how data a plug-in
 * returns from one command reaches the next. Read and Write keep the identity of the bound plug-in
 * in the settings stream.
 */
#include "aehost/AEPluginHandler.h"

#include "aehost/AECallbackTable.h"
#include "aehost/PluginRegistry.h"
#include "aehost/ScopedResourceContext.h"
#include "base/ErrorAlerts.h"
#include "base/Host.h"
#include "base/Stream.h"
#include "engine/KeyFrameList.h"
#include "imaging/PixWorld.h"
#include "port/LException.h"
#include "port/MemoryHandles.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Only the low 16 bits of the answer count, the same part the command methods keep when they
// return int16_t(result).
bool Succeeded(PF_Err result)
{
    return int16_t(result) == 0;
}

// 0x11223344 becomes 0x44332211. A second pass restores the word, so one routine serves both
// directions.
uint32_t ReverseBytes(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Picture rows of source into destination with every pixel's four bytes reversed; both walked from
// their top row down, whatever their row order.
void CopyReversed(const PixWorld& source, PixWorld& destination, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        const uint32_t* from = source.PixelRow(y);
        uint32_t* to = destination.PixelRow(y);
        for (int x = 0; x < width; ++x)
            to[x] = ReverseBytes(from[x]);
    }
}

void ReverseInPlace(PixWorld& world, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        uint32_t* row = world.PixelRow(y);
        for (int x = 0; x < width; ++x)
            row[x] = ReverseBytes(row[x]);
    }
}

// A length-prefixed text of the record; a length beyond the stream or past 4096 is refused.
bool ReadCountedText(Stream& stream, std::string& out)
{
    int32_t length = 0;
    if (stream.ReadInt32(length) != noErr)
        return false;
    if (length < 0 || length > 4096) {
        stream.SetError(paramErr);
        return false;
    }
    if (!stream.CheckCount(length))
        return false;
    // The string gets its full size first so that ReadBytes can fill it in place; a length of 0
    // skips the read and succeeds.
    out.assign(size_t(length), '\0');
    return length == 0 || stream.ReadBytes(&out[0], length) == noErr;
}

void WriteCountedText(Stream& stream, const std::string& text)
{
    stream.WriteInt32(int32_t(text.size()));
    if (!text.empty())
        stream.WriteBytes(text.data(), int32_t(text.size()));
}

void SetPluginPString(const char* text, Str255 out)
{
    size_t length = std::strlen(text);
    // A Pascal string keeps its length in byte 0, so at most 255 characters fit and longer text is
    // cut. No terminator is written.
    if (length > 255)
        length = 255;
    out[0] = uint8_t(length);
    std::memcpy(out + 1, text, length);
}

}  // namespace

// The world only borrows the pixels, so it must not be used after the image is gone. Both reserved
// words are cleared, which keeps DisposeWorld from matching a world filled here with an image in
// mWorlds.
void FillEffectWorld(const PixWorld& image, PF_EffectWorld& world)
{
    world.reserved0 = nullptr;
    world.reserved1 = nullptr;
    world.world_flags = 0;
    world.data = reinterpret_cast<PF_Pixel*>(image.pixels);
    world.rowbytes = image.rowBytes;
    world.width = image.bounds.right - image.bounds.left;
    world.height = image.bounds.bottom - image.bounds.top;
    world.extent_hint.top = image.bounds.top;
    world.extent_hint.left = image.bounds.left;
    world.extent_hint.bottom = image.bounds.bottom;
    world.extent_hint.right = image.bounds.right;
    world.platform_ref = nullptr;
    world.dephault = 0;
}

void AttachEffectWorld(PixWorld* image, PF_EffectWorld& world)
{
    FillEffectWorld(*image, world);
    // Has to follow the fill, which clears this word. DisposeWorld looks the address up in
    // mWorlds.
    world.reserved0 = image;
}

PluginFilterHandler* MakeAEPluginHandler(Host* host, BaseTrack* owner, uint8_t moduleId)
{
    return new AEPluginHandler(host, owner, moduleId);
}

AEPluginHandler::AEPluginHandler(Host* host, BaseTrack* owner, uint8_t moduleId)
    : HostDependent(host), mOwner(owner), mModuleId(moduleId)
{
    // The records are plain structures whose addresses go to the plug-in, so they start as zero
    // bytes; LoadPlugin or Read sets the real values later.
    std::memset(&mInData, 0, sizeof mInData);
    std::memset(&mOutData, 0, sizeof mOutData);
    std::memset(&mOutput, 0, sizeof mOutput);
    std::memset(mExtra, 0, sizeof mExtra);
}

AEPluginHandler::~AEPluginHandler()
{
    try {
        ReleaseBinding();
    } catch (...) {
        // Destruction goes on; the plug-in's answer does not matter here.
    }
    // Freed only after the set-down command, during which the plug-in may still use or dispose of
    // its worlds. DisposeWorld takes what it frees out of the set, so no image is deleted twice.
    for (PixWorld* world : mWorlds)
        delete world;
}

void AEPluginHandler::ReleaseBinding()
{
    // The set-down needs the entry, the parameter array and the records in place, so they are
    // dropped after it. mParams points into the list's own array and is therefore cleared together
    // with the list.
    if (mEntry.IsValid())
        SequenceSetdown();
    mParamList.reset();
    mParams = nullptr;
    mInData.num_params = 0;
    mSequenceSetUp = false;
    mEntry = CPluginFilterEntrypoint();
}

void AEPluginHandler::LoadPlugin()
{
    ResetOutData();
    FindPluginEntrypoint(mModuleId, mEntry);
    if (!mEntry.IsValid())
        throw LException('asrt');
    // InitInData copies this value into serial_num, so it has to be fetched first.
    mSerialValue = mEntry.GetSerialValue();
    InitInData();
}

// The texts are emptied by their first byte only; the rest of their bytes stay as they were.
void AEPluginHandler::ResetOutData()
{
    mOutData.my_version = 0;
    mOutData.name[0] = 0;
    mOutData.global_data = nullptr;
    mOutData.num_params = 0;
    mOutData.sequence_data = nullptr;
    mOutData.flat_sdata_size = 0;
    mOutData.frame_data = nullptr;
    mOutData.width = 0;
    mOutData.height = 0;
    mOutData.origin.h = 0;
    mOutData.origin.v = 0;
    mOutData.out_flags = 0;
    mOutData.return_msg[0] = 0;
}

void AEPluginHandler::InitInData()
{
    std::memcpy(&mInData.inter, &GetAEInteractCallbacks(), sizeof mInData.inter);
    mInData.utils = GetAEUtilCallbacks();
    mInData.effect_ref = this;
    mInData.quality = 0;
    mInData.version.major = 3;
    mInData.version.minor = 0;
    mInData.serial_num = int32_t(mSerialValue);
    mInData.appl_id = int32_t(kApplicationId);
    mInData.num_params = 0;
    mInData.reserved116 = 0;
    int32_t cpu = 0;
    if (Gestalt('mach', &cpu) != noErr)
        cpu = 0;
    mInData.what_cpu = cpu;
    mInData.what_fpu = cpu;
    mInData.reserved128 = 0;
    SetTimeFields();
    mInData.width = 0;
    mInData.height = 0;
    mInData.extent_hint = PF_Rect{0, 0, 0, 0};
    mInData.output_origin_x = 0;
    mInData.output_origin_y = 0;
    mInData.downsample_x = PF_RationalScale{1, 1};
    mInData.downsample_y = PF_RationalScale{1, 1};
    mInData.pixel_aspect_ratio = PF_RationalScale{1, 1};
    mInData.in_flags = 0;
    mInData.global_data = nullptr;
    // Taken from the out record, which is why LoadPlugin and Read call ResetOutData first. Without
    // that, pointers of an earlier plug-in would be carried into the new binding.
    mInData.sequence_data = mOutData.sequence_data;
    mInData.frame_data = mOutData.frame_data;
    std::memset(mInData.reserved_tail, 0, sizeof mInData.reserved_tail);
}

// Time is counted in frames. With a time scale of 30, frame 45 reads as 1.5 seconds; without a
// host both position and length are 0.
void AEPluginHandler::SetTimeFields()
{
    Host* host = GetHost();
    mInData.current_time = host != nullptr ? host->GetCurrentFrame() : 0;
    mInData.time_step = 1;
    mInData.total_time = host != nullptr ? host->GetFrameCount() : 0;
    mInData.local_time_step = 1;
    mInData.time_scale = kTimeScale;
    mInData.field = 0;
    mInData.shutter_angle = 0;
}

void AEPluginHandler::SetInputSize(const Rect& bounds)
{
    mInData.width = int32_t(bounds.right) - bounds.left;
    mInData.height = int32_t(bounds.bottom) - bounds.top;
}

PF_Err AEPluginHandler::CallAEPlugin()
{
    ScopedResourceContext engineContext;
    // GlobalSetup comes back into this method, but with the global set-up as its command, so this
    // branch is not taken a second time. It also overwrites mCommand, and the saved value puts the
    // caller's command back.
    if (mCommand != PF_Cmd_GLOBAL_SETUP && !mGlobalSetUp) {
        const int32_t pending = mCommand;
        GlobalSetup();
        mCommand = pending;
    }
    // An entry that is not valid is never called.
    if (!mEntry.IsValid())
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    mResourceModule = mEntry.GetModuleHandle();
    PF_Err result;
    {
        // This context ends with the block, so TakeOutData and its message run under the outer one
        // again.
        ScopedResourceContext pluginContext(mResourceModule);
        // Read from the entry for each call because handlers of the same plug-in share it, and
        // another of them may have changed it since. Before the global set-up there is no data, so
        // null is passed.
        mInData.global_data = mCommand == PF_Cmd_GLOBAL_SETUP ? nullptr : mEntry.GetGlobalData();
        result = mEntry.CallEntry(mCommand, &mInData, &mOutData, mParams, &mOutput, mExtra);
    }
    // After a failure the sequence data in the out record is not taken over here and no message is
    // shown.
    if (Succeeded(result))
        TakeOutData();
    return result;
}

void AEPluginHandler::TakeOutData()
{
    if (mInData.global_data != mOutData.global_data)
        mEntry.SetGlobalData(mOutData.global_data);
    // The in record stays in place between calls, so this becomes the sequence data of the next
    // command. Frame data is not handled here; FrameSetup passes it on.
    if (mInData.sequence_data != mOutData.sequence_data)
        mInData.sequence_data = mOutData.sequence_data;
    if ((mOutData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0) {
        // The plug-in's text: never read past the record.
        mOutData.return_msg[sizeof mOutData.return_msg - 1] = 0;
        // The out record also outlives the call. Left set, the flag would show the same text again
        // after the next successful command.
        mOutData.out_flags &= ~PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        ShowErrorText(mOutData.return_msg);
    }
}

int16_t AEPluginHandler::GlobalSetup()
{
    mGlobalSetUp = true;
    // One global set-up per plug-in: later handlers share the global data it answered.
    if (mEntry.IsValid() && mEntry.IsGloballySetUp()) {
        mInData.global_data = mEntry.GetGlobalData();
        return 0;
    }
    SetCommand(PF_Cmd_GLOBAL_SETUP);
    const PF_Err result = CallAEPlugin();
    if (mEntry.IsValid()) {
        mInData.global_data = mOutData.global_data;
        mEntry.SetGlobalData(mOutData.global_data);
        mEntry.MarkGloballySetUp();
    }
    return int16_t(result);
}

void AEPluginHandler::FillInputWorld(PixWorld* world)
{
    // Entry 0 is the input layer that BuildParams adds ahead of the plug-in's own parameters, so
    // its definition doubles as the input world. Without a parameter array nothing is filled.
    if (PF_ParamDef* layer = ParamAt(0))
        FillEffectWorld(*world, layer->u.ld);
}

void AEPluginHandler::FillOutputWorld(PixWorld* world)
{
    FillEffectWorld(*world, mOutput);
}

int16_t AEPluginHandler::SequenceSetup(PixWorld* input, PixWorld* output)
{
    // Later frames return here, until SequenceSetdown or ReleaseBinding clears the flag.
    if (mSequenceSetUp)
        return 0;
    FillInputWorld(input);
    FillOutputWorld(output);
    SetTimeFields();
    Rect bounds;
    input->GetBounds(&bounds);
    SetInputSize(bounds);
    // Done before the command goes out, so that the plug-in already finds its point values in
    // pixels.
    if (mParamList)
        mParamList->ScalePoints(bounds);
    SetCommand(PF_Cmd_SEQUENCE_SETUP);
    const PF_Err result = CallAEPlugin();
    mSequenceSetUp = true;
    mOutData.out_flags &= ~PF_OutFlag_SEND_DO_DIALOG;
    DoDialog();
    return int16_t(result);
}

int16_t AEPluginHandler::SequenceSetdown()
{
    SetCommand(PF_Cmd_SEQUENCE_SETDOWN);
    const PF_Err result = CallAEPlugin();
    mSequenceSetUp = false;
    return int16_t(result);
}

int16_t AEPluginHandler::DoDialog()
{
    SetCommand(PF_Cmd_DO_DIALOG);
    return int16_t(CallAEPlugin());
}

int16_t AEPluginHandler::FrameSetup(PixWorld* input, PixWorld* output)
{
    FillInputWorld(input);
    FillOutputWorld(output);
    SetCommand(PF_Cmd_FRAME_SETUP);
    const PF_Err result = CallAEPlugin();
    // TakeOutData does not carry this pointer, so it is passed on here for the render and the
    // frame set-down that follow.
    mInData.frame_data = mOutData.frame_data;
    return int16_t(result);
}

int16_t AEPluginHandler::Render(PixWorld* input, PixWorld* output)
{
    FillInputWorld(input);
    FillOutputWorld(output);
    SetTimeFields();
    SetCommand(PF_Cmd_RENDER);
    return int16_t(CallAEPlugin());
}

int16_t AEPluginHandler::FrameSetdown()
{
    SetCommand(PF_Cmd_FRAME_SETDOWN);
    return int16_t(CallAEPlugin());
}

void AEPluginHandler::Apply(PixWorld* frame, KeyFrameList* keys)
{
    if (frame == nullptr || !frame->HasPixels() || !mEntry.IsValid())
        return;
    // Clears mKeys on every way out, early returns and exceptions included, because the keys
    // belong to the caller and the handler must not hold them after the call.
    struct KeysScope {
        KeyFrameList*& keys;
        ~KeysScope() { keys = nullptr; }
    } scope{mKeys};
    mKeys = keys;

    BuildParams();
    if (!mParamList)
        return;
    Rect bounds;
    frame->GetBounds(&bounds);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    if (width <= 0 || height <= 0)
        return;
    // The work image keeps the frame's row order, so that a plug-in copying its input row for row
    // to its output leaves the picture as it was.
    Rect workRect = bounds;
    // A rect whose top is greater than its bottom asks PixWorld for top-down rows, the form
    // NewWorld uses too: bounds from 0 to 480 become top 480 and bottom 0.
    if (!frame->bottomUp)
        std::swap(workRect.top, workRect.bottom);
    PixWorld work(&workRect);
    if (!work.HasPixels())
        return;
    // The plug-in reads from this copy and writes straight into the frame, so the copy must be
    // complete before the first command with these images goes out.
    CopyReversed(*frame, work, width, height);
    Rect workBounds;
    work.GetBounds(&workBounds);
    // Needed for each frame, since SequenceSetup sets the size only on its first run and
    // SetNumberValue multiplies point positions by it.
    SetInputSize(workBounds);

    // Stays false when the sequence or frame set-up fails. The frame is then taken to be still in
    // the engine's byte order, and reversing it would mix up its channels.
    bool rendered = false;
    int16_t result = SequenceSetup(&work, frame);
    if (result == 0) {
        // Comes after the sequence set-up, whose point scaling would otherwise take the pixel
        // positions written here for percent and scale them again.
        CheckoutParamValues();
        result = FrameSetup(&work, frame);
        if (result == 0) {
            Render(&work, frame);
            rendered = true;
            FrameSetdown();
        }
    }
    // The plug-in wrote its result into the frame in its own byte order.
    if (rendered)
        ReverseInPlace(*frame, width, height);
}

void AEPluginHandler::Write(Stream& stream)
{
    stream.WriteInt16(kRecordVersion);
    if (!mEntry.IsValid()) {
        // Marker 1 stands for an unbound handler and ends the record; Read goes on only after
        // marker 0.
        stream.WriteInt16(1);
        return;
    }
    // Everything is gathered before the first byte goes out, so that a failure leaves no half
    // record behind.
    const uint8_t id = mEntry.GetModuleId();
    std::string matchName, displayName;
    GetPluginMatchName(id, matchName);
    GetPluginDisplayName(id, displayName);
    FileSpec file;
    mEntry.GetPluginFile(file);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    // Limited by the list's own count, which Validate records only when it equals the number of
    // entries, so GetEntry finds an entry for each i below. Without a list the count is 0 and no
    // pairs follow.
    const uint32_t count = mParamList ? std::min(uint32_t(mInData.num_params), mParamList->GetCount()) : 0;
    pairs.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const PF_ParamDef& def = mParamList->GetEntry(i)->Def();
        pairs.emplace_back(def.param_type, def.uu.id);
    }
    stream.WriteInt16(0);
    stream.WriteUInt32(id);
    WriteCountedText(stream, matchName);
    WriteCountedText(stream, displayName);
    WriteFileSpec(stream, file);
    stream.WriteUInt32(count);
    // Two int32 values make 8 bytes a pair, the size Read checks the stream for: 3 parameters give
    // 24 bytes after the count.
    for (const auto& pair : pairs) {
        stream.WriteInt32(pair.first);
        stream.WriteInt32(pair.second);
    }
}

void AEPluginHandler::Read(Stream& stream)
{
    int16_t version = 0;
    if (stream.ReadInt16(version) != noErr)
        return;
    if (version != kRecordVersion) {
        stream.SetError(5);
        return;
    }
    int16_t marker = 0;
    if (stream.ReadInt16(marker) != noErr || marker != 0)
        return;
    uint32_t storedId = 0;
    std::string matchName, displayName;
    FileSpec file;
    if (stream.ReadUInt32(storedId) != noErr || !ReadCountedText(stream, matchName) ||
        !ReadCountedText(stream, displayName))
        return;
    ReadFileSpec(stream, file);
    // Up to here only local variables have been filled, so a record that fails earlier leaves the
    // present binding untouched.
    if (stream.GetError() != noErr)
        return;

    ReleaseBinding();
    uint8_t foundId = 0;
    bool bound = false;
    try {
        // By match name only: the stored file never chooses a DLL.
        bound = AcquirePluginEntrypoint(storedId & 0xFF, matchName, file, foundId, mEntry);
    } catch (const LException&) {
        // A plug-in that cannot be loaded leaves the slot unbound; its record is still consumed.
        mEntry = CPluginFilterEntrypoint();
        bound = false;
    }
    if (bound) {
        // The same order as in LoadPlugin: the out record is emptied first because InitInData
        // copies pointers from it.
        ResetOutData();
        mSerialValue = mEntry.GetSerialValue();
        InitInData();
        // Called for its side effect: it runs BuildParams, so the parameter list exists before the
        // first frame.
        GetParamCount();
    }
    uint32_t count = 0;
    if (stream.ReadUInt32(count) != noErr)
        return;
    // The first test limits the count to 268435455, so that 8 bytes a pair still fit an int32 when
    // CheckCount compares them with the stream.
    if (count > uint32_t(INT32_MAX / 8) || !stream.CheckCount(int32_t(count), 8))
        return;
    // The pairs are not applied; pairs beyond the plug-in's parameters are read and dropped.
    for (uint32_t i = 0; i < count; ++i) {
        // Read all the same, so that the stream ends up just past this record.
        int32_t type = 0, pluginId = 0;
        if (stream.ReadInt32(type) != noErr || stream.ReadInt32(pluginId) != noErr)
            return;
    }
}

void AEPluginHandler::GetPluginName(Str255 out)
{
    std::string name;
    if (mEntry.IsValid())
        GetPluginDisplayName(mEntry.GetModuleId(), name);
    SetPluginPString(name.empty() ? "Plugin Filter" : name.c_str(), out);
}

void AEPluginHandler::GetPluginFile(FileSpec& out) const
{
    mEntry.GetPluginFile(out);
}

PF_Err AEPluginHandler::NewWorld(int32_t width, int32_t height, int32_t flags, PF_EffectWorld* world)
{
    if (world == nullptr)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    // A failed request leaves null data and zero sizes, so a plug-in that ignores the answer finds
    // no pixels to work on.
    auto fail = [world]() {
        world->data = nullptr;
        world->rowbytes = 0;
        world->width = 0;
        world->height = 0;
        return PF_Err_OUT_OF_MEMORY;
    };
    // Tested before the casts to int16_t below, which would change a height above 32767.
    if (width < 0 || width > XGWorld::kMaxWidth || height < 0 || height > INT16_MAX)
        return fail();
    // Rows top-down: the plug-in addresses the world from its first row.
    Rect rect{int16_t(height), 0, 0, int16_t(width)};
    PixWorld* image = nullptr;
    try {
        image = new PixWorld(&rect);
    } catch (...) {
        return fail();
    }
    if (!image->HasPixels()) {
        delete image;
        return fail();
    }
    // From here on the handler owns the image: DisposeWorld can recognise it, and the destructor
    // frees it if the plug-in does not.
    mWorlds.insert(image);
    // Any nonzero flags value asks for cleared pixels; with 0 they stay as PixWorld made them.
    if (flags != 0 && width > 0 && height > 0)
        std::memset(image->pixels, 0, size_t(image->rowBytes) * size_t(height));
    AttachEffectWorld(image, *world);
    return PF_Err_NONE;
}

PF_Err AEPluginHandler::DisposeWorld(PF_EffectWorld* world)
{
    if (world == nullptr)
        return PF_Err_NONE;
    // Only an image this handler made is freed, whatever the word holds.
    PixWorld* image = static_cast<PixWorld*>(world->reserved0);
    // The address is compared, not followed, until the set has confirmed it. A world that is
    // disposed of twice or was not made here is therefore ignored without an error.
    auto found = mWorlds.find(image);
    if (found == mWorlds.end())
        return PF_Err_NONE;
    mWorlds.erase(found);
    delete image;
    world->reserved0 = nullptr;
    return PF_Err_NONE;
}

void SendGlobalSetdown(PluginRecord& record)
{
    CPluginFilterEntrypoint entry;
    try {
        if (!record.BindEntry(entry))
            return;
    } catch (const LException&) {
        return;
    }
    // No handler takes part in this command, so it gets zeroed records of its own, filled with the
    // fields below; effect_ref stays null.
    PF_InData in;
    PF_OutData out;
    std::memset(&in, 0, sizeof in);
    std::memset(&out, 0, sizeof out);
    std::memcpy(&in.inter, &GetAEInteractCallbacks(), sizeof in.inter);
    in.utils = GetAEUtilCallbacks();
    in.version.major = 3;
    in.serial_num = int32_t(record.serialValue);
    in.appl_id = int32_t(AEPluginHandler::kApplicationId);
    in.time_scale = AEPluginHandler::kTimeScale;
    in.global_data = record.globalData;
    out.global_data = record.globalData;
    uint8_t extra[120] = {};
    ScopedResourceContext pluginContext(entry.GetModuleHandle());
    entry.CallEntry(PF_Cmd_GLOBAL_SETDOWN, &in, &out, nullptr, nullptr, extra);
    // The plug-in has been told to give up its global data, so the pointer is forgotten, and the
    // cleared flag marks the record as not set up.
    record.globalData = nullptr;
    record.globallySetUp = false;
}
