/*
 * Checks the boxes the application puts before the user: the parameter range alert, the settings
 * file chooser with its error alerts, and the about box. These calls wait for an answer, so
 * watchers set up beforehand deal with the message boxes and file dialogs. The about box is
 * instead played by a timer callback that runs while the box is open and leaves its findings in
 * gAbout for the test to read afterwards.
 */
#include "editor/app/CZFXApp.h"
#include "editor/app/SettingsFileReading.h"
#include "editor/app/StAboutBoxDialogHandler.h"
#include "editor/controls/ParamRangeAlert.h"
#include "framework/LPicture.h"
#include "framework/LWindow.h"
#include "framework/UReanimator.h"
#include "port/NativeWindows.h"
#include "port/Pictures.h"
#include "port/StringHelpers.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/FileDialogWatcher.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Range(const char* low, const char* high)
{
    Str255 minimum, maximum;
    CopyCToPascal(minimum, low);
    CopyCToPascal(maximum, high);
    char text[256];
    // Filled with a visible character so that a missing terminator would show up as trailing x's
    // in the result.
    std::memset(text, 'x', sizeof(text));
    ComposeParamRangeText(minimum, maximum, text, sizeof(text));
    return text;
}

// The length is compared first; otherwise the subtraction would wrap round for a string shorter
// than its ending.
bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST(ParamRangeAlert, NamesTheRangeMinimumFirstAndNeverOverrunsItsBuffer)
{
    const std::string text = Range("0", "100");
    EXPECT_EQ(text,
              "The parameter value you entered is out of range.\n\nValid range for this parameter is from\n0 to 100");
    EXPECT_TRUE(EndsWith(Range("00:00:00:00", "00:36:24:15"), "\n00:00:00:00 to 00:36:24:15"));
    // Two ends of 255 characters each: cut to the 255 characters the box holds.
    const std::string longest(255, '9');
    const std::string cut = Range(longest.c_str(), longest.c_str());
    // 255 characters and the terminator fill the 256-byte buffer exactly.
    EXPECT_EQ(cut.size(), 255u);
    // The opening sentence is 48 characters long and survives whole, so it is the end of the text
    // that is cut.
    EXPECT_EQ(cut.compare(0, 48, "The parameter value you entered is out of range."), 0);

    MessageBoxWatcher box("Zelko FX", IDOK);
    Str255 minimum, maximum;
    CopyCToPascal(minimum, "1");
    CopyCToPascal(maximum, "32");
    ShowParamRangeAlert(kParamRangeAlertCode, true, minimum, maximum, 0, 0);
    ASSERT_EQ(box.Count(), 1);
    EXPECT_TRUE(EndsWith(box.LastText(), "1 to 32"));
    EXPECT_EQ(box.LastOwner(), nullptr);
}

namespace {

class SettingsFileTest : public EditorFixture {
protected:
    // Binary mode keeps each byte as given. The path is noted even when the file could not be
    // opened; deleting a missing file in TearDown does no harm.
    std::string Write(const char* name, const std::string& bytes)
    {
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        const std::string path = std::string(folder) + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f != nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        made.push_back(path);
        return path;
    }
    void TearDown() override
    {
        for (const std::string& p : made)
            DeleteFileA(p.c_str());
        EditorFixture::TearDown();
    }
    std::vector<std::string> made;
};

}  // namespace

TEST_F(SettingsFileTest, ReadsTheChosenFileWholeAndTellsWhyWhenItCannot)
{
    // The length is given because the text holds a zero byte: 3 + 1 + 8 + 1 = 13. Without it the
    // string would end after "ZFX", and a reader that stops at a zero would go unnoticed.
    const std::string content("ZFX\0settings\xff", 13);
    const std::string full = Write("zfx-read-full.zfx", content);
    const std::string empty = Write("zfx-read-empty.zfx", std::string());
    {
        MessageBoxWatcher alerts("Zelko FX", IDOK);
        FileDialogWatcher chooser(full);
        Handle settings = nullptr;
        ASSERT_TRUE(ChooseAndReadSettingsFile(host, settings));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(settings->data), GetMemHandleSize(settings)), content);
        // After a successful read the handle belongs to the caller.
        DisposeMemHandle(settings);
        EXPECT_EQ(alerts.Count(), 0);
    }
    {
        MessageBoxWatcher alerts("Zelko FX", IDOK);
        FileDialogWatcher chooser(empty);
        // A made-up non-null value, never followed: finding null afterwards proves that the
        // failing call cleared it.
        Handle settings = reinterpret_cast<Handle>(1);
        EXPECT_FALSE(ChooseAndReadSettingsFile(host, settings));
        EXPECT_EQ(settings, nullptr);
        ASSERT_EQ(alerts.Count(), 1);
        EXPECT_NE(alerts.LastText().find("read settings file. The file is either corrupted or empty."),
                  std::string::npos);
    }
    {
        MessageBoxWatcher alerts("Zelko FX", IDOK);
        std::unique_ptr<FileDialogWatcher> chooser(FileDialogWatcher::Cancel());
        Handle settings = nullptr;
        EXPECT_FALSE(ChooseAndReadSettingsFile(host, settings));
        EXPECT_EQ(settings, nullptr);
        EXPECT_EQ(chooser->Count(), 1);
        // Cancelling also returns false, but it is the user's choice and brings no alert.
        EXPECT_EQ(alerts.Count(), 0);
    }
}

