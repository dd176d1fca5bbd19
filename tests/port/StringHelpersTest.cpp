/*
 * Checks the conversions between C strings, Pascal strings (a length byte, then up to 255
 * characters) and std::string. Small wrappers turn each call into a function that returns a
 * std::string, so one table can hold very different calls beside their expected text. Where a call
 * writes to an output, several wrappers fill it beforehand with a marker that would show up in the
 * result if it were left alone. Overlapping copies and the calls that work on string objects have
 * their own tests.
 */
#include "port/StringHelpers.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>

namespace {

std::string Text(ConstStr255Param s)
{
    // Takes the length from the first byte and not from a NUL, so zero bytes inside the string are
    // kept.
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// A Str255 from text (at most 255 characters).
struct P {
    Str255 s;
    explicit P(const std::string& t)
    {
        // The length byte wraps above 255: 300 would be stored as 44, while the copy below would
        // still write all 300 characters past the end of the array.
        s[0] = uint8_t(t.size());
        std::memcpy(s + 1, t.data(), t.size());
    }
};

std::string Chars(size_t n, char c = 'x')
{
    return std::string(n, c);
}

std::string ViaCopyCToPascal(const std::string& c)
{
    Str255 p;
    CopyCToPascal(p, c.c_str());
    return Text(p);
}

std::string ViaC2PStr(const std::string& c)
{
    // C2PStr needs a writable buffer, so it gets a copy; Text takes the characters out while that
    // copy still exists.
    std::string buffer = c + '\0';
    return Text(C2PStr(&buffer[0]));
}

std::string ViaP2CStr(const std::string& t)
{
    P p(t);
    return P2CStr(p.s);
}

std::string ViaCopyPascalToC(const std::string& t)
{
    P p(t);
    // Room for 255 characters, the NUL and one guard byte. The fill with '#' makes a write past
    // the NUL visible: "ab" must come back as a, b, NUL, '#'.
    char c[257];
    std::memset(c, '#', sizeof c);
    CopyPascalToC(c, p.s);
    return std::string(c, t.size() + 2);  // the characters, the NUL and an untouched byte
}

std::string Append(const std::string& a, const std::string& b)
{
    P p(a), q(b);
    AppendPString(p.s, q.s);
    return Text(p.s);
}

std::string AppendToItself(const std::string& a)
{
    P p(a);
    // Source and destination are the same buffer, so the length being changed is also the length
    // being read. From 200 characters only 55 more fit, giving 255.
    AppendPString(p.s, p.s);
    return Text(p.s);
}

std::string Equal(const std::string& a, const std::string& b)
{
    P p(a), q(b);
    return EqualPStrings(p.s, q.s) ? "equal" : "different";
}

std::string PInt(const std::string& t)
{
    P p(t);
    // Neither expected result contains 77, so "0/0" for text without a number proves that the
    // output is set to 0 as well as the return value.
    int32_t n = 77;
    int32_t r = PStringToInt(p.s, &n);
    return std::to_string(r) + "/" + std::to_string(n);
}

std::string IntP(int32_t v)
{
    Str255 p;
    IntToPString(v, p);
    return Text(p);
}

std::string IntS(int32_t v)
{
    // The old text shows that the result replaces the string and is not appended to it.
    std::string s = "old";
    IntToString(v, s);
    return s;
}

std::string FloatP(float v)
{
    Str255 p;
    FloatToPString(v, p);
    return Text(p);
}

std::string PFloat(const std::string& t)
{
    P p(t);
    char buffer[32];
    // %g drops trailing zeros, so the table can expect "2.5" and "0".
    std::snprintf(buffer, sizeof buffer, "%g", double(PStringToFloat(p.s)));
    return buffer;
}

std::string Lower(std::string s)
{
    LowerCaseString(s);
    return s;
}

std::string PToS(const std::string& t)
{
    P p(t);
    std::string s = "old";
    PStringToString(p.s, s);
    return s;
}

std::string SToP(const std::string& s)
{
    Str255 p;
    StringToPString(s, p);
    return Text(p);
}

} // namespace

TEST(StringHelpers, Conversions)
{
    struct Case {
        const char* what;
        std::function<std::string()> run;
        std::string expected;
    };
    // Expected texts with a NUL inside are built with an explicit length, since the constructor
    // would otherwise stop at it. The lowest int32_t is written as -2147483647 - 1 because
    // 2147483648 does not fit an int.
    const Case cases[] = {
        {"C to Pascal cuts 300 at 255", [] { return ViaCopyCToPascal(Chars(300)); }, Chars(255)},
        {"C2PStr cuts 300 at 255", [] { return ViaC2PStr(Chars(300)); }, Chars(255)},
        {"C2PStr short", [] { return ViaC2PStr("abc"); }, "abc"},
        {"CStringToPString", [] { Str255 p; CStringToPString("hi", p); return Text(p); }, "hi"},
        {"P2CStr", [] { return ViaP2CStr("abc"); }, "abc"},
        {"Pascal to C of empty writes one NUL", [] { return ViaCopyPascalToC(""); }, std::string("\0#", 2)},
        {"Pascal to C", [] { return ViaCopyPascalToC("ab"); }, std::string("ab\0#", 4)},
        {"Pascal to C of 255", [] { return ViaCopyPascalToC(Chars(255)); }, Chars(255) + std::string("\0#", 2)},
        {"append", [] { return Append("ab", "cd"); }, "abcd"},
        {"append onto 250 takes 5", [] { return Append(Chars(250, 'a'), "bcdefgh"); }, Chars(250, 'a') + "bcdef"},
        {"append onto full", [] { return Append(Chars(255, 'a'), "b"); }, Chars(255, 'a')},
        {"append to itself", [] { return AppendToItself("abc"); }, "abcabc"},
        {"append 200 to itself", [] { return AppendToItself(Chars(200)); }, Chars(255)},
        {"equal 3 and 4", [] { return Equal("abc", "abcd"); }, "different"},
        {"equal 4 and 3", [] { return Equal("abcd", "abc"); }, "different"},
        {"equal 255", [] { return Equal(Chars(255), Chars(255)); }, "equal"},
        {"equal case counts", [] { return Equal("abc", "abC"); }, "different"},
        {"equal empty", [] { return Equal("", ""); }, "equal"},
        {"PStringToInt \" -42x\"", [] { return PInt(" -42x"); }, "-42/-42"},
        {"PStringToInt letter", [] { return PInt("x"); }, "0/0"},
        {"PStringToInt empty", [] { return PInt(""); }, "0/0"},
        {"StringToInt null out", [] { return std::to_string(StringToInt("12", nullptr)); }, "0"},
        {"IntToPString", [] { return IntP(-2147483647 - 1); }, "-2147483648"},
        {"IntToString", [] { return IntS(1234); }, "1234"},
        {"FloatToPString 1", [] { return FloatP(1.0f); }, "1.00"},
        {"FloatToPString rounds", [] { return FloatP(-2.5f); }, "-2.50"},
        {"FloatToPString third", [] { return FloatP(1.0f / 3.0f); }, "0.33"},
        {"PStringToFloat", [] { return PFloat("2.5"); }, "2.5"},
        {"PStringToFloat without a number", [] { return PFloat("abc"); }, "0"},
        {"lower case leaves 8-bit letters", [] { return Lower("AbZ\x8E\xE7@[ 9"); }, "abz\x8E\xE7@[ 9"},
        {"PStringToString stops at NUL", [] { return PToS(std::string("ab\0cd", 5)); }, "ab"},
        {"StringToPString cuts", [] { return SToP(Chars(300)); }, Chars(255)},
    };
    // Each call runs only here, and a mismatch does not stop the loop, so one run reports every
    // failing row by its label.
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.what;
}

TEST(StringHelpers, CopyPStringAndOverlap)
{
    P source("hello");
    Str255 copy;
    CopyPString(source.s, copy);
    EXPECT_EQ(Text(copy), "hello");
    // Shifting a string up inside its own buffer.
    unsigned char buffer[300] = {5, 'a', 'b', 'c', 'd', 'e'};
    CopyPString(buffer, buffer + 2);
    EXPECT_EQ(Text(buffer + 2), "abcde");
}

TEST(StringHelpers, StringObjects)
{
    std::string s;
    FormatToString(s, "%s-%03d", "id", 7);
    EXPECT_EQ(s, "id-007");
    // Output is cut at 1023 characters, however long the formatted text would be.
    FormatToString(s, "%s", Chars(2000).c_str());
    EXPECT_EQ(s, Chars(1023));

    // The old 1023 characters must be gone: the string becomes 8 NULs, and the pointer returned
    // writes straight into it.
    char* buffer = ResizeStringBuffer(s, 8);
    EXPECT_EQ(s.size(), 8u);
    EXPECT_EQ(s, std::string(8, '\0'));
    // Copies no NUL; the one at index 3 is left from the cleared buffer, and trimming stops there,
    // taking the size from 8 to 3.
    std::memcpy(buffer, "abc", 3);
    TrimStringToCLength(s);
    EXPECT_EQ(s, "abc");
    // A string without a NUL inside must keep its full length, so trimming twice is harmless.
    TrimStringToCLength(s);
    EXPECT_EQ(s, "abc");
}
