// Toolbox calls with fixed answers, and CompareText.
#include "port/NoOpToolbox.h"

OSErr HMRemoveBalloon() { return noErr; }
OSErr HMShowBalloon(const void*, Point, const Rect*, void*, int16_t, int16_t, int16_t) { return noErr; }
Boolean HMIsBalloon() { return false; }
Boolean HMGetBalloons() { return false; }
OSErr HMSetBalloons(Boolean) { return noErr; }

void BackPat(const void*) {}
void PenPixPat(void*) {}

// A null first device ends a caller's walk over the devices before it starts.
GDHandle GetDeviceList() { return nullptr; }
GDHandle GetMainDevice() { return nullptr; }
GDHandle GetNextDevice(GDHandle) { return nullptr; }

int16_t GetSysDirection() { return 0; }
void SetSysDirection(int16_t) {}

OSStatus GetThemeTextColor(int16_t, int16_t, Boolean, RGBColor*) { return noErr; }
OSStatus GetThemeAccentColors(CTabHandle*) { return noErr; }
OSStatus DrawThemeFocusRegion(HRGN, Boolean) { return noErr; }

void SetGrowZone(void*) {}
Handle GZSaveHnd() { return nullptr; }

int16_t LMGetSysFontFam() { return 0; }
int16_t LMGetSysFontSize() { return 10; }
uint8_t LMGetHiliteMode() { return 0; }
void LMSetSysFontFam(int16_t) {}
void LMSetSysFontSize(int16_t) {}
void LMSetHiliteMode(uint8_t) {}
void LMSetLastSPExtra(int32_t) {}

int32_t VisibleLength(const void*, int32_t length) { return length; }
// A Str255 begins with its length byte, so a text of three characters answers 3 whatever the
// width.
int16_t TruncString(int16_t, Str255 text, int16_t) { return text[0]; }
int16_t StyledLineBreak(const void*, int32_t, int32_t, int32_t, int32_t, int32_t*, int32_t*) { return 0; }
void ConvertWindowResource(void*) {}

int16_t CompareText(const void* a, const void* b, int16_t lengthA, int16_t lengthB, Handle)
{
    // Each text ends at its given length or at an earlier NUL, as a NUL-terminated copy would.
    const signed char* textA = static_cast<const signed char*>(a);
    const signed char* textB = static_cast<const signed char*>(b);
    // Needs no bound of its own: past both lengths the two values are 0, which ends the loop. A
    // length of zero or less counts as an empty text.
    for (int i = 0;; ++i) {
        const int ca = i < lengthA ? textA[i] : 0;
        const int cb = i < lengthB ? textB[i] : 0;
        // For "ab" and "abc" the third pair is 0 and 99, so the answer is -99. Bytes from 0x80 up
        // are negative: 0xE9 counts as -23 and sorts before "A". The difference stays within -255
        // to 255 and fits the result type.
        if (ca != cb)
            return int16_t(ca - cb);
        if (ca == 0)
            return 0;
    }
}
