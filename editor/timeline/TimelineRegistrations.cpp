/*
 * Enters the timeline's pane, cell, button and name field classes in the registrar, which creates
 * panes by class ID when a view resource is read. It has to run before the first resource that
 * names one of these classes is loaded.
 */
#include "editor/timeline/TimelineRegistrations.h"
#include "editor/fields/CTrackNameEditField.h"
#include "editor/timeline/C3DContainerControlView.h"
#include "editor/timeline/CColorParamCellView.h"
#include "editor/timeline/CFaceCellView.h"
#include "editor/timeline/CFilterCellView.h"
#include "editor/timeline/CMarkerView.h"
#include "editor/timeline/CMaskControlView.h"
#include "editor/timeline/CMediaBevelButton.h"
#include "editor/timeline/CMediaControlView.h"
#include "editor/timeline/CMiniTimelineControl.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CParamCurveCellView.h"
#include "editor/timeline/CRulerView.h"
#include "editor/timeline/CShapeCellView.h"
#include "editor/timeline/CTextEditParamCellView.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "editor/timeline/CTransformCellView.h"
#include "editor/timeline/CViewDivider.h"
#include "framework/UReanimator.h"

// Each class is passed as a template argument, so it needs both its header above and its own line
// here. A new timeline pane class that a view resource names must be added in both places, or the
// registrar cannot build it from the resource.
void RegisterTimelineClasses()
{
    URegistrar::Register<CPaneTable>();
    URegistrar::Register<CTrackViewPaneTable>();
    URegistrar::Register<CRulerView>();
    URegistrar::Register<CMarkerView>();
    URegistrar::Register<CMiniTimelineControl>();
    URegistrar::Register<CViewDivider>();
    // The rows' cells and what they hold.
    URegistrar::Register<CShapeCellView>();
    URegistrar::Register<CFilterCellView>();
    URegistrar::Register<CFaceCellView>();
    URegistrar::Register<CTransformCellView>();
    URegistrar::Register<C3DContainerControlView>();
    URegistrar::Register<CMaskControlView>();
    URegistrar::Register<CMediaControlView>();
    URegistrar::Register<CMediaBevelButton>();
    URegistrar::Register<CTrackNameEditField>();
    // The parameter rows.
    URegistrar::Register<CTextEditParamCellView>();
    URegistrar::Register<CColorParamCellView>();
    URegistrar::Register<CParamCurveCellView>();
}
