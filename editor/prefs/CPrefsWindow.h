// The preferences window ('PfWd', view resource 6): the host's user preferences in one window with
// OK and Cancel. Nothing changes until OK, which refuses an empty or out-of-range frame size or
// rate with the range alert, else writes back every control whose value differs, telling the
// preferences' listeners item by item, and saves the record to the ini store; Cancel and the close
// box drop the edits. The controls are looked up by pane ID whenever they are needed.
#pragma once
#include "engine/ContextDependent.h"
#include "framework/LBroadcaster.h"
#include "framework/LWindow.h"
#include <cstdint>

class RenderTree;
class UserPrefs;

class CPrefsWindow : public LWindow, public LListener, public ContextDependent {
public:
    enum : uint32_t { class_ID = 'PfWd' };
    enum : int16_t { kViewResource = 6 };
    enum : MessageT { msg_OK = 900, msg_Cancel = 901 };
    // How far "View Time" moves down when "Toggle Interpolation" is shown above it.
    enum : int16_t { kToggleRowOffset = 13 };

    explicit CPrefsWindow(LStream* stream);
    ~CPrefsWindow() override;

    // Binds the window to the effect and host, then shows the host's preferences in the controls,
    // adapted to what the host can do. A missing or mistyped pane throws 'nilP'.
    virtual void SetUp(EffectContext* owner, Host* host);
    // The edited document, told when the preferences renumber its rows; none by default.
    void SetDocument(RenderTree* document) { mDocument = document; }
    void ListenToMessage(MessageT message, void* parameter) override;
    // Every control into the preferences, marking each field that changed; the ini store is
    // written only when one did. The frame size and rate are taken only when typed and in range.
    // Answers whether anything changed.
    virtual bool SavePrefs();
    // The first frame size or rate field the user emptied or typed out of range: the stored value
    // is shown again, the range alert names the range and the field becomes the target. False
    // when every field can be taken.
    bool RefuseFrameSpecOutOfRange();

    // Popup items and the values they stand for; a value without an item shows none (item 0).
    static int16_t DefaultInterpolationToItem(int16_t value) { return int16_t(value - 3); }
    static int16_t ItemToDefaultInterpolation(int32_t item) { return int16_t(item + 3); }
    static int16_t ToggleInterpolationToItem(int16_t value);
    static int16_t ItemToToggleInterpolation(int32_t item);
    // Time view and preview quality.
    static int16_t ChoiceToItem(int16_t value) { return int16_t(value + 1); }
    static int16_t ItemToChoice(int32_t item) { return int16_t(item - 1); }
    static int16_t ResolutionToItem(int16_t value);
    static int16_t ItemToResolution(int32_t item);

protected:
    void FinishCreateSelf() override;
    void DrawSelf() override;

private:
    template <typename T>
    T* FindControl(PaneIDT id);
    UserPrefs& Prefs();
    // The close box's path, from the loop's next turn: the pressed button is one of the window's
    // panes and still on the stack.
    void CloseLater();

    RenderTree* mDocument = nullptr;
};
