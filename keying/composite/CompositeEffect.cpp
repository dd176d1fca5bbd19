/*
 * Connects the compositing keyer to the shell and runs it over one picture at a time. A launch
 * fills the shared frame with pixel pointers from either the preview images or the render's
 * pictures, lets the keyer build its tables, then hands bands of rows to the zone threads. The
 * threads read the shared frame, zone count and keyer, so all three are set before the threads
 * start. The effect table gives the shell the record functions, the launch and the dialog.
 */
#include "keying/composite/CompositeEffect.h"

#include "keying/composite/CompositeCalibration.h"
#include "keying/composite/CompositeDialog.h"
#include "keying/shell/DialogShell.h"
#include "keying/shell/KeyerEffect.h"
#include "keying/shell/LivePreview.h"
#include "keying/shell/RenderPictures.h"
#include "keying/shell/ShellState.h"
#include "keying/shell/ZoneThreads.h"

namespace keying {
namespace composite {

CompositeKeyer gKeyer;

namespace {

CompositeFrame gFrame;
int gZones = 1;

void CompositeZoneThread(int zone)
{
    const ZoneBand band = BandOfZone(zone, gZones, gFrame.height);
    gKeyer.ProcessRows(gFrame, band.firstRow, band.rows);
}

bool PreviewFrame(CompositeFrame& f)
{
    PreviewState& p = gPreview;
    if (p.width <= 0 || p.images[kImageResult].pixels == nullptr)
        return false;
    const ptrdiff_t stride = ptrdiff_t(p.width) * 4;
    f = CompositeFrame();
    f.imageA = p.images[kImageA].pixels;
    f.imageB = p.images[kImageB].pixels;
    f.output = p.images[kImageResult].pixels;
    f.matte = p.images[kImageMatte].pixels;
    // The preview images are packed at four bytes a pixel with no row padding, so one stride
    // serves all four.
    f.strideA = f.strideB = f.outputStride = f.matteStride = stride;
    f.width = p.width;
    f.height = p.height;
    f.preview = true;
    return true;
}

bool RenderFrame(CompositeFrame& f)
{
    RenderPictures pictures;
    // On failure f is left as it was, and the launch stops before the tables are rebuilt.
    if (!ReadRenderPictures(true, pictures))
        return false;
    f = CompositeFrame();
    f.imageA = pictures.source1.base;
    f.strideA = pictures.source1.stride;
    f.imageB = pictures.source2.base;
    f.strideB = pictures.source2.stride;
    f.output = pictures.destination.base;
    f.outputStride = pictures.destination.stride;
    f.width = pictures.width;
    f.height = pictures.height;
    f.preview = false;
    return true;
}

void LoadGlobals() { CompositeLoadGlobals(); }
void Launch() { CompositeLaunchZoneThreads(); }

const KeyerEffect kCompositeEffect = {
    "Preference.vkc",
    "vkc",
    "Voskar Compositing files {*.vkc}",
    "Voskar.hlp",
    int32_t(sizeof(CntrlRecord)),
    int32_t(sizeof(GUIrecord)),
    false,
    LoadGlobals,
    CopyRecordAs<CntrlRecord, CompositeCopyControlRecord>,
    ChangeRecordAs<CntrlRecord, CompositeSetDefaults>,
    ChangeRecordAs<CntrlRecord, CompositeClampRecord>,
    Launch,
    CompositeDialogProc,
};

}  // namespace

void CompositeLaunchZoneThreads(int zones)
{
    ZoneFrameScope scope;
    const bool ok = scope.render ? RenderFrame(gFrame) : PreviewFrame(gFrame);
    if (!ok || gShell.record == nullptr)
        return;
    // PrePass also writes the backing matte level back through this reference, so the shell's own
    // record is passed, not a copy.
    gKeyer.PrePass(*reinterpret_cast<CntrlRecord*>(gShell.record), !scope.render, gFrame.width);
    gZones = zones;
    RunZoneThreads(zones, CompositeZoneThread, int64_t(gFrame.width) * gFrame.height);
}

void CompositeLaunchZoneThreads()
{
    CompositeLaunchZoneThreads(ZoneCount());
}

void InstallCompositeEffect()
{
    SetKeyerEffect(&kCompositeEffect);
    SetDialogHooks(&kCompositeDialogHooks);
}

}  // namespace composite
}  // namespace keying
