// The commands a handler sends, in the order the stand-in plug-in logs them, and the frame it renders.
#include "tests/aehost/AEHostTestSupport.h"
#include "testhosts/MessageBoxWatcher.h"

using HandlerProtocolTest = AEHostFixture;

namespace {
// The order of a handler's first frame: global set-up (1), parameter set-up (4), sequence set-up
// (5), dialog (9), then frame set-up (10), render (11) and frame set-down (12).
const std::vector<int> kFirstApply = {1, 4, 5, 9, 10, 11, 12};
}

TEST_F(HandlerProtocolTest, BoundThenDestroyedSendsGlobalSetupAndSequenceSetdown)
{
    ASSERT_TRUE(Register(kId));
    AEPluginHandler* handler = NewBoundHandler();
    const FakePlugin fake = FakeOf(*handler);
    EXPECT_TRUE(fake.Log().empty());  // binding sends nothing
    // Destroying a handler that never rendered still sends the global set-up first, then the
    // sequence set-down (8), although no sequence set-up went before it.
    handlers.clear();
    EXPECT_EQ(fake.Log(), (std::vector<int>{1, 8}));
}

TEST_F(HandlerProtocolTest, FirstApplySetsUpSecondOnlyRendersAndDestructionSetsDown)
{
    ASSERT_TRUE(Register(kId));
    AEPluginHandler* handler = NewBoundHandler();
    const FakePlugin fake = FakeOf(*handler);
    SetFrameRow({Px(0, 0, 0), Px(10, 20, 30, 40)});
    handler->Apply(&Frame(), nullptr);
    EXPECT_EQ(fake.Log(), kFirstApply);
    fake.ClearLog();
    handler->Apply(&Frame(), nullptr);
    EXPECT_EQ(fake.Log(), (std::vector<int>{10, 11, 12}));
    fake.ClearLog();
    // Only the sequence set-down belongs to the handler's end; the global set-down (3) waits until
    // the plug-ins are unloaded.
    handlers.clear();
    EXPECT_EQ(fake.Log(), (std::vector<int>{8}));
}

TEST_F(HandlerProtocolTest, FailedSetUpsEndTheFrameUnchanged)
{
    // The failing command is itself logged. After a failed frame set-up neither render nor frame
    // set-down follows; after a failed sequence set-up the dialog is still sent, but no frame
    // command.
    const struct {
        int failing;
        std::vector<int> log;
    } cases[] = {
        {PF_Cmd_FRAME_SETUP, {1, 4, 5, 9, 10}},
        {PF_Cmd_SEQUENCE_SETUP, {1, 4, 5, 9}},  // the dialog still follows the set-up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        ASSERT_TRUE(Register(kId));
        AEPluginHandler* handler = NewBoundHandler();
        const FakePlugin fake = FakeOf(*handler);
        fake.Fail(c.failing, 7);
        SetFrameRow({Px(1, 2, 3), Px(200, 100, 50, 25)});
        handler->Apply(&Frame(), nullptr);
        EXPECT_EQ(fake.Log(), c.log);
        EXPECT_EQ(At(0), Px(1, 2, 3));
        EXPECT_EQ(At(1), Px(200, 100, 50, 25));
        if (c.failing == PF_Cmd_SEQUENCE_SETUP) {
            // The next frame goes straight to the frame commands.
            fake.ClearLog();
            fake.Fail(c.failing, 0);
            handler->Apply(&Frame(), nullptr);
            EXPECT_EQ(fake.Log(), (std::vector<int>{10, 11, 12}));
        }
        // Handlers go first, while the plug-in is still loaded to receive their set-down. The
        // unload then lets the next case begin with a global set-up again; without it the expected
        // 1 and 4 would be absent from the log.
        handlers.clear();
        List().RemoveAll();
        UnloadHostedPlugins();
    }
}

