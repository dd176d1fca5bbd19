/*
 * Erases the band, rules a line along its top and bottom edges, and follows the width that a
 * 'tvwC' message carries.
 */
#include "editor/timeline/CMarkerView.h"
#include "editor/timeline/StColorPenSaver.h"
#include "port/LException.h"

CMarkerView::CMarkerView(LStream* stream) : LView(stream) {}

CMarkerView::~CMarkerView() = default;

void CMarkerView::SetTickCounter(CTickCounter* counter)
{
    mTickCounter = ThrowIfNil(counter);
}

void CMarkerView::DrawSelf()
{
    FocusDraw();
    StColorPenSaver saver;
    Rect frame;
    CalcLocalFrameRect(frame);
    ApplyForeAndBackColors();
    EraseRectangle(&frame);
    PenMoveTo(frame.left, frame.top);
    PenLineTo(frame.right, frame.top);
    PenMoveTo(frame.left, int16_t(frame.bottom - 1));
    PenLineTo(frame.right, int16_t(frame.bottom - 1));
}

void CMarkerView::ListenToMessage(MessageT message, void* parameter)
{
    if (message == 'tvwC') {
        // The parameter must point to an unsigned 16-bit width. The height stays as it is, and
        // other messages are ignored.
        const uint16_t width = *static_cast<const uint16_t*>(parameter);
        ResizeImageTo(width, mFrameSize.height, true);
    }
}
