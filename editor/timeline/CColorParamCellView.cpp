/*
 * Keeps a colour swatch and a colour parameter's stored word in step, in both directions.
 * SetRenderTree finds the node and takes the parameter code that later reads and writes depend on.
 * Document and time messages then lead to UpdateSwatch, while the swatch's own 'Colr' leads to
 * CommitSwatchColor, which posts an action. Both compare before they write, so a repeated message
 * neither redraws the swatch nor posts a change.
 */
#include "editor/timeline/CColorParamCellView.h"
#include "base/Host.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/KeyFrameShepherd.h"
#include "editor/document/ParamTree.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/RowControls.h"
#include "editor/undo/KeyFrameActions.h"
#include "engine/ParamValue.h"
#include "framework/LCommander.h"
#include "framework/LGAColorSwatchControl.h"
#include "framework/UReanimator.h"

using namespace RowControls;

CColorParamCellView::CColorParamCellView(LStream* stream) : CBaseParamCellView(stream) {}

void CColorParamCellView::FinishCreateSelf()
{
    CBaseParamCellView::FinishCreateSelf();
    mSwatch = Require<LGAColorSwatchControl>(*this, 'Colr');
    UReanimator::LinkListenerToControls(this, this, kControlList);
}

void CColorParamCellView::SetRenderTree(RenderTree* document)
{
    ThrowIfNil(document);
    CBaseParamCellView::SetRenderTree(document);
    auto* param = dynamic_cast<ParamNode*>(document->FindNodeByPath(mNodePath));
    if (param == nullptr)
        throw LException('nilP');
    // The code must be set before UpdateSwatch, which reads the parameter through it.
    mParamID = param->GetCode();
    UpdateSwatch();
}

void CColorParamCellView::AdjustControl()
{
    Indent(mIndent, mDepth, mTitlePane, nullptr);
}

// Multiplying by 257 repeats the byte in both halves of the channel: 0x80 becomes 0x8080 and 0xFF
// becomes 0xFFFF. SwatchToWord's shift by 8 gets the same byte back. The word's top byte is
// dropped.
RGBColor CColorParamCellView::WordToSwatch(uint32_t word)
{
    return RGBColor{uint16_t(((word >> 16) & 0xFF) * 257), uint16_t(((word >> 8) & 0xFF) * 257),
                    uint16_t((word & 0xFF) * 257)};
}

uint32_t CColorParamCellView::SwatchToWord(const RGBColor& colour)
{
    return 0xFF000000u | (uint32_t(colour.red >> 8) << 16) | (uint32_t(colour.green >> 8) << 8) |
           uint32_t(colour.blue >> 8);
}

void CColorParamCellView::UpdateSwatch()
{
    if (mRenderTree == nullptr || mSwatch == nullptr)
        return;
    // The word as stored: a colour carried through a float could lose its bits.
    const RGBColor shown = WordToSwatch(mRenderTree->GetShepherd().GetParamBits(mNodePath, mParamID));
    RGBColor current;
    mSwatch->GetSwatchColor(current);
    if (shown.red == current.red && shown.green == current.green && shown.blue == current.blue)
        return;
    // With broadcasting off, this set cannot come back as 'Colr' and be committed as if the user
    // had picked the colour.
    mSwatch->StopBroadcasting();
    mSwatch->SetSwatchColor(shown);
    mSwatch->StartBroadcasting();
    mSwatch->Refresh();
}

void CColorParamCellView::CommitSwatchColor()
{
    if (mRenderTree == nullptr || mSwatch == nullptr)
        return;
    RGBColor colour;
    mSwatch->GetSwatchColor(colour);
    const uint32_t picked = SwatchToWord(colour);
    KeyFrameShepherd& shepherd = mRenderTree->GetShepherd();
    // The same colour again would only fill the undo history.
    if (picked == shepherd.GetParamBits(mNodePath, mParamID))
        return;
    auto* action = new CParamChangeAction(mNodePath, &shepherd, mRenderTree->GetHost()->GetEffectTime(),
                                          BitsToFloat(picked), mParamID, true);
    // An action that is out of range is never posted, so it still belongs to this method and is
    // deleted here.
    if (!action->IsInRange()) {
        delete action;
        return;
    }
    LCommander::PostAnAction(action);
}

void CColorParamCellView::ListenToMessage(MessageT message, void*)
{
    switch (message) {
    case msg_KeyFrameCreated:
    case msg_KeyFramesDeleted:
    case msg_KeyFrameSelectionChanged:
    case msg_ValueChanged:
    case msg_KeyFramesReset:
    // Undo and Redo of a change only say that the list was restored: the swatch follows them too.
    case msg_KeyFramesRestored:
    case msg_DurationChanged:
    case 'CTIp':
        UpdateSwatch();
        break;
    case 'Colr':
        CommitSwatchColor();
        break;
    default:
        break;
    }
}
