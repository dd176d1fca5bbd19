// The host's custom controls: edit fields, buttons, spinners and rollup windows, placed in dialog
// templates by their window class names and reached through interfaces that each Get... hands
// out and each Release... gives back.
#pragma once
#include "sdk/max/MaxExport.h"
#include "sdk/max/MaxTypes.h"

// Window classes, registered by InitCustomControls.
#define CUSTEDITWINDOWCLASS "CustEdit"
#define CUSTBUTTONWINDOWCLASS "CustButton"
#define SPINNERWINDOWCLASS "SpinnerControl"
#define ROLLUPWINDOWCLASS "RollupWindow"

// Sent to the parent: an edit field's Enter (wParam the control id, lParam its window).
const UINT WM_CUSTEDIT_ENTER = WM_USER + 685;
// Sent to the parent by a spinner: LOWORD(wParam) the control id, HIWORD(wParam) TRUE while the
// user drags, lParam the spinner's ISpinnerControl.
const UINT CC_SPINNER_CHANGE = WM_USER + 600;
const UINT CC_SPINNER_BUTTONDOWN = WM_USER + 601;
const UINT CC_SPINNER_BUTTONUP = WM_USER + 602;

const int CBT_PUSH = 0;
const int CBT_CHECK = 1;

// How a spinner writes its value into the edit field it is linked to.
const int EDITTYPE_INT = 0;
const int EDITTYPE_FLOAT = 1;

class ICustomControl {
public:
    virtual ~ICustomControl() {}
    virtual HWND GetHwnd() = 0;
    virtual void Enable(BOOL onOff = TRUE) = 0;
    void Disable() { Enable(FALSE); }
    virtual BOOL IsEnabled() = 0;
};

class ICustEdit : public ICustomControl {
public:
    virtual void GetText(char* text, int count) = 0;
    virtual void SetText(const char* text) = 0;
    virtual void SetText(int value) = 0;
    // The text as an integer; valid (when given) tells whether it was one.
    virtual int GetInt(BOOL* valid = nullptr) = 0;
    virtual float GetFloat(BOOL* valid = nullptr) = 0;
};

class ICustButton : public ICustomControl {
public:
    virtual void SetType(int type) = 0;
    virtual void SetCheck(BOOL checked) = 0;
    virtual BOOL IsChecked() = 0;
    virtual void SetHighlightColor(COLORREF colour) = 0;
    virtual COLORREF GetHighlightColor() = 0;
    virtual void SetText(const char* text) = 0;
};

class ISpinnerControl : public ICustomControl {
public:
    virtual int GetIVal() = 0;
    virtual float GetFVal() = 0;
    // With notify the parent gets CC_SPINNER_CHANGE.
    virtual void SetValue(int value, int notify) = 0;
    virtual void SetValue(float value, int notify) = 0;
    virtual void SetLimits(int minimum, int maximum, int limitCurrent = TRUE) = 0;
    virtual void SetScale(float scale) = 0;
    virtual void LinkToEdit(HWND edit, int type) = 0;
    virtual void SetIndeterminate(BOOL on = TRUE) = 0;
    virtual BOOL IsIndeterminate() = 0;
};

// A column of rollup pages, each a dialog under a title bar that opens and closes it.
class IRollupWindow {
public:
    virtual ~IRollupWindow() {}
    // The new page's index, or -1.
    virtual int AppendRollup(HINSTANCE instance, const char* dialogTemplate, DLGPROC proc, const char* title,
                             LPARAM param = 0, DWORD flags = 0) = 0;
    virtual void DeleteRollup(int index, int count) = 0;
    virtual int GetNumPanels() = 0;
    virtual HWND GetPanelDlg(int index) = 0;
    // The index of the page whose dialog is the window, or -1.
    virtual int GetPanelIndex(HWND page) = 0;
    virtual void SetPageDlgHeight(int index, int height) = 0;
    virtual int GetPageDlgHeight(int index) = 0;
    virtual BOOL IsPanelOpen(int index) = 0;
    virtual void SetPanelOpen(int index, BOOL open, BOOL ignoreFlags = TRUE) = 0;
    virtual HWND GetHwnd() = 0;
};

CoreExport void InitCustomControls(HINSTANCE instance);

// Null when the window is not such a control.
CoreExport ICustEdit* GetICustEdit(HWND control);
CoreExport void ReleaseICustEdit(ICustEdit* edit);
CoreExport ICustButton* GetICustButton(HWND control);
CoreExport void ReleaseICustButton(ICustButton* button);
CoreExport ISpinnerControl* GetISpinner(HWND control);
CoreExport void ReleaseISpinner(ISpinnerControl* spinner);
CoreExport IRollupWindow* GetIRollup(HWND control);
CoreExport void ReleaseIRollup(IRollupWindow* rollup);

// Links the spinner to the edit as an integer spinner with the limits and value; the spinner
// interface, to be released, or null.
CoreExport ISpinnerControl* SetupIntSpinner(HWND dialog, int spinnerId, int editId, int minimum, int maximum,
                                            int value);

// Stand-in only: how many interfaces are handed out and not yet released.
CoreExport int HeldCustomControlCount();
