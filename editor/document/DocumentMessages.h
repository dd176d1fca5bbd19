// The messages the document's three broadcasters (the RenderTree, its KeyFrameShepherd and its
// TrackArchitect) send to the views; one numbering for all three. The parameter is null unless
// noted.
#pragma once
#include "framework/LAttachable.h"

enum : MessageT {
    msg_KeyFrameCreated = 0,
    msg_KeyFramesDeleted = 1,  // also parameter values removed
    msg_KeyFramesMoved = 2,
    msg_KeyFrameSelectionChanged = 3,
    msg_ValueChanged = 4,  // a parameter or option value
    msg_KeyFramesReset = 5,
    msg_StructureChanged = 6,
    msg_KeyFramesRestored = 7,
    msg_TrackStateChanged = 8,  // parameter: the track's NodePath
    msg_NodesRemoved = 10,
    msg_NodesInserted = 11,
    msg_NodeSelectionChanged = 12,
    msg_MediaChanged = 13,  // a channel's face or a node's media
    msg_DurationChanged = 14,
    msg_CurrentFrameChanged = 15,
    msg_EffectReplaced = 17,  // New, Open Settings; parameter: the action that replaced it, or null
    msg_InterpolationChanged = 18,
    msg_LockChanged = 19,
    msg_TrackTextChanged = 21,
    msg_RenderedChanged = 23,
    msg_FaceLayoutChanged = 24,  // parameter: the track's NodePath
    msg_NodeFlagsChanged = 25,
    msg_TrackRenamed = 27,
};
