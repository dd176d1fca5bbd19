// Pasted and dropped data comes from the clipboard or a drag, possibly written by another program:
// before a paste is posted, the whole of it is read once into a scratch copy, so that data which
// is short or broken is refused as a whole instead of pasting the part that could be read.
#pragma once
#include "editor/document/NodePath.h"
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"

class RenderTree;
class XDataHandler;

// True when data reads completely as a paste of that kind into the node at path: an effect stream
// for the track kinds, a keyframe list for keyframes (the node must have keyframes). Reading it
// changes nothing in the document, not even the duration an effect stream carries.
bool PasteDataIsReadable(RenderTree& document, const NodePath& path, OSType kind, Handle data);

// The flavor's data in a new handle for the caller when it is readable as above; else the
// handler's error, or eofErr for data that does not read (or that its reader throws on), and
// *data stays null.
OSErr ReadPastableFlavor(XDataHandler& handler, OSType kind, RenderTree& document, const NodePath& path,
                         Handle* data);
