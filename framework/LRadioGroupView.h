// A view whose radio buttons are one group: when one turns on, the one that was on turns off.
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LView.h"
#include <vector>

class LRadioButton;

class LRadioGroupView : public LView, public LListener {
public:
    enum : uint32_t { class_ID = 'rgpv' };
    // The view data; the radio buttons are the subpanes read inside it.
    explicit LRadioGroupView(LStream* stream) : LView(stream) {}
    LRadioGroupView(const SPaneInfo& pane, const SViewInfo& view) : LView(pane, view) {}

    // Joins a radio button to the group (the subpanes join when the view is finished).
    void AddRadio(LRadioButton* radio);
    PaneIDT GetCurrentRadioID() const;
    LRadioButton* GetCurrentRadio() const;
    // Turns the radio on (and so the current one off); an unknown ID changes nothing.
    void SetCurrentRadioID(PaneIDT id);

    void ListenToMessage(MessageT message, void* parameter) override;

protected:
    void FinishCreateSelf() override;

private:
    std::vector<LRadioButton*> LiveRadios() const;
    void CollectRadios(LView* view);

    std::vector<LRadioButton*> mRadios;
    LRadioButton* mCurrent = nullptr;
};
