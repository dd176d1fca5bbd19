/*
 * Small stateless helpers that row cells call to set, restyle, show, shift and indent their panes
 * and to read or edit the name field. The one running value, the indentation already applied,
 * belongs to the caller and passes through Indent by reference. Most helpers that take a pane
 * pointer accept null and then do nothing.
 */
#include "editor/timeline/RowControls.h"
#include "editor/controls/CBevelButton.h"
#include "editor/curves/CBaseCellView.h"
#include "framework/LCommander.h"
#include "framework/LControl.h"
#include "framework/LGABevelButtonImp.h"
#include <cstring>
#include <memory>

namespace RowControls {

void SetQuietly(LControl& control, int32_t value)
{
    const bool wasBroadcasting = control.IsBroadcasting();
    control.StopBroadcasting();
    control.SetValue(value);
    // A control that was already silent on entry stays silent.
    if (wasBroadcasting)
        control.StartBroadcasting();
}

void Flatten(CBevelButton& button, LView& cell)
{
    button.SetColorSource(&cell);
    if (auto* imp = dynamic_cast<LGABevelButtonImp*>(button.GetControlImp()))
        imp->SetBevelWidth(-1);
}

void ShowIf(LPane& pane, bool show)
{
    if (show)
        pane.Show();
    else
        pane.Hide();
}

void ShiftBy(int16_t dh, LPane* a, LPane* b)
{
    if (a != nullptr)
        a->MoveBy(dh, 0, true);
    if (b != nullptr)
        b->MoveBy(dh, 0, true);
}

int16_t ExpandValue(const void* parameter)
{
    return parameter != nullptr ? int16_t(*static_cast<const int32_t*>(parameter) & 0xFFFF) : 0;
}

int16_t IndentFor(int16_t depth)
{
    return depth > 1 ? int16_t((depth - 1) * kIndentPerLevel) : 0;
}

void Indent(int16_t& applied, int16_t depth, LPane* a, LPane* b)
{
    const int16_t indent = IndentFor(depth);
    // Only the difference is moved: with 12 applied, depth 3 asks for 24 and moves 12 more, while
    // depth 1 asks for 0 and moves back 12.
    const int16_t dh = int16_t(indent - applied);
    applied = indent;
    if (dh == 0)
        return;
    if (a != nullptr)
        a->MoveBy(dh, 0, false);
    if (b != nullptr)
        b->MoveBy(dh, 0, false);
}

void BroadcastPath(LBroadcaster& from, MessageT message, const NodePath& path)
{
    // The copy is freed even if a listener throws; a listener that needs the path later must copy
    // it.
    std::unique_ptr<NodePath> copy(new NodePath(path));
    from.BroadcastMessage(message, copy.get());
}

uint8_t FindHitPartBesideName(CBaseCellView& cell, Point portPoint, LPane* nameField)
{
    LPane* hit = cell.FindSubPaneHitBy(portPoint.h, portPoint.v);
    if (hit != nullptr && hit != nameField)
        return hitPart_Subpane;
    // The qualified call skips overrides, so a cell's own FindHitPart can call this without
    // recursing.
    return cell.CBaseCellView::FindHitPart(portPoint);
}

void SetNameTitle(LPane* nameField, ConstStr255Param title)
{
    if (nameField == nullptr)
        return;
    Str255 copy;
    // The length byte counts too: a title of 5 characters copies 6 bytes.
    std::memcpy(copy, title, size_t(title[0]) + 1);
    nameField->SetDescriptor(copy);
}

StringPtr GetNameTitle(LPane* nameField, Str255 out)
{
    out[0] = 0;
    if (nameField != nullptr)
        nameField->GetDescriptor(out);
    return out;
}

void BeginNameEdit(LPane* nameField)
{
    if (auto* field = dynamic_cast<LCommander*>(nameField))
        LCommander::SwitchTarget(field);
}

}  // namespace RowControls
