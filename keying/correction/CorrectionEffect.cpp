/*
 * Connects the backing correction to the shell and runs it over one frame. A launch describes the
 * pictures in gFrame, from the preview's images or from the render's, prepares gCorrection from
 * the record in use, and then starts the zone threads, each of which works its own band of rows.
 * The file's globals are how the threads get their input, so they must be complete before the
 * threads start and stay unchanged while they run.
 */
#include "keying/correction/CorrectionEffect.h"

#include "keying/correction/CorrectionDialog.h"
#include "keying/grain/GrainCalibration.h"
#include "keying/shell/DialogShell.h"
#include "keying/shell/KeyerEffect.h"
#include "keying/shell/LivePreview.h"
#include "keying/shell/RenderPictures.h"
#include "keying/shell/ShellState.h"
#include "keying/shell/ZoneThreads.h"

namespace keying {
namespace correction {

namespace {

BackingCorrection gCorrection;
CorrectionFrame gFrame;
int gZones = 1;

void CorrectionZoneThread(int zone)
{
    const ZoneBand band = BandOfZone(zone, gZones, gFrame.height);
    gCorrection.ProcessRows(gFrame, band.firstRow, band.rows);
}

// The four preview images share one width without row padding, so a single stride serves them all:
// 640 pixels make 2560 bytes.
bool PreviewFrame(CorrectionFrame& f)
{
    PreviewState& p = gPreview;
    if (p.width <= 0 || p.images[kImageResult].pixels == nullptr)
        return false;
    f = CorrectionFrame();
    f.foreground = p.images[kImageA].pixels;
    f.reference = p.images[kImageB].pixels;
    f.output = p.images[kImageResult].pixels;
    f.matteView = p.images[kImageMatte].pixels;
    f.foregroundStride = f.referenceStride = f.outputStride = f.matteStride = ptrdiff_t(p.width) * 4;
    f.width = p.width;
    f.height = p.height;
    return true;
}

// matteView stays null from the fresh CorrectionFrame, which makes the row loop skip the matte
// picture.
bool RenderFrame(CorrectionFrame& f)
{
    RenderPictures pictures;
    if (!ReadRenderPictures(true, pictures))
        return false;
    f = CorrectionFrame();
    f.foreground = pictures.source1.base;
    f.foregroundStride = pictures.source1.stride;
    f.reference = pictures.source2.base;
    f.referenceStride = pictures.source2.stride;
    f.output = pictures.destination.base;
    f.outputStride = pictures.destination.stride;
    f.width = pictures.width;
    f.height = pictures.height;
    return true;
}

void Launch() { CorrectionLaunchZoneThreads(); }

const KeyerEffect kCorrectionEffect = {
    "Preference.lvx",
    "lvx",
    "Levelux files {*.lvx}",
    "Levelux.hlp",
    int32_t(sizeof(CntrlRecord)),
    int32_t(sizeof(GUIrecord)),
    false,
    grain::GrainResetGlobals,
    CopyRecordAs<CntrlRecord, CorrectionCopyControlRecord>,
    ChangeRecordAs<CntrlRecord, CorrectionSetDefaults>,
    ChangeRecordAs<CntrlRecord, CorrectionClampRecord>,
    Launch,
    CorrectionDialogProc,
};

}  // namespace

// Without pictures or a record the launch ends before anything is written to the output.
void CorrectionLaunchZoneThreads(int zones)
{
    ZoneFrameScope scope;
    const bool ok = scope.render ? RenderFrame(gFrame) : PreviewFrame(gFrame);
    if (!ok || gShell.record == nullptr)
        return;
    gCorrection.Prepare(*reinterpret_cast<const CntrlRecord*>(gShell.record));
    gZones = zones;
    // Widening before the multiplication keeps the pixel count of a very large frame from
    // overflowing 32 bits.
    RunZoneThreads(zones, CorrectionZoneThread, int64_t(gFrame.width) * gFrame.height);
}

void CorrectionLaunchZoneThreads()
{
    CorrectionLaunchZoneThreads(ZoneCount());
}

void InstallCorrectionEffect()
{
    SetKeyerEffect(&kCorrectionEffect);
    SetDialogHooks(&kCorrectionDialogHooks);
}

}  // namespace correction
}  // namespace keying
