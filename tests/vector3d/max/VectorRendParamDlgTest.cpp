// The renderer's page in the render dialog: what accepting stores, the browse errors and the
// progress form's animation.
#include "vector3d/max/VectorRendParamDlg.h"

#include "StrokonUi.h"
#include "testhosts/MessageBoxWatcher.h"
#include "vector3d/max/StrokonIds.h"
#include "vector3d/max/VectorRenderFrame.h"
#include "vector3d/max/VectorRenderer.h"

#include <cderr.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using strokon_test::StrokonUiTest;

namespace {

// The render dialog's side: pages become plain dialogs of one owner window.
class TestRendParams : public IRendParams {
public:
    explicit TestRendParams(HWND owner) : parent(owner) {}
    HWND AddRollupPage(HINSTANCE instance, const char* dialogTemplate, DLGPROC proc, const char* title, LPARAM param,
                       DWORD) override
    {
        pageTitle = title != nullptr ? title : "";
        // A template may be passed as a number inside the pointer. That number is recovered for
        // the tests to compare; a template passed by name is noted as -1.
        templateId = IS_INTRESOURCE(dialogTemplate) ? int(reinterpret_cast<uintptr_t>(dialogTemplate)) : -1;
        // The param reaches the dialog procedure as the lParam of WM_INITDIALOG, which is how the
        // page learns which dialog object it belongs to.
        page = CreateDialogParamA(instance, dialogTemplate, parent, proc, param);
        return page;
    }
    void DeleteRollupPage(HWND p) override
    {
        // Counted so that a test can tell one deletion from none or two. DestroyWindow finishes
        // the page's WM_DESTROY before it returns.
        ++deleted;
        DestroyWindow(p);
    }
    void RollupMouseMessage(HWND, UINT, WPARAM, LPARAM) override {}

