/*
 * Edits a track's name in place and turns the result into an undoable action. The field keeps no
 * document or path: each show and commit asks the owner view for them, so it works on the node the
 * owner names at that moment. Text comes in through ShowModelValue and leaves through CommitText,
 * which puts the old name back when the track would not keep the new one.
 */
#include "editor/fields/CTrackNameEditField.h"
#include "editor/document/RenderTree.h"
#include "editor/undo/SettingsActions.h"
#include "engine/EffectTrack.h"
#include "engine/RenderTreeNode.h"
#include "framework/LView.h"
#include "port/LException.h"
#include "port/QuickDraw.h"

CTrackNameOwner& CTrackNameEditField::Owner() const
{
    auto* owner = dynamic_cast<CTrackNameOwner*>(ownerView);
    if (owner == nullptr || owner->GetNameDocument() == nullptr)
        throw LException('nilP');
    return *owner;
}

void CTrackNameEditField::ShowModelValue()
{
    CTrackNameOwner& owner = Owner();
    const NodePath path = owner.GetNamePath();
    RenderTreeNode* node = ThrowIfNil(owner.GetNameDocument()->FindNodeByPath(path));
    Str255 name;
    node->GetName(name);
    SetDescriptor(name);
    Refresh();
}

bool CTrackNameEditField::HandleKeyPress(const EventRecord& event)
{
    const bool escape = (event.message == WM_KEYDOWN || event.message == WM_CHAR) && event.wParam == VK_ESCAPE;
    if (!escape)
        return CStaticEditField::HandleKeyPress(event);
    // The old name goes in before the listeners hear of the end, because one of them may move the
    // target itself; the second IsTarget test below covers that case.
    if (IsTarget()) {
        ShowModelValue();
        BroadcastMessage(msg_TargetOffDuty, nullptr);
        // Nobody moved the target: hand it back up, which commits nothing now.
        if (IsTarget() && GetSuperCommander() != nullptr)
            LCommander::SwitchTarget(GetSuperCommander());
    }
    return true;
}

void CTrackNameEditField::CommitText()
{
    CTrackNameOwner& owner = Owner();
    Str255 name;
    GetDescriptor(name);
    // A name the track would not keep (it becomes "Track 12" on the next undo, redo or opening)
    // leaves the old one.
    const auto* track = dynamic_cast<const EffectTrack*>(owner.GetNameDocument()->FindNodeByPath(owner.GetNamePath()));
    if (track != nullptr && !track->KeepsName(name)) {
        ShowModelValue();
        return;
    }
    PostAction(new CTrackNameChangeAction(name, owner.GetNameDocument(), owner.GetNamePath()));
}

void CTrackNameEditField::BeTarget()
{
    FocusDraw();
    SelectAll();
    CStaticEditField::BeTarget();
}

void CTrackNameEditField::DrawSelf()
{
    if (IsOnDuty()) {
        LEditField::DrawSelf();
        return;
    }
    // Unlike Owner(), drawing puts up with a missing owner and uses a mid grey instead of
    // throwing. The port's back colour is saved and put back, as other panes draw with it too.
    auto* owner = dynamic_cast<CTrackNameOwner*>(ownerView);
    RGBColor back, background = {0x9C28, 0x9C28, 0x9C28};
    if (owner != nullptr)
        background = owner->GetNameBackground();
    GetBackColor(&back);
    Rect frame;
    CalcLocalFrameRect(frame);
    SetBackColorRGB(&background);
    EraseRectangle(&frame);
    DrawFieldText(frame);
    SetBackColorRGB(&back);
}