namespace {

struct AboutScript {
    int ticks = 0;
    bool openAfterKey = false;
    bool forced = false;
    std::string title;
};
// Shared with the timer callback, which has no parameter through which the test could pass its own
// data.
AboutScript gAbout;

// Acts by tick: the first reads the title and posts a key, the second leaves time for the key to
// be handled, and the third checks that the box is still up and posts the button release.
void CALLBACK AboutTimer(HWND, UINT, UINT_PTR, DWORD)
{
    StDialogHandler* handler = StDialogHandler::GetCurrent();
    // Ticks that come before the box exists are not counted, so the script starts with the open
    // box.
    if (handler == nullptr || handler->GetDialog() == nullptr)
        return;
    HWND dialog = handler->GetDialog()->GetNativeWindow();
    ++gAbout.ticks;
    if (gAbout.ticks == 1) {
        char title[64] = {0};
        GetWindowTextA(dialog, title, sizeof(title));
        gAbout.title = title;
        PostMessageA(dialog, WM_KEYDOWN, 'A', 0);
        PostMessageA(dialog, WM_CHAR, 'a', 0);
    } else if (gAbout.ticks == 3) {
        gAbout.openAfterKey = IsWindowVisible(dialog) != 0;
        // The release anywhere in the thread ends the box.
        PostMessageA(dialog, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    } else if (gAbout.ticks > 100) {
        // Keeps the run from hanging if the box ignored the release: after 100 ticks of 20 ms,
        // about two seconds, it posts more and records that it had to.
        gAbout.forced = true;
        PostMessageA(dialog, WM_LBUTTONUP, 0, 0);
    }
}

}  // namespace

TEST_F(SettingsFileTest, TheAboutBoxStaysThroughKeysAndGoesWithAButtonRelease)
{
    // Each line starts where it stands centred in the 350-pixel box.
    EXPECT_EQ(StAboutBoxDialogHandler::CentredLeft(150), 100);
    // Half of the space left over, rounded down: (350 - 150) / 2 is 100, and (350 - 151) / 2 is
    // 99.5, which gives 99.
    EXPECT_EQ(StAboutBoxDialogHandler::CentredLeft(151), 99);
    Str255 line;
    StAboutBoxDialogHandler::GetProductLine(line);
    // The line is a Pascal string: its length is in byte 0 and its characters start at byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line + 1), line[0]), "Zelko FX(tm) version 4.0.1.19");

    CZFXApp app(Doc(), nullptr);
    RegisterWindowClass(kWindowClassName, nullptr);
    {
        // The box is its artwork, picture 6000, from edge to edge.
        StAboutBoxDialogHandler box(CZFXApp::kAboutBoxView, &app);
        ASSERT_EQ(box.GetDialog()->CountSubPanes(), 1);
        auto* artwork = dynamic_cast<LPicture*>(box.GetDialog()->GetSubPaneAt(1));
        ASSERT_NE(artwork, nullptr);
        EXPECT_EQ(artwork->GetPictureID(), 6000);
        SDimension16 size;
        artwork->GetFrameSize(size);
        EXPECT_EQ(size.width, 350);
        EXPECT_EQ(size.height, 275);
        // The picture's own frame is measured as well as the pane's; equal sizes mean the artwork
        // fills the box without scaling.
        PicHandle picture = GetPicture(6000);
        ASSERT_NE(picture, nullptr);
        Rect frame = {0, 0, 0, 0};
        GetPictureFrame(picture, &frame);
        KillPicture(picture);
        EXPECT_EQ(frame.right - frame.left, 350);
        EXPECT_EQ(frame.bottom - frame.top, 275);
    }
    gAbout = AboutScript();
    // With no window the timer's ticks arrive through this thread's message loop, which the open
    // box keeps running. The returned id is needed to stop it.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, AboutTimer);
    app.ShowAboutBox();
    KillTimer(nullptr, timer);
    EXPECT_TRUE(gAbout.openAfterKey);
    EXPECT_EQ(gAbout.title, "About Zelko FX");
    EXPECT_FALSE(gAbout.forced);
    EXPECT_GE(gAbout.ticks, 3);
    // The closed box must no longer be the current handler.
    EXPECT_EQ(StDialogHandler::GetCurrent(), nullptr);
    URegistrar::DisposeClasses();
}
