#include "engine/RunHostEffect.h"

#include "engine/EngineConstants.h"
#include "base/EditorHost.h"
#include "base/EditorSeam.h"
#include "engine/EffectContext.h"

namespace {

const int16_t kNotSaved = 1;

// The editor runs until the user quits through one of the host's close-editor operations.
int16_t RunEditor(EffectContext& context, EditorHost& host)
{
    EffectEditor* editor = GetEffectEditor();
    if (editor == nullptr)
        return kNotSaved;
    try {
        host.BeginModal();
        int16_t result = editor->Run(context, host);
        // An editor ended by anything but a close-editor operation (a quit message, a failed start)
        // still holds the host's window.
        if (host.IsModal())
            host.EndModal();
        host.SavePreferences();
        return result;
    } catch (...) {
        host.ShowOutOfMemoryAlert();
        // The close-editor operation that ends the modal state never ran: give the host its window back.
        if (host.IsModal())
            host.EndModal();
        return kNotSaved;
    }
}

int16_t RenderFrame(EffectContext& context, EditorHost& host)
{
    try {
        return context.Render(false);
    } catch (...) {
        host.ShowOutOfMemoryAlert();
        return RunHostEffectRenderFailed;
    }
}

}  // namespace

int16_t RunHostEffect(EditorHost& host)
{
    if (host.IsIdleCall())
        return 0;
    host.LoadPreferences();

    PixWorld& frame = *host.GetFrameWorld();
    const bool setup = host.IsSetupCall();
    const bool render = !setup && host.IsRenderCall();
    if (setup) {
        const Rect bounds = {0, 0, 240, 320};
        frame.SetBounds(bounds);
        if (!frame.HasPixels()) {
            host.ShowOutOfMemoryAlert();
            return kNotSaved;
        }
        frame.FillRect(bounds, ColorBlack);
    } else if (render) {
        PixWorld output;
        host.GetOutputFrame(output);
        frame = output;  // shares the host's pixels without owning them
    }

    int16_t result = 0;
    {
        EffectContext context(host, true);
        host.ReportPendingError();
        if (setup)
            result = RunEditor(context, host);
        else if (render)
            result = RenderFrame(context, host);
    }
    frame.DisposePixels();  // frees only pixels the engine allocated
    return result;
}
