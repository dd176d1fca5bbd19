/*
 * Checks how the running program is classified as a host: by the helper library's exports first,
 * then by words in the executable's name. The fixture's fake process supplies the path, the
 * exports and whether the library is present, and records loads and frees. Library state outlives
 * a single call, so a test that needs a fresh start sets the seam again, and the library is loaded
 * before a host is chosen. The last test leaves the fake aside and asks about the test program
 * itself.
 */
#include "hosts/HostDetection.h"

#include "tests/hosts/PremiereTestSupport.h"
#include "testhosts/MessageBoxWatcher.h"

#include <gtest/gtest.h>

using namespace premiere_test;

namespace {

class HostDetectionTest : public FakeProcessTest {};

uint16_t ControlWord()
{
    // The control word is read without waiting for pending x87 exceptions, so reading it cannot
    // itself fault.
    uint16_t control = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(control));
    return control;
}

void SetControlWord(uint16_t control)
{
    // Flags raised earlier while masked would fault at the next x87 instruction once unmasked.
    __asm__ __volatile__("fnclex");
    __asm__ __volatile__("fldcw %0" : : "m"(control));
}

}  // namespace

TEST_F(HostDetectionTest, ExecutableNameAndHelperExportsChooseTheHostClass)
{
    struct Case {
        const char* exePath;
        const char* identifyingExport;
        PremiereHostClass hostClass;
        int32_t hostKind;
        int16_t stringBase;
    };
    // Each row gives the kind and string base expected along with the class; FINISH.EXE in
    // capitals shows that the match does not depend on case.
    const Case cases[] = {
        {"C:\\Adobe\\Premiere\\Adobe Premiere 5.1.exe", nullptr, PremiereHostClass::kPremiere, 0x40001, 0},
        {"C:\\M100\\FINISH.EXE", nullptr, PremiereHostClass::kMedia100, 0x80, 0},
        {"D:\\fast\\VMPlug32.exe", nullptr, PremiereHostClass::kPremiereVM, 0x10, 0},
        {"C:\\Studio\\StudioU.exe", nullptr, PremiereHostClass::kPremiereStudio, 0x10000, 0},
        {"C:\\Tools\\Editor.exe", nullptr, PremiereHostClass::kGeneric, 0x400, 220},
        // The helper library's exports come before the name.
        {"C:\\Adobe\\Premiere.exe", "Preminfo_IsDVision", PremiereHostClass::kDVision, 8, 90},
        {"C:\\Adobe\\Premiere.exe", "Preminfo_IsMontage", PremiereHostClass::kMontage, 512, 200},
        // The first word found wins; a folder name does not count.
        {"C:\\Premiere\\finish premiere.exe", nullptr, PremiereHostClass::kPremiere, 0x40001, 0},
        {"C:\\Premiere\\Other.exe", nullptr, PremiereHostClass::kGeneric, 0x400, 220},
    };
    for (const Case& c : cases) {
        SetHostProcessSeam(&FakeSeam());  // forgets the library kept for the previous case
        process.exePath = c.exePath;
        process.exports.clear();
        if (c.identifyingExport != nullptr)
            process.exports.insert(c.identifyingExport);
        // Loaded after the exports are set and before the choice, which consults them.
        ASSERT_TRUE(LoadHostHelperLibrary(kHostLibraryString));
        const PremiereHostChoice choice = ChoosePremiereHost();
        EXPECT_EQ(choice.hostClass, c.hostClass) << c.exePath;
        EXPECT_EQ(choice.hostKind, c.hostKind) << c.exePath;
        EXPECT_EQ(choice.stringBase, c.stringBase) << c.exePath;
    }
}

