#include "framework/FrameworkStatics.h"
#include "framework/LDropArea.h"
#include "port/XOleManager.h"

void DisposeFrameworkStatics()
{
    LDropArea::DisposeStatics();
    // OLE goes last: what came before may still have released OLE objects.
    ReleaseOleAtEditorClose();
}
