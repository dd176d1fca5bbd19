/*
 * Binds a filter slot to one plug-in handler. Construction either reads the saved plug-in block or
 * asks the handler to find its plug-in, and Render passes the target frame and the keyframes on to
 * it. Saving and loading both put the base parameter block first and the plug-in block second, so
 * the two orders must change together.
 */
#include "filters/framework/AEPluginFilter.h"

#include "base/Stream.h"
#include "port/LException.h"

AEPluginFilter::AEPluginFilter(Host* host, Stream* stream, BaseTrack* owner, uint8_t moduleId)
    : BaseFilter(host, stream, owner), mModuleId(moduleId), mHandler(MakePluginFilterHandler(host, owner, moduleId))
{
    if (stream != nullptr) {
        // A parameter block that failed leaves the stream where the plug-in block cannot be found.
        if (stream->GetError() == noErr)
            ReadPluginBlock(*stream);
        return;
    }
    try {
        mHandler->LoadPlugin();
    } catch (const LException& e) {
        // Nothing registered under the id: the slot stays, unbound.
        if (e.GetErrorCode() != 'asrt')
            throw;
    }
}

AEPluginFilter::~AEPluginFilter() = default;

void AEPluginFilter::Render()
{
    if (PixWorld* target = GetTargetWorld())
        mHandler->Apply(target, GetKeyFrameList());
}

void AEPluginFilter::GetName(Str255 out)
{
    mHandler->GetPluginName(out);
}

void AEPluginFilter::ReadPluginBlock(Stream& stream)
{
    // Takes the version word that WriteStream puts before the handler's record. If it is refused,
    // the handler's Read is not called.
    StreamVersionGuard guard(stream, kBlockVersion);
    if (!guard.CheckAccepted(this))
        return;
    mHandler->Read(stream);
}

void AEPluginFilter::ReadStream(Stream& stream)
{
    BaseFilter::ReadStream(stream);
    if (stream.GetError() != noErr)
        return;
    ReadPluginBlock(stream);
}

void AEPluginFilter::WriteStream(Stream& stream)
{
    BaseFilter::WriteStream(stream);
    if (stream.GetError() != noErr)
        return;
    stream.WriteInt16(kBlockVersion);
    mHandler->Write(stream);
}
