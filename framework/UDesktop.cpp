/*
 * Selects, shows and hides framework windows while reading the native z-order and activation
 * afresh on each call, with no window list of its own. The fetch helpers find a window's
 * neighbours by layer; the operations then deactivate the window that loses its place, move or
 * show the native one, and activate it where no modal window prevents that. Showing and hiding a
 * modal window also switch the input of the other windows off and on.
 */
#include "framework/UDesktop.h"
#include "framework/LWindow.h"
#include "port/LException.h"
#include "port/WindowManager.h"

namespace {

LWindow* WindowOf(HWND handle)
{
    return LWindow::FetchWindowObject(handle);
}

bool IsModal(const LWindow* w) { return w->HasAttribute(windAttr_Modal); }
bool IsFloating(const LWindow* w) { return w->HasAttribute(windAttr_Floating); }
// Defined by the absence of the other two bits, so windAttr_Regular itself is never tested.
bool IsRegular(const LWindow* w) { return !IsModal(w) && !IsFloating(w); }

// Walking down from the top: the first natively visible window of the layer; the walk ends at a
// program window without a framework window.
template <typename Test>
LWindow* FetchTop(Test inLayer)
{
    for (HWND h = FirstProgramWindow(); h != nullptr; h = GetNextProgramWindow(h)) {
        LWindow* w = WindowOf(h);
        if (w == nullptr)
            return nullptr;
        if (inLayer(w) && IsWindowVisible(h))
            return w;
    }
    return nullptr;
}

// Walking up from the bottom: the first window of the layer, visible or not.
template <typename Test>
LWindow* FetchBottom(Test inLayer)
{
    for (HWND h = LastProgramWindow(); h != nullptr; h = GetPreviousProgramWindow(h)) {
        LWindow* w = WindowOf(h);
        if (w == nullptr)
            return nullptr;
        if (inLayer(w))
            return w;
    }
    return nullptr;
}

void EnableOthers(HWND except, BOOL enable)
{
    // The walk stops at the first window without a framework object, and windows below that one
    // keep their state.
    for (HWND h = FirstProgramWindow(); h != nullptr; h = GetNextProgramWindow(h)) {
        if (WindowOf(h) == nullptr)
            return;
        if (h != except)
            EnableWindow(h, enable);
    }
}

}  // namespace

LWindow* UDesktop::FetchTopModal()
{
    // Goes by activation, not z-order: a visible modal window that is not the active one does not
    // count.
    LWindow* w = WindowOf(ActiveNativeWindow());
    return (w != nullptr && IsModal(w)) ? w : nullptr;
}

bool UDesktop::FrontWindowIsModal()
{
    return FetchTopModal() != nullptr;
}

LWindow* UDesktop::FetchTopFloater()
{
    return FetchTop(IsFloating);
}

LWindow* UDesktop::FetchTopRegular()
{
    return FetchTop(IsRegular);
}

LWindow* UDesktop::FetchBottomFloater()
{
    return FetchBottom(IsFloating);
}

LWindow* UDesktop::FetchBottomModal()
{
    return FetchBottom(IsModal);
}

bool UDesktop::WindowIsSelected(LWindow* window)
{
    if (IsModal(window))
        return FetchTopModal() == window;
    if (IsFloating(window))
        return FetchTopFloater() == window;
    return FetchTopRegular() == window;
}

void UDesktop::SelectDeskWindow(LWindow* window)
{
    if (WindowIsSelected(window))
        return;
    // Read before Deactivate and the activation below can change the answer. Behind an active
    // modal window, a floating or regular window is only placed in its layer.
    bool activate = !FrontWindowIsModal();
    LWindow* behind = nullptr;
    if (IsModal(window)) {
        Deactivate();
        activate = true;
    } else if (IsFloating(window)) {
        behind = FetchBottomModal();
    } else {
        if (LWindow* top = FetchTopRegular())
            top->DeactivateWindow();
        // With M, F1, F2, R1, R2 from the top, selecting R2 puts it behind F2 and above R1. Hidden
        // floaters count too, so the window stays below them when they are shown later.
        behind = FetchBottomFloater();
        if (behind == nullptr)
            behind = FetchBottomModal();
    }
    HWND h = window->GetNativeWindow();
    // Activation raises a window to the top, so it comes before the window takes its place.
    if (activate && ActiveNativeWindow() != h)
        SetActiveWindow(h);
    if (behind == nullptr)
        BringToFront(h);
    else
        SendBehind(h, behind->GetNativeWindow());
}

