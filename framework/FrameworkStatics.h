// The framework's process-wide state is let go of at the end of every editor run, so that the next
// run inside the same loaded engine starts as the first did and nothing is left for the module's
// unloading, where OLE and windows must not be touched.
#pragma once

// Called once the application and its windows are gone: the class registry and the idler and
// repeater queues are emptied; drop areas: the drag handlers removed and the table emptied; then
// OLE is released (the clipboard rendered for other programs, and OLE shut down once nothing else
// uses it).
void DisposeFrameworkStatics();
