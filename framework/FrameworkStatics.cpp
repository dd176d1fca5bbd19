#include "framework/FrameworkStatics.h"
#include "framework/LDropArea.h"
#include "framework/LPeriodical.h"
#include "framework/UReanimator.h"
#include "port/XOleManager.h"

void DisposeFrameworkStatics()
{
    URegistrar::DisposeClasses();
    LPeriodical::DisposeQueues();
    LDropArea::DisposeStatics();
    // OLE goes last: what came before may still have released OLE objects.
    ReleaseOleAtEditorClose();
}
