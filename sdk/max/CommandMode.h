// Command modes: what the viewports do with the mouse while a mode is current.
#pragma once
#include "sdk/max/Point3.h"
#include "sdk/max/MaxTypes.h"

// Mouse messages to a command mode's mouse procedure.
const int MOUSE_ABORT = 0;
const int MOUSE_POINT = 1;
const int MOUSE_MOVE = 2;
const int MOUSE_DBLCLICK = 3;
const int MOUSE_INIT = 4;
const int MOUSE_UNINIT = 5;
const int MOUSE_FREEMOVE = 6;
const int MOUSE_KEYBOARD = 7;
const int MOUSE_PROPCLICK = 8;

// Command classes and the standard modes.
const int PICK_COMMAND = 14;
const int CID_OBJSELECT = 1;

class INode;

class MouseCallBack {
public:
    virtual ~MouseCallBack() {}
    // 0 ends the mode's input.
    virtual int proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) { return 1; }
    virtual int override(int mode) { return mode; }
    virtual BOOL SupportAutoGrid() { return FALSE; }
};

class ChangeForegroundCallback {
public:
    virtual ~ChangeForegroundCallback() {}
    virtual BOOL IsValid() = 0;
    virtual void Invalidate() = 0;
    virtual void Validate() = 0;
    virtual void callback(TimeValue t) = 0;
};

class CommandMode {
public:
    virtual ~CommandMode() {}
    virtual int Class() = 0;
    virtual int SuperID() { return 0; }
    virtual int ID() = 0;
    virtual MouseCallBack* MouseProc(int* numPoints) = 0;
    virtual ChangeForegroundCallback* ChangeFGProc() = 0;
    virtual BOOL ChangeFG(CommandMode* oldMode) = 0;
    virtual void EnterMode() = 0;
    virtual void ExitMode() = 0;
};

class PickNodeCallback {
public:
    virtual ~PickNodeCallback() {}
    virtual BOOL Filter(INode* node) = 0;
};
