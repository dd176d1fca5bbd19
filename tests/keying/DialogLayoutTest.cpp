// The three keying set-up dialogs as a user sees them, opened by the stand-in host: on every
// panel no two controls lie over each other, every text fits its control, and a click at the
// centre of a button reaches that button.
#include "keying/composite/CompositeRecord.h"
#include "keying/correction/CorrectionRecord.h"
#include "keying/grain/GrainRecord.h"
#include "testhosts/keying/StandInKeyingHost.h"
#include "tests/keying/KeyingTestSupport.h"
#include "tests/support/BoundedRun.h"
#include "testhosts/MessageBoxWatcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace keying_test;

namespace {

// Each test walks a list of plug-in cases, opens every case through WithDialog and gathers its
// faults as lines of text, so one run reports them all. The measuring is done by the script while
// the dialog is live, and command 19 at its end lets the set-up call return. The fault list is
// captured by reference and judged only after that return. Panels are switched through combo box
// 12, and the controls in view are collected afresh after each switch.
struct Plugin {
    const char* name;
    const char* path;
    int backingType;  // of the settings the dialog opens with
};

// The three records share the name CntrlRecord but are separate types, so each branch fills its
// own and only raw bytes leave. A name other than Voskar or Specklor takes the correction record,
// so a further plug-in needs a branch of its own.
std::vector<uint8_t> SettingsOf(const Plugin& p)
{
    std::vector<uint8_t> bytes;
    const std::string name = p.name;
    if (name == "Voskar") {
        keying::composite::CntrlRecord r;
        // Zeroed first because the whole record is copied out as bytes: padding, and fields the
        // defaults might leave alone, then hold known values.
        std::memset(&r, 0, sizeof r);
        keying::composite::CompositeSetDefaults(r);
        // Set after the defaults so that the case's value is the one that stands.
        r.backingType = int16_t(p.backingType);
        bytes.assign(reinterpret_cast<uint8_t*>(&r), reinterpret_cast<uint8_t*>(&r) + sizeof r);
    } else if (name == "Specklor") {
        keying::grain::CntrlRecord r;
        std::memset(&r, 0, sizeof r);
        keying::grain::GrainSetDefaults(r);
        r.backingType = int16_t(p.backingType);
        bytes.assign(reinterpret_cast<uint8_t*>(&r), reinterpret_cast<uint8_t*>(&r) + sizeof r);
    } else {
        keying::correction::CntrlRecord r;
        std::memset(&r, 0, sizeof r);
        keying::correction::CorrectionSetDefaults(r);
        r.backingType = int16_t(p.backingType);
        bytes.assign(reinterpret_cast<uint8_t*>(&r), reinterpret_cast<uint8_t*>(&r) + sizeof r);
    }
    return bytes;
}

std::vector<Plugin> Plugins()
{
    return {{"Voskar", ZFX_FX_VOSKR, 2}, {"Specklor", ZFX_FL_SPKLR, 2}, {"Levelux", ZFX_FX_LVLUX, 2}};
}

// Opens the plug-in's dialog over settings of its own and runs the script on it; the script
// ends the dialog. Answers the set-up call's result (-1: the call did not end).
int32_t WithDialog(const Plugin& plugin, std::function<void(HWND)> script)
{
    // Declared before the host and the driver, so it is destroyed after both.
    ScratchDirectory scratch;
    StandInKeyingHost host(Preminfo(), WindowsPath(plugin.path), 64, 48);
    host.Source1().Fill(40, 90, 210);
    host.Source2().Fill(200, 120, 40);
    const std::vector<uint8_t> settings = SettingsOf(plugin);
    host.SetSettings(settings.data(), int32_t(settings.size()));
    int32_t result = -1;
    // The driver has to exist before host.Call, which returns only when the dialog has ended; the
    // script does its work during that call. The same window title serves all three plug-ins.
    DialogDriver driver("VOSKAR", std::move(script));
    // EXPECT rather than ASSERT, which returns without a value and so cannot be used in a function
    // that returns int32_t.
    EXPECT_TRUE(bounded_run::FinishesWithin(60000, [&] { result = host.Call(1); })) << plugin.name;
    EXPECT_TRUE(driver.Ran()) << plugin.name;
    return result;
}

RECT DialogRectOf(HWND dialog, HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    // A RECT is laid out as two POINTs, so a count of 2 converts both corners in one call. The
    // null source window means screen coordinates, which is what GetWindowRect gives.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

std::string ClassOf(HWND w)
{
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

std::string Describe(HWND w)
{
    char text[128] = {};
    GetWindowTextA(w, text, sizeof text);
    return std::to_string(GetDlgCtrlID(w)) + " \"" + text + "\"";
}

// The dialog's controls in view: visible children that lie in its client area. The tool icons
// are drawn by the dialog at the places of hidden controls 38-41; they count too.
std::vector<HWND> ControlsInView(HWND dialog)
{
    RECT client;
    GetClientRect(dialog, &client);
    std::vector<HWND> out;
    for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(w);
        if (!IsWindowVisible(w) && !(id >= 38 && id <= 41))
            continue;
        const RECT r = DialogRectOf(dialog, w);
        RECT common;
        // One shared pixel is enough to count as in view. A control that is partly outside must
        // stay in the list, or OverlapsInView could not report it as cut off.
        if (IntersectRect(&common, &r, &client))
            out.push_back(w);
    }
    return out;
}

// Pairs of controls in view that overlap, and controls that stick out of the client area.
std::vector<std::string> OverlapsInView(HWND dialog, const std::string& where)
{
    std::vector<std::string> faults;
    RECT client;
    GetClientRect(dialog, &client);
    const std::vector<HWND> controls = ControlsInView(dialog);
    for (size_t i = 0; i < controls.size(); ++i) {
        const RECT a = DialogRectOf(dialog, controls[i]);
        const int idA = GetDlgCtrlID(controls[i]);
        RECT inside;
        // The intersection equals the control's own rectangle only if it lies wholly inside. With
        // a client area 300 wide, a control from 280 to 310 is clipped to 280-300 and the
        // comparison fails.
        IntersectRect(&inside, &a, &client);
        if (!EqualRect(&inside, &a))
            faults.push_back(where + ": " + Describe(controls[i]) + " is cut off by the dialog's edge");
        // Starting at i + 1 compares each pair once and no control with itself.
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const int idB = GetDlgCtrlID(controls[j]);
            // The tool frame is drawn around the tool icons.
            if ((idA == 13 && idB >= 38 && idB <= 41) || (idB == 13 && idA >= 38 && idA <= 41))
                continue;
            const RECT b = DialogRectOf(dialog, controls[j]);
            RECT common;
            // Right and bottom edges are exclusive, so neighbours that only touch pass: 10-50 and
            // 50-90 have an empty intersection, 10-51 and 50-90 overlap by one pixel.
            if (IntersectRect(&common, &a, &b))
                faults.push_back(where + ": " + Describe(controls[i]) + " " + Text(a) + " overlaps " +
                                 Describe(controls[j]) + " " + Text(b));
        }
    }
    return faults;
}

int PanelCount(HWND dialog)
{
    return int(SendDlgItemMessageA(dialog, 12, CB_GETCOUNT, 0, 0));
}

std::string PanelName(HWND dialog, int panel)
{
    char text[128] = {};
    SendDlgItemMessageA(dialog, 12, CB_GETLBTEXT, WPARAM(panel), reinterpret_cast<LPARAM>(text));
    return text;
}

// The extent of a text in a control's own font; wrapped at `width` when wrap is set.
SIZE TextExtent(HWND control, const std::string& text, int width, bool wrap)
{
    HDC dc = GetDC(control);
    // A fresh device context carries the system font, so the control's own font must be selected
    // before measuring. That font belongs to the control: it is swapped out again below and not
    // deleted.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    RECT r = {0, 0, width, 0};
    // DT_CALCRECT draws nothing and only adjusts r. With word breaks the height grows at the given
    // width, but a single word wider than that widens r; on a single line the passed width has no
    // effect, so callers give 0.
    DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    SIZE s = {r.right - r.left, r.bottom - r.top};
    return s;
}

// Every text of the dialog that does not fit its control, wherever the control lies now.
std::vector<std::string> TextsThatDoNotFit(HWND dialog, const std::string& where)
{
    std::vector<std::string> faults;
    for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        RECT client;
        GetClientRect(w, &client);
        const int width = client.right, height = client.bottom;
        const std::string kind = ClassOf(w);
        const LONG style = GetWindowLongA(w, GWL_STYLE);
        char text[256] = {};
        GetWindowTextA(w, text, sizeof text);
        if (kind == "Static") {
            // The type is a number in the low style bits, not a set of flags, so it is masked out
            // before comparing. Frames, icons and empty labels have no text to measure.
            const LONG type = style & SS_TYPEMASK;
            if ((type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT) || text[0] == '\0')
                continue;
            const SIZE s = TextExtent(w, text, width, true);
            // Too much text usually shows in the height: two wrapped lines of 13 need 26 and fail
            // in a label 20 high. The width fails only when one word is too long to wrap.
            if (s.cx > width || s.cy > height)
                faults.push_back(where + ": label " + Describe(w) + " needs " + std::to_string(s.cx) + "x" +
                                 std::to_string(s.cy) + " in " + std::to_string(width) + "x" + std::to_string(height));
        } else if (kind == "Button") {
            const LONG type = style & BS_TYPEMASK;
            const SIZE s = TextExtent(w, text, 0, false);
            // Push buttons: the text inside the edge and focus frame; check boxes: beside the box.
            const int room = type == BS_AUTOCHECKBOX || type == BS_CHECKBOX
                                 ? width - GetSystemMetrics(SM_CXMENUCHECK) - 4
                                 : width - 8;
            // A push button of 75x23 leaves 67x19 for its text; a check box gives up width only.
            if (s.cx > room || s.cy > height - (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX ? 0 : 4))
                faults.push_back(where + ": button " + Describe(w) + " needs " + std::to_string(s.cx) + " in " +
                                 std::to_string(room));
        } else if (kind == "ComboBox") {
            const int items = int(SendMessageA(w, CB_GETCOUNT, 0, 0));
            // The arrow is taken to be as wide as a vertical scroll bar: at 17, a box 120 wide
            // leaves 97. Every item is measured, not just the selected one.
            const int room = width - GetSystemMetrics(SM_CXVSCROLL) - 6;
            for (int i = 0; i < items; ++i) {
                char item[256] = {};
                SendMessageA(w, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item));
                const SIZE s = TextExtent(w, item, 0, false);
                if (s.cx > room)
                    faults.push_back(where + ": item \"" + item + "\" of combo box " +
                                     std::to_string(GetDlgCtrlID(w)) + " needs " + std::to_string(s.cx) + " in " +
                                     std::to_string(room));
            }
        }
    }
    return faults;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

}  // namespace

