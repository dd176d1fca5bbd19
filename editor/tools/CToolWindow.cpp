/*
 * Connects the palette's panes to the user preferences and the player. Tool button messages arrive
 * in ListenToMessage and are stored as a preference, which SetRenderTree reads back to select the
 * button. Playback callbacks feed a rate counter, and the Show methods write pixel values, render
 * time and frame rate into text panes and redraw the window at once. FinishCreateSelf has to run
 * first, as it finds the tool group and links the panes.
 */
#include "editor/tools/CToolWindow.h"
#include "base/Host.h"
#include "editor/controls/CBumperPane.h"
#include "editor/player/CPlayerTimer.h"
#include "framework/LRadioGroupView.h"
#include "framework/LStaticText.h"
#include "port/LException.h"
#include "port/StringHelpers.h"
#include <cstdio>

namespace {

enum : int32_t { kCurrentToolItem = 40 };

// The panes the window listens to, in the order of its link list.
const PaneIDT kLinkedPanes[] = {'Arrw', 'Hand', 'Mgfy', 'AlpV', 'BluV', 'GrnV', 'RedV', 'FmRt', 'RndT'};
// The position in this array is the stored tool number, so it must agree with the cases in
// ListenToMessage.
const PaneIDT kToolButtons[] = {'Arrw', 'Hand', 'Mgfy'};

}  // namespace

CToolWindow::CToolWindow(LStream* stream) : LWindow(stream) {}

CToolWindow::~CToolWindow()
{
    try {
        // Sent from the destructor's body, while the base classes are still alive and the pointer
        // can still be used as a window.
        BroadcastMessage(msg_ToolWindowGone, this);
    } catch (...) {
        // A listener's failure must not escape a destructor.
    }
}

template <typename T>
T* CToolWindow::FindPane(PaneIDT id)
{
    T* pane = dynamic_cast<T*>(FindPaneByID(id));
    if (pane == nullptr)
        throw LException('nilP');
    return pane;
}

void CToolWindow::FinishCreateSelf()
{
    LWindow::FinishCreateSelf();
    // The group is required and its absence throws, whereas a linked pane that is missing or
    // cannot broadcast is skipped below.
    mToolGroup = FindPane<LRadioGroupView>('Tgrp');
    for (PaneIDT id : kLinkedPanes)
        if (auto* broadcaster = dynamic_cast<LBroadcaster*>(FindPaneByID(id)))
            broadcaster->AddListener(this);
}

void CToolWindow::ListenToMessage(MessageT message, void* parameter)
{
    // A button of the group that turns off says nothing about the tool.
    if (parameter != nullptr && *static_cast<const int32_t*>(parameter) == 0)
        return;
    uint8_t tool;
    switch (message) {
    case 'Arrw':
        tool = 0;
        break;
    case 'Hand':
        tool = 1;
        break;
    case 'Mgfy':
        tool = 2;
        break;
    default:
        // The value and readout panes are linked as well, but their messages leave the preference
        // alone.
        return;
    }
    UserPrefs& prefs = GetHost()->GetUserPrefs();
    // The value is stored before the change is announced, so whoever reacts to the item reads the
    // new tool.
    prefs.option40 = tool;
    prefs.MarkChanged(true, kCurrentToolItem);
}

void CToolWindow::SetRenderTree(RenderTree* document)
{
    RenderTreeDependent::SetRenderTree(document);
    const uint8_t tool = GetHost()->GetUserPrefs().option40;
    // A stored number of 3 or more would index past the three buttons; the selection is then left
    // as it is.
    if (tool < 3 && mToolGroup != nullptr)
        mToolGroup->SetCurrentRadioID(kToolButtons[tool]);
}

void CToolWindow::SetPaneText(PaneIDT id, ConstStr255Param text)
{
    FindPane<LStaticText>(id)->SetDescriptor(text);
}

void CToolWindow::ShowPixelValues(const uint8_t* pixel)
{
    const uint8_t blue = pixel[0], green = pixel[1], red = pixel[2], alpha = pixel[3];
    // All the panes are looked up before any is changed, so a missing one throws with the old
    // values still in place.
    LStaticText* texts[] = {FindPane<LStaticText>('RedV'), FindPane<LStaticText>('GrnV'),
                            FindPane<LStaticText>('BluV'), FindPane<LStaticText>('AlpV')};
    CBumperPane* swatch = FindPane<CBumperPane>('CswP');
    const uint8_t values[] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i) {
        Str255 text;
        IntToPString(values[i], text);
        texts[i]->SetDescriptor(text);
    }
    // Multiplying by 257 widens 8 bits to 16 over the full range: 255 becomes 65535.
    const RGBColor colour = {uint16_t(red * 257), uint16_t(green * 257), uint16_t(blue * 257)};
    swatch->SetColors(colour, colour, colour);
    swatch->Refresh();
    Refresh();
    // Refresh only marks the area for redrawing; this draws it now instead of waiting for the next
    // update event.
    UpdatePort();
}

void CToolWindow::ShowRenderTime(int32_t milliseconds)
{
    Str255 text;
    IntToPString(milliseconds, text);
    SetPaneText('RndT', text);
    Refresh();
    UpdatePort();
}

void CToolWindow::ShowFrameRate(float rate)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.2f", static_cast<double>(rate));
    Str255 text;
    CopyCToPascal(text, buffer);
    SetPaneText('FmRt', text);
    Refresh();
    UpdatePort();
}

void CToolWindow::PlayStarted()
{
    ShowFrameRate(0.0f);
    mRate.Start(CPlayerTimer::tickSource());
}

void CToolWindow::FramePlayed(int32_t)
{
    float rate = 0.0f;
    // The text is redrawn only when the counter reports a new rate, not on every frame.
    if (mRate.FramePlayed(CPlayerTimer::tickSource(), rate))
        ShowFrameRate(rate);
}

void CToolWindow::PlayStopped() { ShowFrameRate(0.0f); }
