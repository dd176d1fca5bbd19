/*
 * Gathers the frames of a render call from the shell state and brackets a zone run, clearing its
 * timings on entry and storing the elapsed time on exit.
 */
#include "keying/shell/RenderPictures.h"

#include "keying/shell/ShellState.h"

namespace keying {

bool ReadRenderPictures(bool twoSources, RenderPictures& out)
{
    out = RenderPictures();
    if (!ReadHostPixels(gShell.destination, out.destination) || !ReadHostPixels(gShell.source1, out.source1))
        return false;
    if (twoSources && !ReadHostPixels(gShell.source2, out.source2))
        return false;
    out.width = out.destination.width;
    out.height = out.destination.height;
    if (out.source1.width < out.width || out.source1.height < out.height)
        return false;
    if (twoSources && (out.source2.width < out.width || out.source2.height < out.height))
        return false;
    return true;
}

ZoneFrameScope::ZoneFrameScope()
    : render(gShell.callState == 0), savedRecord(gShell.record), start(MicrosecondClock())
{
    for (volatile uint32_t& t : gShell.zoneTimes)
        t = 0;
    gShell.zonesRun = 0;
    if (render)
        gShell.record = gShell.renderRecord;
}

ZoneFrameScope::~ZoneFrameScope()
{
    // Tests the flag kept at construction, so the record is put back exactly when it was swapped;
    // callState 1 makes a later scope leave the record alone.
    if (render) {
        gShell.callState = 1;
        gShell.record = savedRecord;
    }
    gShell.frameTime = uint32_t(MicrosecondClock() - start);
}

}  // namespace keying
