/*
 * Shows a window with its title behind a "(placeholder)" label, and broadcasts the message chosen
 * at construction when it is deleted.
 */
#include "editor/app/CPlaceholderWindow.h"

#include "framework/UReanimator.h"
#include "port/QuickDraw.h"
#include "port/StringHelpers.h"

CPlaceholderWindow::CPlaceholderWindow(LStream* stream, MessageT deletedMessage)
    : CNoDeactivateWindow(stream), mDeletedMessage(deletedMessage)
{
}

CPlaceholderWindow::~CPlaceholderWindow()
{
    // The broadcaster base is destroyed only after this body, so its listeners can still be
    // reached.
    BroadcastMessage(mDeletedMessage, this);
}

void CPlaceholderWindow::DrawSelf()
{
    Rect frame;
    if (!CalcLocalFrameRect(frame))
        return;
    EraseRectangle(&frame);
    Str255 title = {0};
    GetDescriptor(title);
    Str255 text = {0};
    CopyCToPascal(text, "(placeholder) ");
    // The label takes 14 characters, leaving 241 for the title; a longer one is cut to fit the
    // length byte.
    const int room = 255 - text[0];
    const int count = title[0] < room ? title[0] : room;
    for (int i = 1; i <= count; ++i)
        text[text[0] + i] = title[i];
    // Updated last, because the loop uses the old length as its offset.
    text[0] = uint8_t(text[0] + count);
    PenMoveTo(int16_t(frame.left + 12), int16_t(frame.top + 24));
    DrawPascalString(text);
}

void CPlaceholderWindow::RegisterClasses()
{
    URegistrar::RegisterClass(ClassIDT(timeline_ID), ClassCreatorFunc([](LStream* stream) -> LPane* {
        return new CPlaceholderWindow(stream, 'tlWD');
    }));
}
