/*
 * Paints the About box and records its dismissal on a mouse-up. A paint is nested: buffered paint,
 * update region, the dialog's panes, then the two text lines; the previous port is put back last.
 */
#include "editor/app/StAboutBoxDialogHandler.h"

#include "framework/LWindow.h"
#include "framework/UTextTraits.h"
#include "port/QuickDraw.h"
#include "port/Regions.h"
#include "port/StringHelpers.h"
#include <cstdio>

void StAboutBoxDialogHandler::EventMouseUp(const EventRecord&)
{
    mMessage = kDismissed;
}

void StAboutBoxDialogHandler::GetProductLine(Str255 line)
{
    char text[256];
    // The buffer holds 255 characters and the terminator, and the length byte of a Pascal string
    // can count no more than 255.
    std::snprintf(text, sizeof(text), "%s version %s", "Zelko FX(tm)", "4.0.1.19");
    CopyCToPascal(line, text);
}

void StAboutBoxDialogHandler::GetNoticeLine(Str255 line)
{
    CopyCToPascal(line, "(c) Tavrin Software Inc. All rights reserved.");
}

void StAboutBoxDialogHandler::EventUpdate(const EventRecord&)
{
    if (mDialog == nullptr)
        return;
    XGrafPort* port = mDialog->GetWindowPort();
    XGrafPort* before = nullptr;
    GetPort(&before);
    // Painting validates the window even when drawing fails, so that no paint repeats forever.
    port->BeginPaintBuffered(mDialog->GetNativeWindow());
    HRGN update = NewRegion();
    try {
        port->SetOrigin(0, 0);
        port->BeginUpdate(mDialog->GetNativeWindow());
        CopyRgn(port->GetUpdateRegion(), update);
        SetPort(port);
        mDialog->Draw(update);
        // The baselines and CentredLeft count from the box's own corner, so origin and port are
        // set again after the panes have drawn.
        port->SetOrigin(0, 0);
        SetPort(port);
        UTextTraits::SetPortTextTraits(kTextTraits);
        Str255 line;
        GetProductLine(line);
        PenMoveTo(int16_t(CentredLeft(StringWidth(line))), kLine1Baseline);
        DrawPascalString(line);
        GetNoticeLine(line);
        PenMoveTo(int16_t(CentredLeft(StringWidth(line))), kLine2Baseline);
        DrawPascalString(line);
        port->EndUpdate(nullptr);
    } catch (...) {
        DisposeRegion(update);
        port->EndPaintBuffered();
        SetPort(before);
        throw;
    }
    DisposeRegion(update);
    port->EndPaintBuffered();
    SetPort(before);
}
