// The question box, the colour picker, the key-down test and float colours.
#include "port/QuestionBox.h"
#include "port/EventRecord.h"
#include "port/Resources.h"
#include "port/StThreadWindowsHeld.h"
#include "port/StringHelpers.h"
#include <commdlg.h>

namespace {
const int16_t kQuestionList = 422;
const int16_t kCaptionList = 424;
const int16_t kProductCaptionItem = 1;

// The dialog edits the custom colours; they last for the life of the process.
COLORREF gCustomColors[16] = {};

uint16_t ColorComponent(float value)
{
    // Out-of-range products keep their low 16 bits; beyond 32 bits nothing meaningful is left.
    const double product = double(value) * 65535.0;
    // Written as a negated range test so that NaN, which fails both comparisons, also answers 0;
    // converting such a value to int32_t would be undefined.
    if (!(product > -2147483648.0 && product < 2147483648.0))
        return 0;
    // 1.0 gives 65535 and 0.5 gives 32767; 2.0 gives 131070, whose low 16 bits are 65534, and -1.0
    // gives 1.
    return uint16_t(int32_t(product));
}
} // namespace

bool AskYesNoCancel(HWND owner, int16_t item, bool* cancelled)
{
    Str255 question;
    Str255 caption;
    LoadIndexedString(question, kQuestionList, item);
    LoadIndexedString(caption, kCaptionList, kProductCaptionItem);
    char questionText[256];
    char captionText[256];
    CopyPascalToC(questionText, question);
    CopyPascalToC(captionText, caption);
    MessageBeep(MB_ICONQUESTION);
    int answer;
    {
        // The block ends held's lifetime as soon as the box returns, before the answer is looked
        // at.
        StThreadWindowsHeld held(owner);
        answer = MessageBoxA(owner, questionText, captionText, MB_YESNOCANCEL | MB_ICONQUESTION);
    }
    if (cancelled != nullptr)
        *cancelled = answer == IDCANCEL;
    return answer == IDYES;
}

bool PickColor(HWND owner, const void* unused, uint32_t* color)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(color);
    CHOOSECOLORA request = {};
    request.lStructSize = sizeof(request);
    request.hwndOwner = owner;
    // A COLORREF has red in its lowest byte where *color has blue, so the two ends change places:
    // bytes 10, 20, 30 become RGB(30, 20, 10). The write-back below reverses this.
    request.rgbResult = RGB(bytes[2], bytes[1], bytes[0]);
    request.lpCustColors = gCustomColors;
    // CC_RGBINIT makes the dialog start from rgbResult; without it the colour passed in would be
    // ignored.
    request.Flags = CC_RGBINIT | CC_FULLOPEN;
    BOOL chosen;
    {
        StThreadWindowsHeld held(owner);
        chosen = ChooseColorA(&request);
    }
    if (!chosen)
        return false;
    bytes[0] = GetBValue(request.rgbResult);
    bytes[1] = GetGValue(request.rgbResult);
    bytes[2] = GetRValue(request.rgbResult);
    return true;
}

Boolean IsKeyDown(int32_t virtualKey)
{
    // Only bit 15 of the state counts as down; the low toggle bit of keys such as Caps Lock is
    // masked away.
    return (ReadKeyState(virtualKey & 0xFFFF) & 0x8000) != 0;
}

void FloatToRGBColor(RGBColor* color, float red, float green, float blue)
{
    color->red = ColorComponent(red);
    color->green = ColorComponent(green);
    color->blue = ColorComponent(blue);
}
