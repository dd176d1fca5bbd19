// A view whose radio buttons are one group: when one turns on, the one that was on turns off.
// Sticky bevel buttons (a click turns them on) join the group as radio buttons do.
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LView.h"
#include <vector>

class LControl;

class LRadioGroupView : public LView, public LListener {
public:
    enum : uint32_t { class_ID = 'rgpv' };
    // The view data; the radio buttons are the subpanes read inside it.
    explicit LRadioGroupView(LStream* stream) : LView(stream) {}
    LRadioGroupView(const SPaneInfo& pane, const SViewInfo& view) : LView(pane, view) {}

    // Joins a radio button to the group (the subpanes join when the view is finished).
    void AddRadio(LControl* radio);
    PaneIDT GetCurrentRadioID() const;
    LControl* GetCurrentRadio() const;
    // Turns the radio on (and so the current one off); an unknown ID changes nothing.
    void SetCurrentRadioID(PaneIDT id);

    void ListenToMessage(MessageT message, void* parameter) override;

protected:
    void FinishCreateSelf() override;

private:
    std::vector<LControl*> LiveRadios() const;
    void CollectRadios(LView* view);

    std::vector<LControl*> mRadios;
    LControl* mCurrent = nullptr;
};