// Commands 1 and 4 are sent once for the plug-in, while 5, 9 and 8 are sent for each handler. The
// first frame therefore logs seven commands and the second five, followed by one 8 for each
// handler destroyed.
TEST_F(HandlerProtocolTest, TwoHandlersOfOnePluginShareOneGlobalSetupAndOneSetdownAtUnload)
{
    ASSERT_TRUE(Register(kId));
    AEPluginHandler* first = NewBoundHandler();
    AEPluginHandler* second = NewBoundHandler();
    const FakePlugin fake = FakeOf(*first);
    SetFrameRow({Px(1, 2, 3)});
    first->Apply(&Frame(), nullptr);
    second->Apply(&Frame(), nullptr);
    handlers.clear();
    // The second handler copies the parameters: no second set-up of any kind.
    EXPECT_EQ(fake.Log(), (std::vector<int>{1, 4, 5, 9, 10, 11, 12, 5, 9, 10, 11, 12, 8, 8}));
    fake.ClearLog();
    // GetModuleHandleA takes no reference, so this only shows that the module outlives its
    // handlers.
    HMODULE module = GetModuleHandleA(FakePluginPath().c_str());
    ASSERT_NE(module, nullptr);
    // Held across the unload, so that the log can still be read.
    HMODULE held = LoadLibraryA(FakePluginPath().c_str());
    List().RemoveAll();
    UnloadHostedPlugins();
    // The log lives in the DLL, so it is read through the reference taken above; the unload has
    // added just the global set-down.
    EXPECT_EQ(FakePlugin(held).Log(), (std::vector<int>{3}));
    FreeLibrary(held);
}

TEST_F(HandlerProtocolTest, PixelsReachThePluginInItsByteOrderAndComeBackInverted)
{
    ASSERT_TRUE(Register(kId));
    AEPluginHandler* handler = NewBoundHandler();
    const FakePlugin fake = FakeOf(*handler);
    // Opaque red: bytes 00 00 FF FF in the engine, FF FF 00 00 (alpha, red, green, blue) in the plug-in.
    SetFrame(2, 2, {Px(255, 0, 0), Px(0, 255, 0, 128), Px(0, 0, 255, 0), Px(10, 20, 30, 40)});
    // Rows stored bottom-up reach the plug-in in storage order: its first pixel is the bottom-left one.
    const bool bottomUp = Frame().bottomUp != 0;
    handler->Apply(&Frame(), nullptr);
    const PF_Pixel first = fake.FirstInput();
    const uint8_t seen[4] = {first.alpha, first.red, first.green, first.blue};
    // Blue was given alpha 0, so the bottom-left pixel arrives as 00 00 00 FF.
    const uint8_t redBytes[4] = {0xFF, 0xFF, 0x00, 0x00}, blueBytes[4] = {0x00, 0x00, 0x00, 0xFF};
    EXPECT_EQ(std::memcmp(seen, bottomUp ? blueBytes : redBytes, 4), 0);
    // Inversion leaves alpha alone: Px(10, 20, 30, 40) comes back as 245, 235, 225 with alpha 40,
    // and the fully transparent blue is inverted too.
    EXPECT_EQ(At(0, 0), Px(0, 255, 255));
    EXPECT_EQ(At(1, 0), Px(255, 0, 255, 128));
    EXPECT_EQ(At(0, 1), Px(255, 255, 0, 0));
    EXPECT_EQ(At(1, 1), Px(245, 235, 225, 40));
}

TEST_F(HandlerProtocolTest, AnIdentityPluginLeavesFramesOfEitherRowOrderByteIdentical)
{
    ASSERT_TRUE(Register(kId));
    AEPluginHandler* handler = NewBoundHandler();
    FakeOf(*handler).Mode(1);
    std::vector<uint32_t> storage(3 * 2);
    // The sign of the height selects the row order; the storage is six pixels either way.
    for (int height : {2, -2}) {
        SCOPED_TRACE(height);
        // Each word differs from the others, so exchanged rows or pixels would show. The
        // multiplication binds before the exclusive or: the first word is 0x01020304 ^ 0x0080F00F
        // = 0x0182F30B.
        for (size_t i = 0; i < storage.size(); ++i)
            storage[i] = 0x01020304u * uint32_t(i + 1) ^ 0x80F00Fu;
        const std::vector<uint32_t> before = storage;
        PixWorld frame(3, height, storage.data(), 0);
        handler->Apply(&frame, nullptr);
        EXPECT_EQ(storage, before);
    }
}