TEST_F(HostDetectionTest, HelperLibraryComesFromTheExecutableFolderOncePerProcess)
{
    process.exePath = "C:\\Apps\\Host 2\\Host.exe";
    EXPECT_FALSE(IsHostHelperLoaded());
    ASSERT_TRUE(LoadHostHelperLibrary(kHostLibraryString));
    EXPECT_TRUE(IsHostHelperLoaded());
    // Any later request answers the library kept first.
    ASSERT_TRUE(LoadHostHelperLibrary(kCallbackLibraryString));
    ASSERT_EQ(process.loadedPaths.size(), 1u);
    // The folder keeps its trailing backslash and another one is added, so two stand before the
    // file name; the comparison is on the exact text.
    EXPECT_EQ(process.loadedPaths[0], "C:\\Apps\\Host 2\\\\preminfo.dll");

    process.exports = {"NewHandle", "FX_GetTLC"};
    EXPECT_NE(GetHostProcByName("NewHandle"), nullptr);
    EXPECT_EQ(GetHostProcByName("GetMainWnd"), nullptr);
    EXPECT_EQ(GetHostProcByStringId(kNewHandleString), GetHostProcByName("NewHandle"));
    // A string id is turned into a name, then looked up as an export: base + 5 reaches FX_GetTLC,
    // while base + 6 finds no match in the two exports set above.
    EXPECT_EQ(GetHostProcByStringId(kGenericStringBase + 5), GetHostProcByName("FX_GetTLC"));
    EXPECT_EQ(GetHostProcByStringId(kGenericStringBase + 6), nullptr);

    FreeHostHelperLibrary();
    EXPECT_EQ(process.frees, 1);
    EXPECT_FALSE(IsHostHelperLoaded());
    // The export is still in the fake's set, so the null answer comes from the library having been
    // let go.
    EXPECT_EQ(GetHostProcByName("NewHandle"), nullptr);
}

TEST_F(HostDetectionTest, MissingLibraryOrStringShowsTheErrorKeepsNothingAndIsTriedAgain)
{
    process.libraryPresent = false;
    {
        MessageBoxWatcher watcher("ZFX API Error", IDOK);
        EXPECT_FALSE(LoadHostHelperLibrary(kHostLibraryString));
        EXPECT_EQ(watcher.Count(), 1);
    }
    EXPECT_FALSE(IsHostHelperLoaded());
    process.libraryPresent = true;
    EXPECT_TRUE(LoadHostHelperLibrary(kHostLibraryString));
    // The failed attempt is counted too: one path from the failure, one from the retry.
    EXPECT_EQ(process.loadedPaths.size(), 2u);

    MessageBoxWatcher watcher("ZFX API Error", IDOK);
    EXPECT_EQ(GetHostProcByStringId(41), nullptr);  // no such string
    EXPECT_EQ(watcher.Count(), 1);
    std::string text;
    EXPECT_FALSE(LoadHostString(41, text));
}

TEST_F(HostDetectionTest, ExecutableNameLosesFolderAndExtension)
{
    // A dot in a folder name, as in Host.Dir, must not be taken for the start of an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Adobe\\Premiere\\Adobe Premiere 5.1.exe", "Adobe Premiere 5.1"},
        {"C:\\Host.Dir\\Editor", "Editor"},
        {"Editor.exe", "Editor"},
        {"", ""},
    };
    for (const auto& c : cases) {
        process.exePath = c.first;
        EXPECT_EQ(GetHostExeName(), c.second) << c.first;
    }
    process.exePath = "C:\\" + std::string(300, 'a') + ".exe";
    // The 300-letter name is cut to 255 characters, and the extension goes with the part cut off.
    EXPECT_EQ(GetHostExeName(), std::string(255, 'a'));
}

TEST_F(HostDetectionTest, NameTestsMaskTheX87ExceptionsAndKeepTheRestOfTheControlWord)
{
    const uint16_t saved = ControlWord();
    // The five exceptions unmasked (precision stays masked), single precision, round toward zero.
    SetControlWord(0x0C60);
    process.exePath = "C:\\Editor.exe";
    ASSERT_TRUE(LoadHostHelperLibrary(kHostLibraryString));
    ChoosePremiereHost();
    const uint16_t after = ControlWord();
    // Put back before the expectation, so the checks that follow run under the usual
    // floating-point settings.
    SetControlWord(saved);
    // Setting the low five mask bits turns 0x0C60 into 0x0C7F; the rounding and precision fields
    // must come through unchanged.
    EXPECT_EQ(after, 0x0C60 | 0x1F);
}

TEST(HostDetectionRealProcess, NamesThisProgram)
{
    EXPECT_EQ(GetHostExeName(), "hosts_tests");
    EXPECT_TRUE(ContainsText("adobe premiere 5.1", "premiere"));
    // The search is case-sensitive, so differences in case have to be dealt with outside this
    // call.
    EXPECT_FALSE(ContainsText("adobe premiere 5.1", "Premiere"));
}
