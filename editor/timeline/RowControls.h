// What the timeline's row cells do with their controls: find them by pane ID and class, set them
// from the document without a broadcast, draw them flat on the row's colour, show or hide them,
// shift them when the window shows the rows' options, and hand a node path to listeners.
#pragma once
#include "editor/document/NodePath.h"
#include "framework/LBroadcaster.h"
#include "framework/LView.h"
#include "port/LException.h"

class CBaseCellView;
class CBevelButton;
class LControl;

namespace RowControls {

// How far the buttons move when the options are shown, the indentation of one level of nesting,
// and the room between a track's name and its first button.
enum : int16_t { kOptionShift = 56, kIndentPerLevel = 12, kNameGap = 5 };

// The subpane with the ID, of class T; 'nilP' when it is missing or of another class.
template <typename T>
T* Require(LView& cell, PaneIDT id)
{
    auto* pane = dynamic_cast<T*>(cell.FindPaneByID(id));
    if (pane == nullptr)
        throw LException('nilP');
    return pane;
}

// A value taken from the document posts nothing.
void SetQuietly(LControl& control, int32_t value);
// The button paints its background in the cell's colour and has no bevel (not redrawn now).
void Flatten(CBevelButton& button, LView& cell);
void ShowIf(LPane& pane, bool show);
// Moves the panes sideways, redrawing.
void ShiftBy(int16_t dh, LPane* a, LPane* b = nullptr);
// The 'expD' value: the low 16 bits of the int32 the window points at; 0 without one.
int16_t ExpandValue(const void* parameter);
// The indentation of a row at the depth (the path's length).
int16_t IndentFor(int16_t depth);
// Moves the panes right to the indentation of the depth, not redrawing; applied keeps what was
// moved before, so a second path does not indent twice.
void Indent(int16_t& applied, int16_t depth, LPane* a, LPane* b);
// A press on any subpane but the name field is the subpane's; elsewhere the cell's own parts.
uint8_t FindHitPartBesideName(CBaseCellView& cell, Point portPoint, LPane* nameField);
// The track's name in its name field (none without one), and editing it.
void SetNameTitle(LPane* nameField, ConstStr255Param title);
StringPtr GetNameTitle(LPane* nameField, Str255 out);
void BeginNameEdit(LPane* nameField);
// Broadcasts the message with a copy of the path that lives for the broadcast only.
void BroadcastPath(LBroadcaster& from, MessageT message, const NodePath& path);

}  // namespace RowControls
