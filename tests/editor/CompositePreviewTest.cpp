// The composite preview window made from view resource 2: the scale it starts at, the zoom tool,
// node windows (their titles, and their closing once the node is gone), the Controls menu, the
// pixel read-out in 4:3 mode, the bar's buttons and the host's monitor.
#include "editor/tools/CToolWindow.h"
#include "engine/RenderTreeNode.h"
#include "framework/LBevelButton.h"
#include "framework/LPeriodical.h"
#include "port/Menus.h"
#include "port/StringHelpers.h"
#include "editor/controls/CHelpAttach.h"
#include "framework/UDesktop.h"
#include "framework/UReanimator.h"
#include "tests/editor/CompositePreviewFixture.h"
#include "tests/support/PostedClick.h"
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The tests drive a preview window by menu commands, control messages, built clicks or posted
// Windows messages, then read the outcome back from its popups, panes, marks and the host's
// preferences. The fixture's window is the composite one; tests that need a node window, a second
// view or a front window make another with MakeWindow. Pascal strings are turned into std::string
// here for comparison. State that outlives a window, such as the host's frame world, the current
// tool window or a registered class, is set back within the test that changed it, because the
// pixels and windows behind it are locals.
std::string Text(ConstStr255Param p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::string TitleOf(LWindow& window)
{
    Str255 title = {0};
    window.GetDescriptor(title);
    return Text(title);
}

// Expected titles are put together from the nodes' own names, so they do not depend on what the
// fixture effect calls its tracks.
std::string NameOf(RenderTreeNode* node)
{
    Str255 name = {0};
    node->GetName(name);
    return Text(name);
}

// Records the item number of each change announcement that carries one. The parameter points to
// the number, so the value is copied during the call. The spy must be removed from the preferences
// before it goes out of scope.
class PrefsSpy : public UserPrefsListener {
public:
    void ListenToMessage(int32_t message, void* parameter) override
    {
        if (message == UserPrefs::ChangedMessage && parameter != nullptr)
            items.push_back(*static_cast<const int32_t*>(parameter));
    }
    std::vector<int32_t> items;
};

using CompositePreviewTest = CompositePreviewFixture;

TEST_F(CompositePreviewTest, ANewWindowShowsTheWholeEffectAtOneToTwo)
{
    // The resource's popup starts at its first item; attaching moves it to 4003.
    EXPECT_EQ(CurrentCommand('Rtio'), 4003);
    Str255 item = {0};
    Popup('Rtio').GetMenuItemText(Popup('Rtio').GetCurrentMenuItem(), item);
    EXPECT_EQ(Text(item), "1:2");
    // 0.5 is exact in a float, so plain equality is enough. It also gives the picture size below:
    // 720 x 486 halves to 360 x 243.
    EXPECT_EQ(window->GetScaleFactor(), 0.5f);
    EXPECT_EQ(Picture().GetDisplayRatio(), 4003);
    EXPECT_EQ(window->GetPreviewNode(), nullptr);
    EXPECT_EQ(TitleOf(*window), "Composite");
    SDimension16 picture;
    Picture().GetFrameSize(picture);
    EXPECT_EQ(picture.width, 360);
    EXPECT_EQ(picture.height, 243);
    // The other popups follow the preferences: draft quality, quarter resolution.
    EXPECT_EQ(CurrentCommand('Qual'), 3701);
    // Resolution commands are 3800 plus the divisor, so a quarter is 3804.
    EXPECT_EQ(CurrentCommand('Resl'), 3804);
    EXPECT_EQ(CurrentCommand('Chnl'), 3900);
    EXPECT_TRUE(window->ShowsPositionPoint());
    EXPECT_FALSE(window->ShowsShape());
    EXPECT_FALSE(window->ShowsMotionPath());
}

TEST_F(CompositePreviewTest, TheScaleSetsTheStandardSizeWithinTheMinimum)
{
    // At 4002 the picture is a quarter of the frame: 720 / 4 = 180 and 486 / 4 = 121.5, cut to
    // 121, which gives a window of 204 x 165. At 4000 the minimum decides both directions.
    const struct {
        int32_t command;
        int16_t width, height;  // picture + 24 x 44, at least 150 x 150
    } cases[] = {{4003, 360 + 24, 243 + 44}, {4000, 150, 150}, {4002, 180 + 24, 121 + 44}};
    for (const auto& c : cases) {
        ASSERT_TRUE(window->ObeyCommand(c.command, nullptr));
        EXPECT_EQ(CurrentCommand('Rtio'), c.command);
        EXPECT_EQ(Picture().GetDisplayRatio(), c.command);
        EXPECT_EQ(window->GetZoomSize().width, c.width) << c.command;
        EXPECT_EQ(window->GetZoomSize().height, c.height) << c.command;
    }
}

TEST_F(CompositePreviewTest, AZoomClickTakesTheNextScaleAndScrollsToTheDoubledPoint)
{
    host.GetUserPrefs().option40 = CPreviewWindow::kZoomTool;
    window->Show();  // so that the picture's visibility counts
    // At 1:2 the picture point (100, 60) becomes (200, 120) once the scale doubles. The scroll
    // then tries to bring that point to the middle of the grey pane, which is 338 x 259.
    SMouseDownEvent click = ClickAt(PortOfImagePoint(Picture(), 100, 60));
    window->Click(click);
    EXPECT_EQ(CurrentCommand('Rtio'), 4004);
    SDimension16 picture;
    Picture().GetFrameSize(picture);
    EXPECT_EQ(picture.width, 720);
    EXPECT_TRUE(Picture().IsVisible());
    // (200 - 338 / 2, 120 - 259 / 2) = (31, -9); the scroller holds -9 at the image's top.
    EXPECT_EQ(ScrollOf(Gray()).h, 31);
    // Only the vertical part is clamped; the horizontal 31 is kept, so each direction is limited
    // by itself.
    EXPECT_EQ(ScrollOf(Gray()).v, 0);

    // With Alt, back a step: the point (131, 60) of the picture halves to (65, 30), and the
    // scroll (65 - 169, 30 - 129) is held at the top-left corner.
    sAltDown = true;
    // Converted only now, because the first click enlarged and scrolled the picture and its points
    // lie elsewhere in the port. Halving cuts 131 / 2 = 65.5 to 65.
    SMouseDownEvent out = ClickAt(PortOfImagePoint(Picture(), 131, 60));
    window->Click(out);
    EXPECT_EQ(CurrentCommand('Rtio'), 4003);
    EXPECT_EQ(ScrollOf(Gray()).h, 0);
}

TEST_F(CompositePreviewTest, TheZoomStopsAtBothEndsAndItsCursorSaysSo)
{
    host.GetUserPrefs().option40 = CPreviewWindow::kZoomTool;
    Rect pane;
    Gray().CalcPortFrameRect(pane);
    // A Point lists v before h, so the vertical middle comes first.
    const Point middle = {int16_t((pane.top + pane.bottom) / 2), int16_t((pane.left + pane.right) / 2)};
    const struct {
        int32_t scale;
        bool alt;
        int16_t cursor;
        int32_t afterClick;
    } cases[] = {
        {4008, false, CPreviewWindow::kNoZoomCursor, 4008},
        {4008, true, CPreviewWindow::kZoomOutCursor, 4007},
        {4000, true, CPreviewWindow::kNoZoomCursor, 4000},
        {4000, false, CPreviewWindow::kZoomInCursor, 4001},
    };
    for (const auto& c : cases) {
        // Each row sets its own scale, so it does not matter where the click of the row before
        // left it.
        window->ObeyCommand(c.scale, nullptr);
        sAltDown = c.alt;
        // The cursor is checked before the click, since the click can change the scale: at 4008
        // with Alt it shows zoom-out, and the click then moves to 4007. Both read the same Alt
        // state.
        window->AdjustCursorSelf(middle, AtPort(middle));
        EXPECT_EQ(window->GetCursorShown(), c.cursor) << c.scale << " " << c.alt;
        SMouseDownEvent click = ClickAt(middle);
        window->Click(click);
        EXPECT_EQ(CurrentCommand('Rtio'), c.afterClick) << c.scale << " " << c.alt;
    }
    // Off the grey pane every tool has the arrow.
    const Point below = {int16_t(pane.bottom + 5), int16_t(pane.left + 5)};
    // The zoom tool is still chosen and Alt is up, so the arrow here comes from the position
    // alone.
    window->AdjustCursorSelf(below, AtPort(below));
    EXPECT_EQ(window->GetCursorShown(), 0);
}

TEST_F(CompositePreviewTest, ANodeWindowIsTitledByItsPathAndFollowsARename)
{
    // The fixture's composite window stays open beside this one, to show at the end that a rename
    // leaves its title alone.
    std::unique_ptr<CPreviewWindow> node(MakeWindow());
    ASSERT_NE(node, nullptr);
    node->SetPreviewNode(document.get(), Node({2, 1}), NodePath{2, 1});
    EXPECT_EQ(node->GetPreviewNode(), Node({2, 1}));
    EXPECT_EQ(TitleOf(*node), NameOf(Node({2})) + " : " + NameOf(Node({2, 1})));

    Str255 name;
    CopyCToPascal(name, "Orb");
    // The renamed track is the parent, not the previewed node. The title must still change,
    // because it spells out the whole path.
    Architect().RenameTrack({2}, name);
    EXPECT_EQ(TitleOf(*node), "Orb : " + NameOf(Node({2, 1})));
    EXPECT_EQ(TitleOf(*window), "Composite");
}

TEST_F(CompositePreviewTest, DeletingThePreviewedTrackClosesItsWindowAfterTheBroadcast)
{
    // Held by a plain pointer because the window disposes of itself at the idle below; a
    // unique_ptr would delete it a second time.
    CPreviewWindow* node = MakeWindow();
    ASSERT_NE(node, nullptr);
    node->SetPreviewNode(document.get(), Node({2}), NodePath{2});
    MessageSpy gone;
    node->AddListener(&gone);
    // A listener after the window still hears the whole broadcast.
    MessageSpy later;
    document->AddListener(&later);

    Doc().DeselectAll(false);
    // The selection is cleared first so that the deletion takes track {2} and nothing else.
    Doc().SelectNode({2}, true, false);
    Doc().DeleteSelection(false);
    EXPECT_EQ(later.CountOf(msg_NodesRemoved), 1);
    // Still there, but done with: no message reaches it any more.
    EXPECT_TRUE(gone.heard.empty());
    // The close is only marked here. Destroying the window inside the broadcast would remove a
    // listener while the document is still going through its listeners.
    EXPECT_TRUE(node->IsClosePending());
    EXPECT_FALSE(window->IsClosePending());

    EventRecord idle;
    idle.Clear();
    // Idle time is what carries out the pending close. After this call the node pointer must not
    // be used; the test looks only at the spy.
    LPeriodical::DevoteTimeToRepeaters(idle);
    ASSERT_EQ(gone.heard.size(), 1u);
    EXPECT_EQ(gone.heard[0], CPreviewWindow::msg_PreviewWindowGone);
    // The composite window has no node to lose.
    EXPECT_FALSE(window->IsClosePending());
    // The composite window's node is null from the start, and a structure change must not take
    // that for a node that has been lost.
    Doc().BroadcastMessage(msg_StructureChanged);
    EXPECT_FALSE(window->IsClosePending());
}

TEST_F(CompositePreviewTest, ShapeTogglesTheFirstControlsItem)
{
    MenuHandle menu = Popup('Cntl').GetMacMenuH();
    ASSERT_NE(menu, nullptr);
    // Reads the mark straight from the popup's menu, so it can be compared with the window's flag
    // and with what FindCommandStatus reports. Zero means no mark.
    auto mark = [&](int16_t item) {
        int16_t m = 0;
        GetItemMark(menu, item, &m);
        return m;
    };
    EXPECT_EQ(mark(1), 0);
    EXPECT_NE(mark(2), 0);  // the position point shows at first
    // The command is a toggle, so two rounds switch the shape on and off again. Flag, item mark
    // and command status must agree after each.
    for (bool expected : {true, false}) {
        ASSERT_TRUE(window->ObeyCommand(4100, nullptr));
        EXPECT_EQ(window->ShowsShape(), expected);
        EXPECT_EQ(mark(1) != 0, expected);
        Boolean enabled = false, usesMark = false;
        uint16_t menuMark = 0;
        window->FindCommandStatus(4100, enabled, usesMark, menuMark, nullptr);
        EXPECT_TRUE(enabled);
        EXPECT_EQ(menuMark, expected ? 165 : 0);
    }
    // Picked in the popup, which has already toggled the item's mark: the flag follows the mark.
    CheckItem(menu, 3, true);
    // The message carries the item number by pointer. The test plays the popup's part by setting
    // the mark itself first; a handler that toggled the mark once more would end with the flag the
    // wrong way round.
    int32_t item = 3;
    window->ListenToMessage('Cntl', &item);
    EXPECT_TRUE(window->ShowsMotionPath());
    CheckItem(menu, 3, false);
    window->ListenToMessage('Cntl', &item);
    EXPECT_FALSE(window->ShowsMotionPath());
}

TEST_F(CompositePreviewTest, TheReadOutIn4x3ModeMapsShownColumnsIntoTheImage)
{
    // A 640 x 540 frame is shown 720 wide at 4:3: wider than the image.
    host.SetFrameSize(640, 540);
    UserPrefs& prefs = host.GetUserPrefs();
    prefs.previewAt4x3 = 1;
    prefs.previewQuality = 0;  // the picture's image is the frame as it is
    prefs.previewResolution = 1;
    // Each pixel encodes its own place: x stays below 1000, so 10573 reads as row 10, column 573.
    // The frame world refers to this memory without copying it, which is why an empty world is put
    // back at the end.
    std::vector<uint32_t> pixels(size_t(640) * 540);
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 640; ++x)
            pixels[size_t(y) * 640 + size_t(x)] = uint32_t(y * 1000 + x);
    *host.GetFrameWorld() = PixWorld(640, 540, pixels.data(), 0);
    window->ObeyCommand(4004, nullptr);
    SDimension16 shown;
    Picture().GetFrameSize(shown);
    ASSERT_EQ(shown.width, 720);

    // The buffer is filled with 0xEE beforehand, so a read that fails without writing can be told
    // from one that delivered a pixel.
    auto read = [&](int32_t h, int32_t v, uint32_t& value) {
        uint8_t pixel[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        const bool got = window->ReadPreviewPixel(AtPort(PortOfImagePoint(Picture(), h, v)), pixel);
        std::memcpy(&value, pixel, 4);
        return got;
    };
    // Shown column c is frame column trunc(c x 640 / 720).
    const struct {
        int32_t h, v;
        uint32_t expect;
    } cases[] = {{0, 0, 0}, {645, 10, 10 * 1000 + 573}, {719, 20, 20 * 1000 + 639}, {360, 539, 539 * 1000 + 320}};
    for (const auto& c : cases) {
        uint32_t value = 0;
        EXPECT_TRUE(read(c.h, c.v, value)) << c.h;
        EXPECT_EQ(value, c.expect) << c.h;
    }
    // An image narrower than the display (a frame of 600 columns not laid out again): column
    // 645 still maps inside, 700 maps to 622 and reads nothing.
    std::vector<uint32_t> narrow(size_t(600) * 540, 7);
    *host.GetFrameWorld() = PixWorld(600, 540, narrow.data(), 0);
    // Shows the frame again so that the picture takes up the narrower world. The mapping still
    // goes by 640 / 720, and only the bounds check sees the 600 columns.
    Picture().ShowFrame(0);
    uint32_t value = 0;
    EXPECT_TRUE(read(645, 10, value));
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(read(700, 10, value));
    // A refused read leaves the caller's four bytes untouched, so the filler comes back.
    EXPECT_EQ(value, 0xEEEEEEEEu);
    *host.GetFrameWorld() = PixWorld();
}

TEST_F(CompositePreviewTest, TheArrowOverThePictureFeedsTheToolWindowWhenThereIsOne)
{
    UserPrefs& prefs = host.GetUserPrefs();
    prefs.option40 = CPreviewWindow::kArrowTool;
    prefs.previewQuality = 0;
    prefs.previewResolution = 1;
    // Blue 0x30, green 0x20, red 0x10, alpha 0x80 in memory, everywhere.
    std::vector<uint32_t> pixels(size_t(720) * 486, 0x80102030u);
    *host.GetFrameWorld() = PixWorld(720, 486, pixels.data(), 0);
    Picture().ShowFrame(0);
    Rect picture;
    Picture().CalcPortFrameRect(picture);
    // Three pixels in from the corner, vertical first, which keeps the point clear of the
    // picture's edge.
    const Point inside = {int16_t(picture.top + 3), int16_t(picture.left + 3)};

    // Without a tool window the arrow reads nothing.
    window->AdjustCursorSelf(inside, AtPort(inside));
    EXPECT_EQ(window->GetCursorShown(), 0);

    std::unique_ptr<LWindow> tools(LWindow::CreateWindow(4, application.get()));
    // The cast only gives a typed view of the window; tools remains the owner.
    auto* toolWindow = dynamic_cast<CToolWindow*>(tools.get());
    ASSERT_NE(toolWindow, nullptr);
    toolWindow->SetRenderTree(document.get());
    // The current tool window is shared by all preview windows. It is cleared straight after the
    // one cursor update, well before tools is destroyed.
    CPreviewWindow::SetCurrent(toolWindow);
    window->AdjustCursorSelf(inside, AtPort(inside));
    CPreviewWindow::SetCurrent(nullptr);
    // The read-outs are decimal: 0x10 is 16, 0x20 is 32, 0x30 is 48 and 0x80 is 128. Four
    // different values reveal any swapped channels.
    const struct {
        PaneIDT pane;
        const char* text;
    } shown[] = {{'RedV', "16"}, {'GrnV', "32"}, {'BluV', "48"}, {'AlpV', "128"}};
    for (const auto& c : shown) {
        Str255 text = {0};
        tools->FindPaneByID(c.pane)->GetDescriptor(text);
        EXPECT_EQ(Text(text), c.text);
    }
    *host.GetFrameWorld() = PixWorld();
}

TEST_F(CompositePreviewTest, LoopCyclesItsIconInEveryWindowAndAnnouncesItem35)
{
    std::unique_ptr<CPreviewWindow> other(MakeWindow());
    ASSERT_NE(other, nullptr);
    other->SetPreviewNode(document.get(), nullptr, NodePath());
    PrefsSpy prefs;
    host.GetUserPrefs().AddListener(&prefs);
    host.GetUserPrefs().playbackMode = 0;
    auto* loop = dynamic_cast<LBevelButton*>(window->FindPaneByID('Loop'));
    auto* otherLoop = dynamic_cast<LBevelButton*>(other->FindPaneByID('Loop'));
    ASSERT_NE(loop, nullptr);
    // Starting from mode 0, three presses go through 5003 and 5004 and come round to 5002.
    for (int16_t icon : {5003, 5004, 5002}) {
        // Only the first window receives the message, yet the other window's button must show the
        // same icon.
        window->ListenToMessage('Loop', nullptr);
        EXPECT_EQ(loop->GetContentResourceID(), icon);
        EXPECT_EQ(otherLoop->GetContentResourceID(), icon);
    }
    // Two windows are open, but each press is announced once, not once for each window.
    EXPECT_EQ(prefs.items, (std::vector<int32_t>{35, 35, 35}));
    // A mode out of range is left alone.
    host.GetUserPrefs().playbackMode = 7;
    window->ListenToMessage('Loop', nullptr);
    EXPECT_EQ(host.GetUserPrefs().playbackMode, 7);
    // The count stays at three, so a mode that is left alone is not announced either.
    EXPECT_EQ(prefs.items.size(), 3u);
    // The spy is a local, so it is taken off the preferences before it is destroyed.
    host.GetUserPrefs().RemoveListener(&prefs);
}

TEST_F(CompositePreviewTest, RedFromTheMenuMovesTheChannelPopupWithoutItsMessage)
{
    ASSERT_TRUE(window->ObeyCommand(3901, nullptr));
    EXPECT_EQ(Picture().GetChannel(), 1);
    // The popup has to follow a command that did not come from it. If moving it sent its usual
    // message, the same choice would be handled a second time.
    EXPECT_EQ(CurrentCommand('Chnl'), 3901);
    Boolean enabled = false, usesMark = false;
    uint16_t mark = 0;
    window->FindCommandStatus(3901, enabled, usesMark, mark, nullptr);
    EXPECT_EQ(mark, 165);
    window->FindCommandStatus(3900, enabled, usesMark, mark, nullptr);
    EXPECT_EQ(mark, 0);
}

TEST_F(CompositePreviewTest, AChannelWindowOffersNoMarks)
{
    // The rest of the test means something only if this fixture node really is previewed as a
    // channel.
    ASSERT_EQ(Node({2, 1})->GetViewPPobID(), CPicturePreview::kChannelView);
    std::unique_ptr<CPreviewWindow> channel(MakeWindow());
    ASSERT_NE(channel, nullptr);
    channel->SetPreviewNode(document.get(), Node({2, 1}), NodePath{2, 1});
    // Most commands appear once for each window, so the composite rows prove that it is the
    // channel view that disables them. Command 1063 keeps its mark 165 even where it is disabled:
    // mark and enabling are separate answers.
    const struct {
        CPreviewWindow* window;
        int32_t command;
        bool enabled;
        uint16_t mark;
    } cases[] = {
        {channel.get(), 1045, false, 0}, {channel.get(), 1063, false, 165}, {channel.get(), 1064, false, 0},
        {channel.get(), 1065, false, 0}, {window.get(), 1045, true, 0},     {window.get(), 1063, true, 165},
        {window.get(), 1064, true, 0},
    };
    for (const auto& c : cases) {
        Boolean enabled = false, usesMark = false;
        uint16_t mark = 0;
        c.window->FindCommandStatus(c.command, enabled, usesMark, mark, nullptr);
        EXPECT_EQ(enabled != 0, c.enabled) << c.command;
        EXPECT_EQ(mark, c.mark) << c.command;
    }
}

TEST_F(CompositePreviewTest, TheMonitorButtonShowsThePictureOnAHostThatHasAMonitor)
{
    LPane* button = window->FindPaneByID('pvxm');
    ASSERT_NE(button, nullptr);
    // The fixture's host has no monitor when its window is made, so the button starts disabled.
    EXPECT_FALSE(button->IsEnabled());

    MonitorRecorder monitor;
    host.monitor = &monitor;
    // A new window is needed because the fixture's one was made before the host had a monitor. It
    // is declared after the recorder and so is destroyed before it.
    std::unique_ptr<CPreviewWindow> shown(MakeWindow());
    ASSERT_NE(shown, nullptr);
    shown->SetPreviewNode(document.get(), nullptr, NodePath());
    auto* monitorButton = dynamic_cast<LControl*>(shown->FindPaneByID('pvxm'));
    ASSERT_NE(monitorButton, nullptr);
    // This is the message the button sends when pressed, so sending it by hand below stands for a
    // press.
    EXPECT_EQ(monitorButton->GetValueMessage(), MessageT('pvxm'));

    host.GetUserPrefs().previewQuality = 0;
    // Six different pixels in a 3 x 2 frame: the monitor must get them in order and at that size,
    // not scaled to the 720 x 486 host frame.
    std::vector<uint32_t> pixels = {1, 2, 3, 4, 5, 6};
    *host.GetFrameWorld() = PixWorld(3, 2, pixels.data(), 0);
    shown->GetPicture()->ShowFrame(0);
    shown->ListenToMessage('pvxm', nullptr);
    ASSERT_EQ(monitor.frames.size(), 1u);
    EXPECT_EQ(monitor.frames[0].width, 3);
    EXPECT_EQ(monitor.frames[0].pixels, pixels);
    *host.GetFrameWorld() = PixWorld();
}

// The help texts of the bar's controls, as the view resource attaches them.
std::vector<CHelpAttach*> gHelps;

// Objects enter the list when they are constructed and leave it when destroyed, so the list holds
// just the living ones. The window's resource creates them, and the test has no other way to reach
// them.
class NotedHelp : public CHelpPaneAttach {
public:
    explicit NotedHelp(LStream* stream) : CHelpPaneAttach(stream) { gHelps.push_back(this); }
    ~NotedHelp() override { gHelps.erase(std::find(gHelps.begin(), gHelps.end(), this)); }
};

TEST_F(CompositePreviewTest, TheBarsControlsTellWhatTheyDo)
{
    // Takes over the class ID for the making of one window, so that its resource builds the noted
    // kind. The ordinary class is registered again before the first assertion, so a failure cannot
    // leave this one in place.
    URegistrar::RegisterClass('PHlp', AttachmentCreatorFunc([](LStream* s) -> LAttachment* { return new NotedHelp(s); }));
    std::unique_ptr<CPreviewWindow> noted(MakeWindow());
    URegistrar::Register<CHelpPaneAttach>();
    ASSERT_NE(noted, nullptr);
    std::map<PaneIDT, std::string> texts;
    for (CHelpAttach* help : gHelps) {
        auto* pane = dynamic_cast<LPane*>(help->GetOwnerHost());
        ASSERT_NE(pane, nullptr);
        SHelpRecord record = {};
        // Enabled has to come first: that pass stores the text which the disabled pass compares
        // with.
        for (bool enabled : {true, false}) {
            if (enabled)
                pane->Enable();
            else
                pane->Disable();
            help->FillHelpRecord(record, pane);
            EXPECT_EQ(record.listId, 10010);
            Str255 text = {0};
            EXPECT_TRUE(GetIndexedString(record.listId, record.item, text));
            const std::string said = Text(text);
            if (enabled)
                texts[pane->GetPaneID()] = said;
            else
                EXPECT_EQ(said, texts[pane->GetPaneID()]);  // the same text when disabled
        }
        pane->Enable();
    }
    const std::map<PaneIDT, std::string> expected = {
        {'Back', "Back One Frame"},    {'Play', "Play Button"},        {'Frwd', "Forward One Frame"},
        {'Loop', "Loop Playback"},     {'Qual', "Preview Quality"},    {'Resl', "Preview Resolution"},
        {'Chnl', "Channel Control"},   {'Rtio', "Preview Zoom Ratio"}, {'Cntl', "Preview Controls"},
    };
    // Whole maps are compared, so a control without help text, or an unexpected one with it, fails
    // as well as a wrong text.
    EXPECT_EQ(texts, expected);
}

// A preview behind another window takes the click that brings it to the front as a click too.
TEST_F(CompositePreviewTest, TheClickThatSelectsAPreviewBehindAnotherPressesItsButton)
{
    std::unique_ptr<CPreviewWindow> front(MakeWindow());
    ASSERT_NE(front, nullptr);
    front->SetPreviewNode(document.get(), nullptr, NodePath());
    window->Show();
    front->Show();
    front->Select();
    // Without this the click would land on a window that is already in front and show nothing
    // about selecting.
    ASSERT_FALSE(UDesktop::WindowIsSelected(window.get()));
    // Apart, so that the button is not under the other window.
    SetWindowPos(front->GetNativeWindow(), nullptr, 600, 500, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    host.GetUserPrefs().playbackMode = 0;
    Rect frame;
    window->FindPaneByID('Loop')->CalcPortFrameRect(frame);
    PostClickAt(window->GetNativeWindow(), POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
    // A posted click is handled only when messages are pumped. The loop ends as soon as the mode
    // changes and gives up after 25 rounds of at most 20 ms waiting, about half a second.
    for (int wait = 0; wait < 25 && host.GetUserPrefs().playbackMode == 0; ++wait) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    EXPECT_TRUE(UDesktop::WindowIsSelected(window.get()));
    // Mode 0 becomes 1, so the one click pressed the button exactly once as well as selecting the
    // window.
    EXPECT_EQ(host.GetUserPrefs().playbackMode, 1);
}

// Closing a preview while the hand drags in it, or while the picker samples it, ends the gesture:
// the mouse messages after it reach nothing of the closed window.
TEST_F(CompositePreviewTest, ClosingThePreviewEndsTheHandAndThePicker)
{
    std::unique_ptr<LWindow> tools(LWindow::CreateWindow(4, application.get()));
    auto* toolWindow = dynamic_cast<CToolWindow*>(tools.get());
    ASSERT_NE(toolWindow, nullptr);
    toolWindow->SetRenderTree(document.get());
    CPreviewWindow::SetCurrent(toolWindow);
    for (uint8_t tool : {CPreviewWindow::kHandTool, CPreviewWindow::kPickerTool}) {
        SCOPED_TRACE(int(tool));
        // The first round destroys the fixture's window, so the picker's round has to make its
        // own.
        if (window == nullptr) {
            window.reset(MakeWindow());
            ASSERT_NE(window, nullptr);
            window->SetPreviewNode(document.get(), nullptr, NodePath());
        }
        host.GetUserPrefs().option40 = tool;
        window->Show();
        window->Select();
        // The button pressed over the picture, and held.
        Rect picture;
        Picture().CalcPortFrameRect(picture);
        POINT at = {picture.left + 10, picture.top + 10};
        const HWND native = window->GetNativeWindow();
        POINT screen = at;
        ClientToScreen(native, &screen);
        // The real cursor is moved to the spot of the press. SetCursorPos takes screen
        // coordinates, while the posted message carries client ones.
        SetCursorPos(screen.x, screen.y);
        PostMessageA(native, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        // No button-up is posted, so once tracking starts the gesture stays open. The wait is
        // bounded, at about half a second.
        for (int wait = 0; wait < 25 && !XTrackable::IsAnyTracking(); ++wait) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        ASSERT_TRUE(XTrackable::IsAnyTracking());
        // Destroys the window in mid-gesture, which must end the tracking by itself.
        window.reset();
        EXPECT_FALSE(XTrackable::IsAnyTracking());
        EventRecord later;
        later.InitWithPoint(Point{int16_t(screen.y + 20), int16_t(screen.x + 30)});
        // A tracker still tied to the closed window would be called here with its window gone.
        // With tracking ended, both messages must pass without effect and start nothing new.
        XTrackable::DispatchMouseMove(later);
        XTrackable::DispatchMouseUp(later);
        EXPECT_FALSE(XTrackable::IsAnyTracking());
    }
    // Cleared while the tool window still exists, since tools is destroyed when the test returns.
    CPreviewWindow::SetCurrent(nullptr);
}

}  // namespace
