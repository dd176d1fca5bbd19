#include "editor/timeline/TimelineRegistrations.h"
#include "editor/timeline/CMarkerView.h"
#include "editor/timeline/CMiniTimelineControl.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CRulerView.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "editor/timeline/CViewDivider.h"
#include "framework/UReanimator.h"

void RegisterTimelineClasses()
{
    URegistrar::Register<CPaneTable>();
    URegistrar::Register<CTrackViewPaneTable>();
    URegistrar::Register<CRulerView>();
    URegistrar::Register<CMarkerView>();
    URegistrar::Register<CMiniTimelineControl>();
    URegistrar::Register<CViewDivider>();
}
