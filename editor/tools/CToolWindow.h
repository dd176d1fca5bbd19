// The editor's floating palette: the preview's three mouse tools, the colour and channel values
// under the eyedropper, the achieved playback rate and the time of the last render.
#pragma once
#include "editor/document/RenderTreeDependent.h"
#include "editor/player/CPlayerClient.h"
#include "editor/player/FrameRateCounter.h"
#include "editor/player/PlayerReadout.h"
#include "framework/LBroadcaster.h"
#include "framework/LWindow.h"
#include <cstdint>

class LRadioGroupView;

class CToolWindow : public LWindow, public LListener, public LBroadcaster, public RenderTreeDependent, public CPlayerClient,
                    public PlayerReadout {
public:
    enum : uint32_t { class_ID = 'TbWd' };
    // Broadcast to the window's listeners as it goes; the parameter is the window.
    enum : MessageT { msg_ToolWindowGone = 'ttWD' };

    explicit CToolWindow(LStream* stream);
    ~CToolWindow() override;

    // The tool buttons set the current-tool preference and announce item 40.
    void ListenToMessage(MessageT message, void* parameter) override;
    // Also selects the button of the current-tool preference.
    void SetRenderTree(RenderTree* document) override;

    void PlayStarted() override;
    void FramePlayed(int32_t frame) override;
    void PlayStopped() override;

    // pixel: B, G, R, A.
    virtual void ShowPixelValues(const uint8_t* pixel);
    void ShowRenderTime(int32_t milliseconds) override;
    virtual void ShowFrameRate(float rate);

    LRadioGroupView* GetToolGroup() const { return mToolGroup; }

protected:
    void FinishCreateSelf() override;

private:
    // The pane of that ID as T; a missing pane or one of another kind throws 'nilP'.
    template <typename T>
    T* FindPane(PaneIDT id);
    void SetPaneText(PaneIDT id, ConstStr255Param text);

    FrameRateCounter mRate;
    LRadioGroupView* mToolGroup = nullptr;
};
