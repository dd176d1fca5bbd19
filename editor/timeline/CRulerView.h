// The time ruler above the track rows: ticks and time labels from frame 0 to the duration on the
// timeline's scale, the current-time line under its thumb, a click that moves the current time,
// and the auto-scroll of a dragged thumb.
#pragma once
#include "base/UserPrefs.h"
#include "framework/LBroadcaster.h"
#include "framework/LView.h"

#include <vector>

class CCTIThumbControl;
class CTickCounter;
class EditorHost;

class CRulerView : public LView, public LListener, public LBroadcaster, public UserPrefsListener {
public:
    enum : uint32_t { class_ID = 'rulV' };

    explicit CRulerView(LStream* stream);
    ~CRulerView() override;

    // Both must be given ('nilP'); makes the thumb and places it at frame 0.
    virtual void SetTickCounter(CTickCounter* counter, EditorHost* host);
    // One operation for both bases: the preferences' change message ('Prfs') arrives here too.
    void ListenToMessage(MessageT message, void* parameter) override;

    CCTIThumbControl* GetThumb() const { return mThumb; }
    // The label of a frame in the host's time view and format.
    void GetLabelText(int32_t frame, Str255 out) const;
    // The ticks as drawn: each one's frame, position, top and whether it carries its label.
    // Labels are measured in the port's current text traits.
    struct Tick {
        int32_t frame;
        int32_t x;
        int32_t top;
        bool labelled;
    };
    void LayOutTicks(std::vector<Tick>& ticks) const;

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    void DrawSelf() override;

private:
    CTickCounter* mTickCounter = nullptr;
    CCTIThumbControl* mThumb = nullptr;
    bool mBroadcastingTime = false;
    EditorHost* mHost = nullptr;
};
