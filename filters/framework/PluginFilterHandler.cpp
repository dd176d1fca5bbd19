#include "filters/framework/PluginFilterHandler.h"

#include "base/Stream.h"
#include "port/LException.h"
#include <atomic>
#include <cstring>

namespace {

// Atomic, so installing a maker while another thread creates a slot is no data race.
std::atomic<PluginFilterHandlerMaker> gMaker{nullptr};

}  // namespace

void InstallPluginFilterHandlerMaker(PluginFilterHandlerMaker maker)
{
    gMaker.store(maker);
}

PluginFilterHandler* MakePluginFilterHandler(Host* host, BaseTrack* track, uint8_t moduleId)
{
    if (PluginFilterHandlerMaker maker = gMaker.load())
        return maker(host, track, moduleId);
    return new UnboundPluginHandler(moduleId);
}

void UnboundPluginHandler::LoadPlugin()
{
    // No plug-in is registered under any id.
    throw LException('asrt');
}

void UnboundPluginHandler::Read(Stream& stream)
{
    StreamVersionGuard guard(stream, kRecordVersion);
    if (!guard.IsAccepted())
        return;
    Str255 identity;
    // Copies the length byte and the text only after a good read, so a failed one leaves the
    // earlier identity in place.
    if (stream.ReadPString(identity) == noErr)
        std::memcpy(mIdentity, identity, size_t(identity[0]) + 1);
}

void UnboundPluginHandler::Write(Stream& stream)
{
    stream.WriteInt16(kRecordVersion);
    stream.WritePString(mIdentity);
}

void UnboundPluginHandler::GetPluginName(Str255 out)
{
    static const char kName[] = "Plugin Filter";
    out[0] = uint8_t(sizeof(kName) - 1);
    std::memcpy(out + 1, kName, sizeof(kName) - 1);
}
