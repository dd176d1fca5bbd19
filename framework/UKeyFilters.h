// The text record of an edit field and the framework's five key filters, which classify each
// key for the field's key handling.
//
// Key codes. A field's keys come from two native messages: typed characters as WM_CHAR, and the
// navigation keys Up, Down, End and Home as WM_KEYDOWN, whose value is a virtual-key code. The two
// overlap: '#', '$', '&', '(' and '.' are the codes of End, Home, Up, Down and Delete. So the key
// code handed to a filter carries a mark for keys that arrived as WM_KEYDOWN:
//   WM_CHAR:    key code = the character (0 to 255), character = the character;
//   WM_KEYDOWN: key code = kVirtualKeyMark | the virtual-key code, character = the virtual-key code.
// Filters compare virtual-key codes only for marked keys; an unmarked key is classified by its
// character alone (Backspace, 8, is the one control character both messages agree on).
#pragma once
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"

enum : uint16_t { kVirtualKeyMark = 0x0100 };

enum EKeyStatus : int16_t {
    keyStatus_Input = 0,      // insert the character
    keyStatus_TEDelete = 1,   // delete backwards
    keyStatus_TECursor = 2,   // an arrow key: the field does not handle it
    keyStatus_ExtraEdit = 3,  // End, Home, Page Up, Page Down, forward delete, Clear
    keyStatus_Ignore = 4,
    keyStatus_Reject = 5,     // beep
    keyStatus_PassUp = 6,     // to the next commander
};

// The text record of a field: only these fields are used. The text handle holds the text as a
// NUL-terminated string of at most kMaxTextLength characters.
struct TERec {
    Rect destRect;
    Rect viewRect;
    int16_t selStart;
    int16_t selEnd;
    int16_t teLength;
    Handle hText;
};
typedef Handle TEHandle;  // a Handle whose bytes are a TERec
inline TERec* GetTERec(TEHandle record)
{
    return static_cast<TERec*>(record->data);
}

typedef EKeyStatus (*TEKeyFilterFunc)(TEHandle record, uint16_t keyCode, uint16_t& character, uint16_t modifiers);

class UKeyFilters {
public:
    // Filter codes of view resources.
    enum : uint8_t {
        keyFilter_Integer = 1,
        keyFilter_AlphaNumeric = 2,
        keyFilter_PrintingChar = 3,
        keyFilter_NegativeInteger = 4,
        keyFilter_PrintingCharAndCR = 5,
    };
    // The filter of a code; any other code selects the printing-character filter.
    static TEKeyFilterFunc SelectTEKeyFilter(uint8_t code);

    // Digits.
    static EKeyStatus IntegerField(TEHandle record, uint16_t keyCode, uint16_t& character, uint16_t modifiers);
    // Letters and digits.
    static EKeyStatus AlphaNumericField(TEHandle record, uint16_t keyCode, uint16_t& character, uint16_t modifiers);
    // Every printing character; Return, Enter, Tab and Escape pass up.
    static EKeyStatus PrintingCharField(TEHandle record, uint16_t keyCode, uint16_t& character, uint16_t modifiers);
    // Digits, and a minus sign at the start of the text.
    static EKeyStatus NegativeIntegerField(TEHandle record, uint16_t keyCode, uint16_t& character,
                                           uint16_t modifiers);
    // Every printing character and Return.
    static EKeyStatus PrintingCharAndCRField(TEHandle record, uint16_t keyCode, uint16_t& character,
                                             uint16_t modifiers);

    // What every filter does with the editing keys, or -1 for a key that is for the filter's
    // own rule (a character to accept or refuse).
    static int16_t ClassifyEditingKey(uint16_t keyCode, uint16_t character);
    static bool IsPrintingChar(uint16_t character) { return character >= 0x20 && character != 0x7F && character <= 0xFF; }
    static bool IsActionKey(uint16_t keyCode, uint16_t character);
};
