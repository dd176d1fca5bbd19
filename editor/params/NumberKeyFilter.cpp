#include "editor/params/NumberKeyFilter.h"
#include <cstring>
#include <windows.h>

namespace {

constexpr int kMaxDecimals = 2;

// The field's text, read no further than its handle reaches.
int TextLengthOf(const TERec& text)
{
    if (text.hText == nullptr || text.hText->data == nullptr)
        return 0;
    const int32_t size = GetMemHandleSize(text.hText);
    return size > 0 ? int(strnlen(static_cast<const char*>(text.hText->data), size_t(size))) : 0;
}

// The point's index in the field's text, or -1.
int PointIndexOf(const TERec& text)
{
    const int length = TextLengthOf(text);
    const char* chars = static_cast<const char*>(length > 0 ? text.hText->data : nullptr);
    for (int i = 0; i < length; ++i) {
        if (chars[i] == '.')
            return i;
    }
    return -1;
}

// The key-down keys: navigation and editing keys arrive marked, so a typed '$' or '.' is never
// taken for Home or Delete.
EKeyStatus ClassifyVirtualKey(uint16_t virtualKey)
{
    switch (virtualKey) {
    case VK_SPACE:
    case VK_END:
    case VK_HOME:
        // The application plays and moves in time with these.
        return keyStatus_PassUp;
    case VK_BACK:
        return keyStatus_TEDelete;
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
        return keyStatus_TECursor;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_DELETE:
    case VK_CLEAR:
        return keyStatus_ExtraEdit;
    default:
        return keyStatus_PassUp;
    }
}

}  // namespace

EKeyStatus NumberKeyFilter(TEHandle record, uint16_t keyCode, uint16_t& character, uint16_t)
{
    if (keyCode & kVirtualKeyMark)
        return ClassifyVirtualKey(uint16_t(keyCode & 0xFF));
    if (character == ' ')
        return keyStatus_PassUp;
    if (character == VK_BACK)
        return keyStatus_TEDelete;
    if (character < 0x20)
        return keyStatus_PassUp;

    TERec empty = {};
    const TERec& text = record != nullptr && record->data != nullptr && GetMemHandleSize(record) >= int32_t(sizeof(TERec))
                            ? *GetTERec(record)
                            : empty;
    const int point = PointIndexOf(text);
    if (character >= '0' && character <= '9') {
        const bool fewDecimals = point < 0 || TextLengthOf(text) - point <= kMaxDecimals;
        const bool replacing = text.selStart != text.selEnd;
        const bool beforePoint = point >= 0 && text.selStart <= point;
        return fewDecimals || replacing || beforePoint ? keyStatus_Input : keyStatus_Reject;
    }
    if (character == '.') {
        const bool replacesPoint = point >= 0 && text.selStart <= point && point < text.selEnd;
        return point < 0 || replacesPoint ? keyStatus_Input : keyStatus_Reject;
    }
    if (character == '-')
        return text.selStart == 0 ? keyStatus_Input : keyStatus_Reject;
    return keyStatus_Reject;
}