void UDesktop::ShowDeskWindow(LWindow* window)
{
    HWND h = window->GetNativeWindow();
    bool activate = !FrontWindowIsModal();
    if (IsModal(window)) {
        activate = true;
        // Only the windows above h are looked at. A visible modal window among them keeps the
        // activation, and then the others are not disabled on behalf of this one.
        for (HWND w = FirstProgramWindow(); w != nullptr && w != h; w = GetNextProgramWindow(w)) {
            LWindow* other = WindowOf(w);
            if (other != nullptr && IsModal(other) && other->IsVisible()) {
                activate = false;
                break;
            }
        }
        if (activate) {
            Deactivate();
            EnableOthers(h, FALSE);
        }
    } else if (IsRegular(window) && activate) {
        // An active regular window higher up keeps its activation. Otherwise the top visible
        // regular window is deactivated before h appears, because once shown, h itself could be
        // the one found.
        for (HWND w = FirstProgramWindow(); w != nullptr && w != h; w = GetNextProgramWindow(w)) {
            LWindow* other = WindowOf(w);
            if (other != nullptr && IsRegular(other) && other->IsActive()) {
                activate = false;
                break;
            }
        }
        if (activate)
            if (LWindow* top = FetchTopRegular())
                top->DeactivateWindow();
    }
    ShowHide(h, true);
    // The qualified call runs the view's own step, not the override in LWindow.
    window->LView::Show();
    if (activate)
        window->ActivateWindow();
}

void UDesktop::HideDeskWindow(LWindow* window)
{
    HWND h = window->GetNativeWindow();
    if (h == nullptr)
        return;
    if (IsModal(window)) {
        // Noted before hiding, since hiding the active window moves the activation. The others are
        // enabled first because Windows does not hand the activation to a disabled window.
        const bool wasActive = ActiveNativeWindow() == h;
        EnableOthers(h, TRUE);
        ShowHide(h, false);
        window->LView::Hide();
        if (wasActive)
            Activate();
    } else if (IsFloating(window)) {
        ShowHide(h, false);
        window->LView::Hide();
    } else {
        // FetchTop counts only visible windows, so asking before and after the hiding gives the
        // old and the new top. Only hiding the old top passes the activation on and moves the
        // hidden window below its successor.
        LWindow* top = FetchTopRegular();
        ShowHide(h, false);
        window->LView::Hide();
        LWindow* next = FetchTopRegular();
        if (window == top && next != nullptr && next != window) {
            if (!FrontWindowIsModal())
                next->ActivateWindow();
            SendBehind(h, next->GetNativeWindow());
        }
    }
}

void UDesktop::Deactivate()
{
    for (HWND h = FirstProgramWindow(); h != nullptr; h = GetNextProgramWindow(h)) {
        LWindow* w = WindowOf(h);
        if (w == nullptr)
            return;
        w->DeactivateWindow();
    }
}

// Restores the layering only; no window gets ActivateWindow from here.
void UDesktop::Activate()
{
    NormalizeWindowOrder();
}

void UDesktop::NormalizeWindowOrder()
{
    // Carried over from the modal pass to the floating one, so the first floater lands right
    // behind the last modal window. From R1, F1, M1, F2 the first pass gives M1, R1, F1, F2 and
    // the second M1, F1, F2, R1. Regular windows are never moved; they sink as the others rise,
    // and order within a layer is kept.
    HWND lastPlaced = nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        auto inLayer = pass == 0 ? IsModal : IsFloating;
        HWND h = FirstProgramWindow();
        while (h != nullptr) {
            HWND next = GetNextProgramWindow(h);  // taken before h moves
            LWindow* w = WindowOf(h);
            if (w != nullptr && inLayer(w)) {
                if (lastPlaced == nullptr) {
                    if (h != FirstProgramWindow())
                        BringToFront(h);
                } else if (GetNextProgramWindow(lastPlaced) != h) {
                    SendBehind(h, lastPlaced);
                }
                lastPlaced = h;
            }
            h = next;
        }
    }
}

void UDesktop::Resume()
{
    throw LException(-4);
}
