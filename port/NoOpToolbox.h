// Toolbox and Appearance calls the framework makes that have no work to do on Win32: each keeps
// its namesake's arguments, answers a fixed value and writes through none of its pointers.
// CompareText is the one working call of the group.
#pragma once
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"
#include <windows.h>

struct GDevice;
typedef GDevice** GDHandle;
struct ColorTable;
typedef ColorTable** CTabHandle;

// Balloon help is always off.
OSErr HMRemoveBalloon();
OSErr HMShowBalloon(const void* message, Point tip, const Rect* hotRect, void* tipProc, int16_t procId,
                    int16_t variant, int16_t method);
Boolean HMIsBalloon();
Boolean HMGetBalloons();
OSErr HMSetBalloons(Boolean on);

void BackPat(const void* pattern);
void PenPixPat(void* pixPat);

// There is no graphics-device list.
GDHandle GetDeviceList();
GDHandle GetMainDevice();
GDHandle GetNextDevice(GDHandle device);

int16_t GetSysDirection();  // 0: left to right
void SetSysDirection(int16_t direction);

OSStatus GetThemeTextColor(int16_t textColor, int16_t depth, Boolean colorDevice, RGBColor* color);
OSStatus GetThemeAccentColors(CTabHandle* colors);
OSStatus DrawThemeFocusRegion(HRGN region, Boolean hasFocus);

void SetGrowZone(void* growZone);
Handle GZSaveHnd();

int16_t LMGetSysFontFam();   // 0
int16_t LMGetSysFontSize();  // 10
uint8_t LMGetHiliteMode();   // 0
void LMSetSysFontFam(int16_t family);
void LMSetSysFontSize(int16_t size);
void LMSetHiliteMode(uint8_t mode);
void LMSetLastSPExtra(int32_t extra);

// The length argument itself.
int32_t VisibleLength(const void* text, int32_t length);
// The string stays unchanged; answers its length byte.
int16_t TruncString(int16_t width, Str255 text, int16_t truncWhere);
// Answers 0 and writes nothing: the caller's preset count of 1 stands.
int16_t StyledLineBreak(const void* text, int32_t textLength, int32_t textStart, int32_t textEnd, int32_t flags,
                        int32_t* textWidth, int32_t* textOffset);
// 'WIND' records are stored in the machine's own order and read as they are.
void ConvertWindowResource(void* windowRecord);

// Compares the first lengthA bytes of a with the first lengthB bytes of b as NUL-terminated
// texts (signed characters, the difference of the first differing pair, 0 when equal). The table
// is not used.
int16_t CompareText(const void* a, const void* b, int16_t lengthA, int16_t lengthB, Handle table);
