// Keeps the port's pen and colours for a block of drawing and puts them back at its end.
#pragma once
#include "port/QuickDraw.h"
#include "port/XGrafPort.h"

class StColorPenSaver {
public:
    StColorPenSaver()
    {
        GetForeColor(&mFore);
        GetBackColor(&mBack);
        GetPenState(&mPen);
    }
    ~StColorPenSaver()
    {
        SetPenState(&mPen);
        SetForeColorRGB(&mFore);
        SetBackColorRGB(&mBack);
    }
    StColorPenSaver(const StColorPenSaver&) = delete;
    StColorPenSaver& operator=(const StColorPenSaver&) = delete;

private:
    RGBColor mFore;
    RGBColor mBack;
    PenState mPen;
};