    HWND parent;
    // Stays null when no page was added and keeps the old handle after a deletion.
    HWND page = nullptr;
    std::string pageTitle;
    int templateId = 0;
    int deleted = 0;
};

// Fixture with an invisible popup window standing in for the render dialog. Each test creates its
// own renderer and TestRendParams on top of it, and ends the dialog with DeleteThis before the
// owner goes.
class RendParamDlgTest : public StrokonUiTest {
protected:
    void SetUp() override
    {
        StrokonUiTest::SetUp();
        owner = CreateWindowExA(0, "STATIC", "Render Scene", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(owner);
        StrokonUiTest::TearDown();
    }

    HWND owner = nullptr;
};

bool Checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

// IsWindowEnabled promises only a nonzero value for an enabled window, so it is compared with
// FALSE and not with TRUE.
bool Enabled(HWND page, int id)
{
    return IsWindowEnabled(GetDlgItem(page, id)) != FALSE;
}

// Reads at most 63 characters, enough for the short values of the progress form; longer text would
// be cut.
std::string Text(HWND page, int id)
{
    char text[64] = {};
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
}

// The count of different pictures the control paints when asked every 20 ms for ms.
int DistinctFrames(HWND control, int ms)
{
    RECT r;
    GetClientRect(control, &r);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = r.right;
    // A positive height stores the rows bottom up. That does not matter here, as the frames are
    // only compared with each other.
    info.bmiHeader.biHeight = r.bottom;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows have no padding, so the picture can be copied as width times
    // height whole words.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::vector<std::vector<uint32_t>> seen;
    // Samples at 0 and at ms as well, so 500 ms gives 26 pictures and 300 ms gives 16. Without a
    // bitmap the loop is skipped and the result is 0.
    for (int t = 0; t <= ms && bitmap != nullptr; t += 20) {
        // Cleared each time, so pixels the control leaves unpainted do not carry over from the
        // picture before.
        PatBlt(dc, 0, 0, r.right, r.bottom, BLACKNESS);
        SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        // GDI may batch its drawing; the bits of a DIB section may be read directly only after a
        // flush.
        GdiFlush();
        const uint32_t* p = static_cast<const uint32_t*>(bits);
        std::vector<uint32_t> frame(p, p + size_t(r.right) * size_t(r.bottom));
        // A picture counts once even if it returns later, so a looping animation does not raise
        // the count with each round.
        if (std::find(seen.begin(), seen.end(), frame) == seen.end())
            seen.push_back(frame);
        MSG msg;
        // The control gets its queued messages and timers here; an animation that runs on them
        // would stand still without this loop.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(20);
    }
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return int(seen.size());
}

}  // namespace

TEST_F(RendParamDlgTest, AcceptStoresWhatThePageShowsAfterTheUsersClicks)
{
    struct Case {
        const char* name;
        // The state before the page opens. The "Hide outlines" box is the reverse of outlines:
        // checked means outlines is 0.
        int32_t fills, outlines;
        std::vector<int> clicks;
        int listItem;
        const char* fileName;
        // What AcceptParams must leave in the renderer. The mode is 1 only for the movie item
        // together with a name.
        int32_t acceptedFills, acceptedOutlines, acceptedMode;
    } cases[] = {
        // Unchecking "Filled" takes "Hide outlines" with it: the outlines come back on.
        {"filled unchecked", 1, 0, {IDC_FILLED}, 0, "", 0, 1, 0},
        {"filled and hide outlines checked", 0, 1, {IDC_FILLED, IDC_HIDE_OUTLINES}, 0, "", 1, 0, 0},
        {"untouched", 1, 1, {}, 0, "", 1, 1, 0},
        // The movie item without a name renders to the screen only.
        {"movie without a name", 1, 1, {}, 1, "", 1, 1, 0},
        {"movie with a name", 1, 1, {}, 1, "Z:\\tmp\\cube.swf", 1, 1, 1},
        // "Screen only" with a name typed keeps the name and stores the item.
        {"screen only with a name", 1, 1, {}, 0, "Z:\\tmp\\cube.swf", 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorRenderer renderer;
        renderer.fills = c.fills;
        renderer.outlines = c.outlines;
        TestRendParams rp(owner);
        // FALSE asks for the editable page, TRUE for the progress form.
        RendParamDlg* dlg = renderer.CreateParamDialog(&rp, FALSE);
        ASSERT_NE(dlg, nullptr);
        ASSERT_NE(rp.page, nullptr);
        EXPECT_EQ(rp.templateId, IDD_RENDER_PARAMS);
        EXPECT_EQ(rp.pageTitle, "Strokon3D Renderer");
        const HWND page = rp.page;
        EXPECT_EQ(Checked(page, IDC_FILLED), c.fills != 0);
        EXPECT_EQ(Enabled(page, IDC_HIDE_OUTLINES), c.fills != 0);
        // Outlines can be hidden only in a filled picture, so the box starts checked only with
        // fills on and outlines off.
        EXPECT_EQ(Checked(page, IDC_HIDE_OUTLINES), c.fills != 0 && c.outlines == 0);

        // The order of the clicks counts: "Hide outlines" is enabled only once "Filled" is
        // checked, so "Filled" comes first.
        for (int id : c.clicks)
            SendDlgItemMessageA(page, id, BM_CLICK, 0, 0);
        // Applies to the first case alone: the dependent box must be cleared and disabled at once,
        // before anything is accepted.
        if (c.clicks == std::vector<int>{IDC_FILLED} && c.fills != 0) {
            EXPECT_FALSE(Enabled(page, IDC_HIDE_OUTLINES));
            EXPECT_FALSE(Checked(page, IDC_HIDE_OUTLINES));
        }
        SendDlgItemMessageA(page, IDC_OUTPUT_LIST, CB_SETCURSEL, WPARAM(c.listItem), 0);
        // Setting the current item by message sends no notification, so the page would not update
        // its Browse button without this one.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_OUTPUT_LIST, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_OUTPUT_LIST)));
        EXPECT_EQ(Enabled(page, IDC_BROWSE), c.listItem != 0);
        FileNameEdit(page)->SetText(c.fileName);

        dlg->AcceptParams();
        EXPECT_EQ(renderer.fills, c.acceptedFills);
        EXPECT_EQ(renderer.outlines, c.acceptedOutlines);
        EXPECT_EQ(renderer.outputMode, c.acceptedMode);
        EXPECT_STREQ(renderer.outputFileName, c.fileName);
        EXPECT_FALSE(FileNameEditHeld()) << "accept lets go of the name field";
        dlg->DeleteThis();
        // The dialog removes its page through the host interface, exactly once, and the window is
        // gone afterwards.
        EXPECT_EQ(rp.deleted, 1);
        EXPECT_FALSE(IsWindow(page));
    }
}

TEST_F(RendParamDlgTest, RejectLeavesTheRendererAsItWas)
{
    VectorRenderer renderer;
    TestRendParams rp(owner);
    RendParamDlg* dlg = renderer.CreateParamDialog(&rp, FALSE);
    ASSERT_NE(dlg, nullptr);
    // Changes two switches and the file name on the page, so the checks after the reject would
    // catch a page that writes to the renderer before it is accepted.
    SendDlgItemMessageA(rp.page, IDC_FILLED, BM_CLICK, 0, 0);
    SendDlgItemMessageA(rp.page, IDC_HIGHLIGHTS, BM_CLICK, 0, 0);
    FileNameEdit(rp.page)->SetText("Z:\\tmp\\other.swf");
    dlg->RejectParams();
    EXPECT_FALSE(FileNameEditHeld());
    // These are the values a new VectorRenderer starts with, as nothing was set on it before the
    // page opened.
    EXPECT_EQ(renderer.fills, 1);
    EXPECT_EQ(renderer.highlights, 1);
    EXPECT_STREQ(renderer.outputFileName, "");
    dlg->DeleteThis();
}

namespace {

// The save-file dialog as the test answers it: a chosen name, or a failure with its error.
struct DialogAnswer {
    // Result, error and name are the answer a case prescribes; flags, maxFile and calls are filled
    // in by AnsweringDialog and start at zero with each case.
    BOOL result;
    DWORD error;
    const char* name;
    DWORD flags;
    DWORD maxFile;
    int calls;
} gAnswer;

BOOL WINAPI AnsweringDialog(LPOPENFILENAMEA ofn)
{
    ++gAnswer.calls;
    gAnswer.flags = ofn->Flags;
    gAnswer.maxFile = ofn->nMaxFile;
    // The name is written only on success, so after a failure or a cancel the caller's buffer is
    // as it was passed in.
    if (gAnswer.result)
        std::strcpy(ofn->lpstrFile, gAnswer.name);
    return gAnswer.result;
}

// Stands in for CommDlgExtendedError, where 0 after a failed dialog means that the user cancelled.
DWORD WINAPI AnsweringError()
{
    return gAnswer.error;
}

}  // namespace

TEST_F(RendParamDlgTest, BrowseShowsTheDialogsErrorsAndTakesAChosenName)
{
    struct Case {
        const char* name;
        DialogAnswer answer;
        int listItem;
        // Null means that no message box may appear.
        const char* message;
        const char* fieldAfter;
        int listItemAfter;
    } cases[] = {
        {"cancelled", {FALSE, 0, "", 0, 0, 0}, 1, nullptr, "Z:\\tmp\\typed.swf", 1},
        {"a name too long for the field", {FALSE, FNERR_BUFFERTOOSMALL, "", 0, 0, 0}, 1, "Filename too long.",
         "Z:\\tmp\\typed.swf", 1},
        {"another error", {FALSE, CDERR_INITIALIZATION, "", 0, 0, 0}, 1,
         "An unexpected error occurred accessing the file dialog.\nTry entering the filename manually.",
         "Z:\\tmp\\typed.swf", 1},
        {"chosen", {TRUE, 0, "Z:\\tmp\\chosen.swf", 0, 0, 0}, 1, nullptr, "Z:\\tmp\\chosen.swf", 1},
        // Without a current item a movie's name selects the movie item; the extension is exact.
        {"chosen without an item", {TRUE, 0, "Z:\\tmp\\chosen.swf", 0, 0, 0}, -1, nullptr, "Z:\\tmp\\chosen.swf", 1},
        {"chosen, other case", {TRUE, 0, "Z:\\tmp\\chosen.SWF", 0, 0, 0}, -1, nullptr, "Z:\\tmp\\chosen.SWF", -1},
    };
    // The replaced calls outlive a single dialog, so they are taken out again after the last case.
    SetSaveDialogCalls(AnsweringDialog, AnsweringError);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gAnswer = c.answer;
        VectorRenderer renderer;
        // Set before the page is created, so the name field starts with it and an unsuccessful
        // browse has something to preserve.
        std::strcpy(renderer.outputFileName, "Z:\\tmp\\typed.swf");
        renderer.outputMode = 1;
        TestRendParams rp(owner);
        RendParamDlg* dlg = renderer.CreateParamDialog(&rp, FALSE);
        ASSERT_NE(dlg, nullptr);
        // An item of -1 clears the list's selection. No change notification is sent here, so only
        // the browse itself can alter the item.
        SendDlgItemMessageA(rp.page, IDC_OUTPUT_LIST, CB_SETCURSEL, WPARAM(c.listItem), 0);
        {
            // A message box is modal and SendMessage does not return before it closes, so the
            // watcher must exist before Browse is sent.
            MessageBoxWatcher watcher("Error");
            SendMessageA(rp.page, WM_COMMAND, MAKEWPARAM(IDC_BROWSE, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(rp.page, IDC_BROWSE)));
            EXPECT_EQ(gAnswer.calls, 1);
            EXPECT_EQ(gAnswer.flags, DWORD(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN));
            // The dialog counts the ending zero in this size, so the longest name it can return
            // has 258 characters.
            EXPECT_EQ(gAnswer.maxFile, 259u);
            ASSERT_EQ(watcher.Count(), c.message != nullptr ? 1 : 0);
            if (c.message != nullptr) {
                EXPECT_EQ(watcher.LastText(), c.message);
            }
        }
        // Larger than the name field, so this buffer cannot be what shortens a name.
        char text[300] = {};
        FileNameEdit(rp.page)->GetText(text, sizeof text);
        EXPECT_STREQ(text, c.fieldAfter);
        EXPECT_EQ(SendDlgItemMessageA(rp.page, IDC_OUTPUT_LIST, CB_GETCURSEL, 0, 0), c.listItemAfter);
        dlg->RejectParams();
        dlg->DeleteThis();
    }
    SetSaveDialogCalls(nullptr, nullptr);
}

TEST_F(RendParamDlgTest, TheProgressFormSummarisesTheSwitchesAndPlaysItsAnimationUntilStopped)
{
    VectorRenderer renderer;
    // Two switches are on and two off, so both words, "Yes" and "No", are checked.
    renderer.fills = 1;
    renderer.outlines = 0;
    renderer.highlights = 0;
    renderer.intersections = 1;
    TestRendParams rp(owner);
    RendParamDlg* dlg = renderer.CreateParamDialog(&rp, TRUE);
    ASSERT_NE(dlg, nullptr);
    ASSERT_NE(rp.page, nullptr);
    EXPECT_EQ(rp.templateId, IDD_RENDER_PROGRESS);
    EXPECT_EQ(Text(rp.page, IDC_VALUE_FILLED), "Yes");
    EXPECT_EQ(Text(rp.page, IDC_VALUE_LINES), "No");
    EXPECT_EQ(Text(rp.page, IDC_VALUE_HIGHLIGHTS), "No");
    EXPECT_EQ(Text(rp.page, IDC_VALUE_INTERSECTIONS), "Yes");

    HWND animation = GetDlgItem(rp.page, IDC_PROGRESS_ANIMATION);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(ProgressAnimationWindow(), animation);
    // Playing shows in the frames the control paints: several differ over half a second.
    EXPECT_GE(DistinctFrames(animation, 500), 3) << "animation 19000 plays";
    // The frame driver stops it at the end of each frame.
    SendMessageA(animation, ACM_STOP, 0, 0);
    // The 16 samples must all show the same picture, the one the animation stopped at.
    EXPECT_EQ(DistinctFrames(animation, 300), 1);
    dlg->DeleteThis();
    EXPECT_EQ(ProgressAnimationWindow(), nullptr) << "the page took its animation with it";
}

TEST_F(RendParamDlgTest, ANameTypedLongerThanTheFieldIsMarkedForRefusalNotQuietlyCut)
{
    // 259 characters are the most that fit beside the ending zero in a field of 260; 260 is the
    // first length too long.
    for (const size_t length : {size_t(40), size_t(259), size_t(260), size_t(300)}) {
        SCOPED_TRACE(length);
        VectorRenderer renderer;
        TestRendParams rp(owner);
        RendParamDlg* dlg = renderer.CreateParamDialog(&rp, FALSE);
        ASSERT_NE(dlg, nullptr);
        const HWND page = rp.page;
        SendDlgItemMessageA(page, IDC_OUTPUT_LIST, CB_SETCURSEL, 1, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_OUTPUT_LIST, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_OUTPUT_LIST)));
        // The name field is a custom control around a plain edit window, and typed characters have
        // to go to that inner window.
        const HWND edit = FindWindowExA(GetDlgItem(page, IDC_FILE_NAME), nullptr, "EDIT", nullptr);
        ASSERT_NE(edit, nullptr);
        SetFocus(edit);
        // The folder takes 7 characters and the extension 4, hence the 11: a length of 40 gets 29
        // times x.
        const std::string typed = "Z:\\tmp\\" + std::string(length - 11, 'x') + ".swf";
        // Sent one character at a time, so the text meets whatever limit the field puts on typing,
        // which setting it in one call might bypass.
        for (char ch : typed)
            SendMessageA(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 1);
        dlg->AcceptParams();
        EXPECT_EQ(renderer.outputNameTooLong, length >= 260);
        if (length < 260) {
            EXPECT_EQ(std::string(renderer.outputFileName), typed);
        }
        // A name that is too long does not turn the output back to the screen: the movie item
        // stays, and the mark tells of the refusal.
        EXPECT_EQ(renderer.outputMode, 1);
        dlg->DeleteThis();
    }
}

