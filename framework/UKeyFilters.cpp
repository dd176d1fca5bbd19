/*
 * Sorts each key an edit field receives into a status: insert, delete, leave to the field's
 * editing, pass up or reject. SelectTEKeyFilter picks one of five filters, and each filter asks
 * three questions in the same order: is it an editing key, is it a character this field takes, is
 * it an action key. The first yes decides, and a key with no yes is rejected. The filters keep no
 * state; only NegativeIntegerField looks at the field's text record.
 */
#include "framework/UKeyFilters.h"
#include <windows.h>

namespace {
constexpr uint16_t kBackspace = 0x08, kTab = 0x09, kEnter = 0x03, kReturn = 0x0D, kEscape = 0x1B;
}

TEKeyFilterFunc UKeyFilters::SelectTEKeyFilter(uint8_t code)
{
    switch (code) {
    case keyFilter_Integer:
        return IntegerField;
    case keyFilter_AlphaNumeric:
        return AlphaNumericField;
    case keyFilter_NegativeInteger:
        return NegativeIntegerField;
    case keyFilter_PrintingCharAndCR:
        return PrintingCharAndCRField;
    default:
        return PrintingCharField;
    }
}

// A marked key leaves here with a status whatever it is, so a filter's own rule sees typed
// characters only. Code 0x128 is the Down arrow and gives keyStatus_TECursor, while a typed '('
// has code 0x28 without the mark, gives -1 and goes on to the filter.
int16_t UKeyFilters::ClassifyEditingKey(uint16_t keyCode, uint16_t character)
{
    if (keyCode & kVirtualKeyMark) {
        switch (keyCode & 0xFF) {
        case VK_BACK:
            return keyStatus_TEDelete;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            return keyStatus_TECursor;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_DELETE:
        case VK_CLEAR:
            return keyStatus_ExtraEdit;
        default:
            // Other key-downs carry no character.
            return keyStatus_PassUp;
        }
    }
    if (character == kBackspace)
        return keyStatus_TEDelete;
    return -1;
}

bool UKeyFilters::IsActionKey(uint16_t keyCode, uint16_t character)
{
    if (keyCode & kVirtualKeyMark)
        return false;
    return character == kReturn || character == kEnter || character == kTab || character == kEscape;
}

EKeyStatus UKeyFilters::IntegerField(TEHandle, uint16_t keyCode, uint16_t& character, uint16_t)
{
    const int16_t editing = ClassifyEditingKey(keyCode, character);
    if (editing >= 0)
        return EKeyStatus(editing);
    if (character >= '0' && character <= '9')
        return keyStatus_Input;
    if (IsActionKey(keyCode, character))
        return keyStatus_PassUp;
    return keyStatus_Reject;
}

EKeyStatus UKeyFilters::AlphaNumericField(TEHandle, uint16_t keyCode, uint16_t& character, uint16_t)
{
    const int16_t editing = ClassifyEditingKey(keyCode, character);
    if (editing >= 0)
        return EKeyStatus(editing);
    if ((character >= '0' && character <= '9') || (character >= 'A' && character <= 'Z') ||
        (character >= 'a' && character <= 'z'))
        return keyStatus_Input;
    if (IsActionKey(keyCode, character))
        return keyStatus_PassUp;
    return keyStatus_Reject;
}

EKeyStatus UKeyFilters::PrintingCharField(TEHandle, uint16_t keyCode, uint16_t& character, uint16_t)
{
    const int16_t editing = ClassifyEditingKey(keyCode, character);
    if (editing >= 0)
        return EKeyStatus(editing);
    if (IsPrintingChar(character))
        return keyStatus_Input;
    if (IsActionKey(keyCode, character))
        return keyStatus_PassUp;
    return keyStatus_Reject;
}

// The test for the minus reads selStart alone, so a selection that begins at 0 admits it as well
// as a bare insertion point. With a null record the position cannot be checked and the minus is
// rejected.
EKeyStatus UKeyFilters::NegativeIntegerField(TEHandle record, uint16_t keyCode, uint16_t& character, uint16_t)
{
    const int16_t editing = ClassifyEditingKey(keyCode, character);
    if (editing >= 0)
        return EKeyStatus(editing);
    if (character >= '0' && character <= '9')
        return keyStatus_Input;
    // A minus sign only where it becomes the first character.
    if (character == '-' && record != nullptr && GetTERec(record)->selStart == 0)
        return keyStatus_Input;
    if (IsActionKey(keyCode, character))
        return keyStatus_PassUp;
    return keyStatus_Reject;
}

EKeyStatus UKeyFilters::PrintingCharAndCRField(TEHandle, uint16_t keyCode, uint16_t& character, uint16_t)
{
    const int16_t editing = ClassifyEditingKey(keyCode, character);
    if (editing >= 0)
        return EKeyStatus(editing);
    // Return has to be tested before IsActionKey, which would pass it up; Enter, Tab and Escape
    // still go that way.
    if (IsPrintingChar(character) || character == kReturn)
        return keyStatus_Input;
    if (IsActionKey(keyCode, character))
        return keyStatus_PassUp;
    return keyStatus_Reject;
}
