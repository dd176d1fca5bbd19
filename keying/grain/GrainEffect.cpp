/*
 * Runs the two grain passes over one frame, split into bands of rows, and registers the effect
 * with the shell. A launch fills the shared frame from the preview images or the render pictures,
 * prepares the shared pass object from the control record, then runs the matte wave and the filter
 * wave. The zone functions take only a zone number, so whatever they need must be in the shared
 * globals before a wave starts.
 */
#include "keying/grain/GrainEffect.h"

#include "keying/grain/GrainCalibration.h"
#include "keying/grain/GrainDialog.h"
#include "keying/shell/DialogShell.h"
#include "keying/shell/KeyerEffect.h"
#include "keying/shell/LivePreview.h"
#include "keying/shell/RenderPictures.h"
#include "keying/shell/ShellState.h"
#include "keying/shell/ZoneThreads.h"

namespace keying {
namespace grain {

namespace {

GrainRemoval gGrain;
GrainFrame gFrame;
int gZones = 1;

void MatteZone(int zone)
{
    const ZoneBand band = BandOfZone(zone, gZones, gFrame.height);
    gGrain.MattePass(gFrame, band.firstRow, band.rows);
}

void FilterZone(int zone)
{
    const ZoneBand band = BandOfZone(zone, gZones, gFrame.height);
    gGrain.FilterPass(gFrame, band.firstRow, band.rows);
}

bool PreviewFrame(GrainFrame& f)
{
    PreviewState& p = gPreview;
    if (p.width <= 0 || p.images[kImageResult].pixels == nullptr)
        return false;
    // The frame object is reused, so it is reset first: views and flags from the last launch must
    // not carry over.
    f = GrainFrame();
    f.source = p.images[kImageA].pixels;
    f.output = p.images[kImageResult].pixels;
    f.matteView = p.images[kImageMatte].pixels;
    f.areaView = p.images[kImageB].pixels;
    // Rows are packed at four bytes a pixel: a width of 720 gives a stride of 2880.
    f.sourceStride = f.outputStride = f.viewStride = ptrdiff_t(p.width) * 4;
    f.width = p.width;
    f.height = p.height;
    f.preview = true;
    return true;
}

bool RenderFrame(GrainFrame& f)
{
    RenderPictures pictures;
    if (!ReadRenderPictures(false, pictures))
        return false;
    // The preview flag is not set below; the reset is what makes the matte pass write its flags
    // into the output's alpha.
    f = GrainFrame();
    f.source = pictures.source1.base;
    f.sourceStride = pictures.source1.stride;
    f.output = pictures.destination.base;
    f.outputStride = pictures.destination.stride;
    f.width = pictures.width;
    f.height = pictures.height;
    return true;
}

void Launch() { GrainLaunchZoneThreads(); }

const KeyerEffect kGrainEffect = {
    "Preference.spk",
    "spk",
    "Specklor files {*.spk}",
    "Specklor.hlp",
    int32_t(sizeof(CntrlRecord)),
    int32_t(sizeof(GUIrecord)),
    true,
    GrainResetGlobals,
    CopyRecordAs<CntrlRecord, GrainCopyControlRecord>,
    ChangeRecordAs<CntrlRecord, GrainSetDefaults>,
    ChangeRecordAs<CntrlRecord, GrainClampRecord>,
    Launch,
    GrainDialogProc,
};

}  // namespace

void GrainLaunchZoneThreads(int zones)
{
    ZoneFrameScope scope;
    const bool ok = scope.render ? RenderFrame(gFrame) : PreviewFrame(gFrame);
    if (!ok || gShell.record == nullptr)
        return;
    // Prepare clamps its own copy, so the shell's record keeps its values.
    gGrain.Prepare(*reinterpret_cast<const CntrlRecord*>(gShell.record));
    // Must equal the count given to both waves, since each zone works out its band from it.
    gZones = zones;
    // The filter pass reads flags two rows into the neighbouring bands: every matte pass first.
    RunZoneThreads(zones, MatteZone, int64_t(gFrame.width) * gFrame.height);
    RunZoneThreads(zones, FilterZone, int64_t(gFrame.width) * gFrame.height);
}

void GrainLaunchZoneThreads()
{
    GrainLaunchZoneThreads(ZoneCount());
}

void InstallGrainEffect()
{
    SetKeyerEffect(&kGrainEffect);
    SetDialogHooks(&kGrainDialogHooks);
}

}  // namespace grain
}  // namespace keying
