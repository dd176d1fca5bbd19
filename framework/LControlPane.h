// A control that draws and tracks through an implementation object, made through the registry
// by the implementation class ID its creator hands over, owned and deleted by the control.
#pragma once
#include "framework/LControl.h"
#include "framework/LControlImp.h"
#include "framework/UReanimator.h"

class LControlPane : public LControl {
public:
    // LControl's stream data; the implementation is then made and reads its own data (control
    // kind, text traits, title) from the same stream.
    LControlPane(LStream* stream, ClassIDT impId);
    LControlPane(const SPaneInfo& pane, ClassIDT impId, int16_t controlKind, ConstStr255Param title,
                 int16_t textTraitsId, MessageT valueMessage, int32_t value, int32_t minValue, int32_t maxValue,
                 int32_t refCon = 0);
    ~LControlPane() override;

    LControlImp* GetControlImp() const { return mControlImp; }

    void SetValue(int32_t value) override;  // the implementation hears it first
    void SetMinValue(int32_t value) override;
    void SetMaxValue(int32_t value) override;
    StringPtr GetDescriptor(Str255 descriptor) const override;
    void SetDescriptor(ConstStr255Param descriptor) override;
    int16_t GetTextTraitsID() const { return mControlImp->GetTextTraitsID(); }
    void SetTextTraitsID(int16_t id) { mControlImp->SetTextTraitsID(id); }

    int16_t FindHotSpot(Point where) const override { return mControlImp->FindHotSpot(where); }
    bool PointInHotSpot(Point where, int16_t hotSpot) const override
    {
        return mControlImp->PointInHotSpot(where, hotSpot);
    }
    bool TrackHotSpot(int16_t hotSpot, Point where, int16_t modifiers) override
    {
        return mControlImp->TrackHotSpot(hotSpot, where, modifiers);
    }
    void HotSpotAction(int16_t hotSpot, bool currInside, bool prevInside) override
    {
        mControlImp->HotSpotAction(hotSpot, currInside, prevInside);
    }
    void DoneTracking(int16_t hotSpot, bool goodTrack) override { mControlImp->DoneTracking(hotSpot, goodTrack); }

protected:
    // For controls that read more of their stream before they make their implementation.
    explicit LControlPane(LStream* stream);
    // Makes the implementation from values; an ID with no implementation class gets the plain
    // one, which draws nothing.
    void MakeControlImp(ClassIDT impId, int16_t controlKind, ConstStr255Param title, int16_t textTraitsId,
                        int32_t refCon);

    void FinishCreateSelf() override { mControlImp->FinishCreateSelf(); }
    void DrawSelf() override { mControlImp->DrawSelf(); }
    void ShowSelf() override { mControlImp->ShowSelf(); }
    void HideSelf() override { mControlImp->HideSelf(); }
    void ActivateSelf() override { mControlImp->ActivateSelf(); }
    void DeactivateSelf() override { mControlImp->DeactivateSelf(); }
    void EnableSelf() override { mControlImp->EnableSelf(); }
    void DisableSelf() override { mControlImp->DisableSelf(); }

    LControlImp* mControlImp = nullptr;
};