TEST(KeyingDialogLayout, NoTwoControlsInViewOverlapOnAnyPanel)
{
    for (const Plugin& plugin : Plugins()) {
        std::vector<std::string> faults;
        int panels = 0;
        const int32_t result = WithDialog(plugin, [&](HWND d) {
            panels = PanelCount(d);
            for (int p = 0; p < panels; ++p) {
                ChooseComboItem(d, 12, p);
                const std::vector<std::string> found =
                    OverlapsInView(d, std::string(plugin.name) + " / " + PanelName(d, p));
                faults.insert(faults.end(), found.begin(), found.end());
            }
            Command(d, 19);
        });
        EXPECT_EQ(result, 1) << plugin.name;
        // Without panels, or with the -1 of a failed count, the loop would look at nothing and the
        // empty fault list would pass.
        EXPECT_GE(panels, 2) << plugin.name;
        EXPECT_TRUE(faults.empty()) << Joined(faults);
    }
}

TEST(KeyingDialogLayout, EveryTextFitsItsControl)
{
    // The compositing dialog relabels its flare and density sliders by the backing colour.
    std::vector<Plugin> cases = Plugins();
    // Type 2 is already in the list from Plugins(), so these two bring the dialogs opened to five.
    cases.push_back({"Voskar", ZFX_FX_VOSKR, 0});
    cases.push_back({"Voskar", ZFX_FX_VOSKR, 1});
    for (const Plugin& plugin : cases) {
        std::vector<std::string> faults;
        WithDialog(plugin, [&](HWND d) {
            // No panel is chosen, because TextsThatDoNotFit goes through all child windows, hidden
            // or out of view as well.
            faults = TextsThatDoNotFit(d, std::string(plugin.name) + " backing " + std::to_string(plugin.backingType));
            Command(d, 19);
        });
        EXPECT_TRUE(faults.empty()) << Joined(faults);
    }
}

