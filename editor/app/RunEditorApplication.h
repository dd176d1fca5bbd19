// The editor of a set-up call: runs the editing application over the document and answers the
// host's result word (0 when the edited settings were written back, 1 otherwise, also after any
// failure). Every run starts from clean framework tables and leaves them clean.
#pragma once
#include <cstdint>

class CPlayer;
class RenderTree;

int16_t RunEditorApplication(RenderTree& document);

// Makes the preview player of a run; none is made until one is installed (null: none).
typedef CPlayer* (*EditorPlayerMaker)(RenderTree& document);
EditorPlayerMaker SetEditorPlayerMaker(EditorPlayerMaker maker);

// Makes the application the editor that set-up calls run (through the engine's editor seam).
void InstallEditorApplication();
