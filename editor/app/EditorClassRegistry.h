// The class registry of an editor run: filled by the application's constructor (the framework's
// standard classes first, then the editor's own, whose implementation classes replace the
// framework's), emptied at the end of the run.
#pragma once

void RegisterEditorClasses();