TEST(KeyingDialogLayout, TheCentreOfEveryButtonInViewIsThatButton)
{
    for (const Plugin& plugin : Plugins()) {
        std::vector<std::string> faults;
        WithDialog(plugin, [&](HWND d) {
            for (int p = 0; p < PanelCount(d); ++p) {
                ChooseComboItem(d, 12, p);
                SendMessageA(d, WM_NULL, 0, 0);
                for (HWND w : ControlsInView(d)) {
                    // ControlsInView also returns the hidden controls 38-41, and the hit test
                    // skips invisible windows, so they have to be left out here.
                    if (ClassOf(w) != "Button" || !IsWindowVisible(w))
                        continue;
                    // What a click there reaches, the button enabled or not.
                    const RECT r = DialogRectOf(d, w);
                    const POINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                    // The point is in the dialog's client coordinates, as DialogRectOf gives them.
                    // Where no child lies there the dialog itself comes back, and null only for a
                    // point outside it; both count as faults.
                    HWND hit = ChildWindowFromPointEx(d, centre, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
                    if (hit != w)
                        faults.push_back(std::string(plugin.name) + " / " + PanelName(d, p) + ": the centre of " +
                                         Describe(w) + " is " + (hit != nullptr ? Describe(hit) : "nothing"));
                }
            }
            Command(d, 19);
        });
        EXPECT_TRUE(faults.empty()) << Joined(faults);
    }
}