// Accepting without the editable page (the host could not add it, or it is the progress form)
// leaves the switches and the output as they were.
TEST_F(RendParamDlgTest, AcceptWithoutTheEditablePageLeavesTheSwitchesAndOutputAlone)
{
    struct Case {
        const char* name;
        bool withHost;
        BOOL progress;
    } cases[] = {{"no page", false, FALSE}, {"progress form", true, TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorRenderer renderer;
        // A check box that does not exist reads as unchecked, so an accept that read the missing
        // controls would turn these ones into zeros.
        renderer.fills = 1;
        renderer.outlines = 0;
        renderer.highlights = 1;
        renderer.intersections = 1;
        renderer.outputMode = kOutputSwf;
        std::strcpy(renderer.outputFileName, "C:\\out\\movie.swf");
        TestRendParams params(owner);
        // A null host leaves the dialog object without a page, yet the object must still be
        // created and accept calls.
        RendParamDlg* dlg = renderer.CreateParamDialog(c.withHost ? &params : nullptr, c.progress);
        ASSERT_NE(dlg, nullptr);
        dlg->AcceptParams();
        EXPECT_EQ(renderer.fills, 1);
        EXPECT_EQ(renderer.outlines, 0);
        EXPECT_EQ(renderer.highlights, 1);
        EXPECT_EQ(renderer.intersections, 1);
        EXPECT_EQ(renderer.outputMode, kOutputSwf);
        EXPECT_STREQ(renderer.outputFileName, "C:\\out\\movie.swf");
        EXPECT_FALSE(FileNameEditHeld());
        dlg->DeleteThis();
    }
}