TEST_F(HandlerProtocolTest, AnUnboundHandlerSendsNothingAndIsNamedPluginFilter)
{
    // Nothing is registered for the number, so the handler is built directly and without an owner
    // track. Loading throws, yet the handler stays usable: Apply returns with the frame as it was,
    // and a direct call answers 512.
    AEPluginHandler handler(&host, nullptr, kId);
    EXPECT_THROW(handler.LoadPlugin(), LException);
    SetFrameRow({Px(1, 2, 3)});
    handler.Apply(&Frame(), nullptr);
    EXPECT_EQ(At(0), Px(1, 2, 3));
    Str255 name;
    handler.GetPluginName(name);
    EXPECT_EQ(PString(name), "Plugin Filter");
    EXPECT_EQ(handler.CallAEPlugin(), 512);
}

TEST_F(HandlerProtocolTest, InRecordCarriesTimesSizesSerialAndSharedGlobalData)
{
    ASSERT_TRUE(Register(kId));
    static int globalBlock = 0;
    AEPluginHandler* handler = NewBoundHandler();
    const FakePlugin fake = FakeOf(*handler);
    // Only the block's address matters: the plug-in hands it out as its global data, and the
    // checks below look for that same address.
    fake.Fn<void(PF_CALL*)(void*)>("FakeSetGlobalData")(&globalBlock);
    host.SetFrameCountForTest(25);
    host.SetCurrentFrameForTest(7);
    SetFrame(5, 3, std::vector<uint32_t>(15, Px(9, 9, 9)));
    handler->Apply(&Frame(), nullptr);
    const PF_InData& in = handler->GetInData();
    EXPECT_EQ(in.current_time, 7);
    EXPECT_EQ(in.total_time, 25);
    EXPECT_EQ(in.time_scale, 30u);
    EXPECT_EQ(in.appl_id, int32_t('ZEfx'));
    EXPECT_EQ(in.version.major, 3);
    // The plug-in gets the handler itself as its reference, the same pointer that callbacks such
    // as AEBlend take as their first argument.
    EXPECT_EQ(in.effect_ref, handler);
    int32_t width = 0, height = 0, serial = 0;
    void* global = nullptr;
    // These values are the ones the plug-in saw while rendering, not the host's own copy of them.
    fake.Fn<void(PF_CALL*)(int32_t*, int32_t*, int32_t*, void**)>("FakeRenderSize")(&width, &height, &serial, &global);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(serial, int32_t(0x1234u + kId));
    EXPECT_EQ(global, &globalBlock);
    // The global data is also kept in the plug-in's record, where it does not depend on this one
    // handler.
    EXPECT_EQ(GetPluginRecord(kId).globalData, reinterpret_cast<PF_Handle>(&globalBlock));
}

