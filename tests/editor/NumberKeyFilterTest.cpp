/*
 * Checks which keys a numeric field accepts, by calling NumberKeyFilter directly on a text record
 * built by hand, without a window or a real field. Typed passes a plain character and KeyDown a
 * marked virtual key, each with a fresh record that lives for one call. The two tests compare the
 * returned status with tables of text, selection and key.
 */
#include "editor/params/NumberKeyFilter.h"
#include "port/MemoryHandles.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <windows.h>

namespace {

// A field's text record holding a text and a selection.
class TextRecord {
public:
    TextRecord(const std::string& text, int16_t selStart, int16_t selEnd)
    {
        // The record is cleared first so that the fields not set below are zero instead of
        // leftover memory.
        mRecord = NewMemHandle(sizeof(TERec));
        std::memset(mRecord->data, 0, sizeof(TERec));
        TERec* te = GetTERec(mRecord);
        // One byte more than the text for its terminator, which teLength leaves out: "12.34" takes
        // 6 bytes and has length 5.
        te->hText = NewMemHandle(int32_t(text.size() + 1));
        std::memcpy(te->hText->data, text.c_str(), text.size() + 1);
        te->teLength = int16_t(text.size());
        te->selStart = selStart;
        te->selEnd = selEnd;
    }
    ~TextRecord()
    {
        // The text handle is stored inside the record, so it has to be disposed of before the
        // record.
        DisposeMemHandle(GetTERec(mRecord)->hText);
        DisposeMemHandle(mRecord);
    }
    // The destructor frees both handles, so a copy would free them a second time.
    TextRecord(const TextRecord&) = delete;
    TextRecord& operator=(const TextRecord&) = delete;
    TEHandle Get() const { return mRecord; }

private:
    TEHandle mRecord;
};

EKeyStatus Typed(const std::string& text, int16_t selStart, int16_t selEnd, char c)
{
    TextRecord record(text, selStart, selEnd);
    // Going through uint8_t keeps a character above 0x7F from being sign-extended: 0xE9 stays
    // 0x00E9 and does not become 0xFFE9.
    uint16_t character = uint8_t(c);
    return NumberKeyFilter(record.Get(), character, character, 0);
}

EKeyStatus KeyDown(uint16_t virtualKey)
{
    TextRecord record("1.5", 3, 3);
    uint16_t character = virtualKey;
    // The mark is what tells a key from a character with the same number: VK_HOME is 0x24, which
    // is also '$', and VK_DOWN is 0x28, which is also '('.
    return NumberKeyFilter(record.Get(), uint16_t(kVirtualKeyMark | virtualKey), character, 0);
}

}  // namespace

// The selection counts as already removed when a key is judged. In "12.34" with 4 to 5 selected
// one decimal is left, so a '5' makes two and is accepted; with the caret at 5 it would make
// three. A minus is accepted where the selection starts at 0.
TEST(NumberKeyFilter, PrintingCharactersFollowTheDecimalAndSignRules)
{
    const struct {
        const char* text;
        int16_t selStart, selEnd;
        char c;
        EKeyStatus expected;
    } cases[] = {
        {"12.34", 5, 5, '5', keyStatus_Reject},  // a third decimal
        {"12.34", 2, 2, '5', keyStatus_Input},   // caret before the point
        {"12.34", 0, 0, '5', keyStatus_Input},
        {"12.34", 3, 3, '5', keyStatus_Reject},  // just after the point, still three decimals
        {"12.34", 4, 5, '5', keyStatus_Input},   // replaces a decimal
        {"12.3", 4, 4, '5', keyStatus_Input},    // the second decimal
        {"12.", 3, 3, '5', keyStatus_Input},
        {"1234", 4, 4, '5', keyStatus_Input},    // no point: any number of digits
        {"", 0, 0, '0', keyStatus_Input},
        {"12.34", 2, 2, '.', keyStatus_Reject},  // a second point before the first
        {"12.34", 5, 5, '.', keyStatus_Reject},
        {"12.34", 2, 3, '.', keyStatus_Input},   // the selection covers the point
        {"12.34", 1, 3, '.', keyStatus_Input},
        {"12.34", 0, 2, '.', keyStatus_Reject},  // selection ends at the point: it stays
        {"1234", 2, 2, '.', keyStatus_Input},
        {"12.34", 0, 0, '-', keyStatus_Input},
        {"12.34", 0, 2, '-', keyStatus_Input},
        {"12.34", 2, 2, '-', keyStatus_Reject},  // in the middle
        {"12.34", 5, 5, '-', keyStatus_Reject},
        {"12", 2, 2, 'a', keyStatus_Reject},
        {"12", 2, 2, '+', keyStatus_Reject},
        {"12", 2, 2, ',', keyStatus_Reject},
        {"12", 2, 2, '$', keyStatus_Reject},     // the character of Home, typed
        {"12", 2, 2, '(', keyStatus_Reject},     // the character of Down, typed
    };
    for (const auto& c : cases)
        EXPECT_EQ(Typed(c.text, c.selStart, c.selEnd, c.c), c.expected)
            << '"' << c.text << "\" [" << c.selStart << ',' << c.selEnd << "] '" << c.c << "'";
}

TEST(NumberKeyFilter, EditingKeysGetTheirOwnStatuses)
{
    // Space and backspace are tried here as characters and below as marked keys, and must get the
    // same status both ways.
    EXPECT_EQ(Typed("1", 1, 1, ' '), keyStatus_PassUp);
    EXPECT_EQ(Typed("1", 1, 1, '\b'), keyStatus_TEDelete);
    EXPECT_EQ(Typed("1", 1, 1, '\r'), keyStatus_PassUp);
    EXPECT_EQ(Typed("1", 1, 1, '\x1B'), keyStatus_PassUp);
    EXPECT_EQ(Typed("1", 1, 1, '\t'), keyStatus_PassUp);
    const struct {
        uint16_t key;
        EKeyStatus expected;
    } keys[] = {
        {VK_SPACE, keyStatus_PassUp},    {VK_END, keyStatus_PassUp},      {VK_HOME, keyStatus_PassUp},
        {VK_BACK, keyStatus_TEDelete},   {VK_UP, keyStatus_TECursor},     {VK_DOWN, keyStatus_TECursor},
        {VK_PRIOR, keyStatus_ExtraEdit}, {VK_NEXT, keyStatus_ExtraEdit},  {VK_DELETE, keyStatus_ExtraEdit},
        {VK_CLEAR, keyStatus_ExtraEdit}, {VK_F5, keyStatus_PassUp},
    };
    for (const auto& k : keys)
        EXPECT_EQ(KeyDown(k.key), k.expected) << std::hex << k.key;
}