TEST_F(HandlerProtocolTest, APluginsMessageIsShownOnceAfterSuccessOnlyAndAlwaysEnds)
{
    const std::string full(255, 'M');  // 256 bytes sent, the last one made the terminator
    const struct {
        const char* what;
        int command;
        const char* text;  // null: the field filled to the end
        PF_Err failure;
        std::vector<std::string> shown;
    } cases[] = {
        {"a successful set-up", PF_Cmd_SEQUENCE_SETUP, "Needs a bigger frame", 0, {"Needs a bigger frame"}},
        {"a successful render", PF_Cmd_RENDER, "Rendered", 0, {"Rendered"}},
        {"a failed frame set-up", PF_Cmd_FRAME_SETUP, "Not shown", 7, {}},
        {"no terminator", PF_Cmd_FRAME_SETUP, nullptr, 0, {full}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Register(kId));
        AEPluginHandler* handler = NewBoundHandler();
        const FakePlugin fake = FakeOf(*handler);
        // Flag, text and result are all tied to one command and set before Apply, so a single
        // command of the frame both asks for the box and decides whether it appears.
        fake.OutFlags(c.command, PF_OutFlag_DISPLAY_ERROR_MESSAGE);
        fake.Message(c.command, c.text);
        fake.Fail(c.command, c.failure);
        // The watcher must exist before Apply, because a message box blocks its caller until it is
        // answered.
        MessageBoxWatcher watcher("", IDOK);
        SetFrameRow({Px(1, 2, 3), Px(4, 5, 6)});
        handler->Apply(&Frame(), nullptr);
        // The commands after the one that asked carry no request of their own: one box at most.
        ASSERT_EQ(int(c.shown.size()), watcher.Count());
        EXPECT_EQ(c.shown, watcher.Texts());
        // Once shown, the request is taken out of the output flags, so that it cannot bring up the
        // same box again after a later command.
        if (!c.shown.empty()) {
            EXPECT_EQ("Zelko FX", watcher.LastCaption());
            EXPECT_EQ(0, handler->GetOutData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
        }
        handlers.clear();
        List().RemoveAll();
        UnloadHostedPlugins();
    }
}

TEST_F(HandlerProtocolTest, SequenceDataGoesBackInAndTheDialogRequestIsCleared)
{
    ASSERT_TRUE(Register(kId));
    AEPluginHandler* handler = NewBoundHandler();
    const FakePlugin fake = FakeOf(*handler);
    // Only the addresses of these three are used, as recognisable values for the sequence data.
    static int sequenceA, sequenceB, sequenceC;
    // Set-up answers A and asks for the dialog; the dialog follows in any case, and the request
    // is not left standing. Every later command arrives with A.
    fake.SequenceData(PF_Cmd_SEQUENCE_SETUP, &sequenceA);
    fake.OutFlags(PF_Cmd_SEQUENCE_SETUP, PF_OutFlag_SEND_DO_DIALOG);
    SetFrameRow({Px(1, 2, 3), Px(4, 5, 6)});
    handler->Apply(&Frame(), nullptr);
    EXPECT_EQ(fake.Log(), kFirstApply);
    // Nothing has been answered yet when the sequence set-up is sent, so it arrives with null.
    EXPECT_EQ(nullptr, fake.SequenceSeen(PF_Cmd_SEQUENCE_SETUP));
    EXPECT_EQ(&sequenceA, fake.SequenceSeen(PF_Cmd_DO_DIALOG));
    EXPECT_EQ(&sequenceA, fake.SequenceSeen(PF_Cmd_FRAME_SETUP));
    EXPECT_EQ(&sequenceA, fake.SequenceSeen(PF_Cmd_RENDER));
    EXPECT_EQ(0, handler->GetOutData().out_flags & PF_OutFlag_SEND_DO_DIALOG);
    EXPECT_EQ(0, handler->GetInData().in_flags);
    // A render that answers B: the next frame starts with B. A failing set-down's answer C is
    // not taken.
    fake.SequenceData(PF_Cmd_RENDER, &sequenceB);
    fake.SequenceData(PF_Cmd_FRAME_SETDOWN, &sequenceC);
    fake.Fail(PF_Cmd_FRAME_SETDOWN, 3);
    // Render still receives A, since B is its own answer and takes effect only for the command
    // after it, the frame set-down.
    handler->Apply(&Frame(), nullptr);
    EXPECT_EQ(&sequenceA, fake.SequenceSeen(PF_Cmd_RENDER));
    EXPECT_EQ(&sequenceB, fake.SequenceSeen(PF_Cmd_FRAME_SETDOWN));
    fake.ClearLog();
    // The set-down failed with 3, yet the next frame runs in full and starts from B, so the
    // failure cost only the answer C.
    handler->Apply(&Frame(), nullptr);
    EXPECT_EQ(fake.Log(), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(&sequenceB, fake.SequenceSeen(PF_Cmd_FRAME_SETUP));
    EXPECT_EQ(static_cast<void*>(&sequenceB), static_cast<void*>(handler->GetInData().sequence_data));
}
