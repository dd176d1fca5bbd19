// Whole editor runs under a seeded stream of random user input (see EditorFuzzRun.h).
//
// The suite runs a short stream over two demo effects (its own test entry, with the system's heap
// checking). make fuzz sets the variables below for a long one:
//   ZFX_EDITOR_FUZZ_SEED     first seed (each effect takes the next)
//   ZFX_EDITOR_FUZZ_EVENTS   events per effect
//   ZFX_EDITOR_FUZZ_EFFECTS  comma-separated demo effect names, "default" for the default effect
//   ZFX_EDITOR_FUZZ_WIDE     1: typed numbers also negative, huge and 300 digits long
//   ZFX_EDITOR_FUZZ_STRICT_UNDO  1: an Undo-all or Redo-all byte mismatch fails the run (make fuzz);
//                            the suite reports them while known ones are open
//   ZFX_EDITOR_FUZZ_STRICT_LEAKS 1: objects a closed editor left past the bound fail the run (make
//                            fuzz); the suite reports them while a known one is open
//   ZFX_EDITOR_FUZZ_SECONDS  when set, each effect's stream ends after this time even short of its
//                            events (the run then ends as at the stream's end)
#include "tests/editor/EditorFuzzRun.h"

using namespace editor_fuzz;

namespace {

EditorInputDriver::Options FullStream(bool wide)
{
    EditorInputDriver::Options options;
    options.full = true;
    options.wideNumbers = wide;
    return options;
}

Checks AllChecks()
{
    Checks checks;
    checks.strictUndo = EnvNumber("ZFX_EDITOR_FUZZ_STRICT_UNDO", 0) != 0;
    checks.strictLeaks = EnvNumber("ZFX_EDITOR_FUZZ_STRICT_LEAKS", 0) != 0;
    checks.freedBlocks = true;
    checks.seconds = EnvNumber("ZFX_EDITOR_FUZZ_SECONDS", 0);
    return checks;
}

}  // namespace

TEST_F(EditorFuzzRunTest, RandomInputNeverCrashesHangsLeaksOrLosesUndoneBytes)
{
    uint32_t seed = EnvNumber("ZFX_EDITOR_FUZZ_SEED", 4101);
    const uint64_t events = EnvNumber("ZFX_EDITOR_FUZZ_EVENTS", 600);
    const bool wide = EnvNumber("ZFX_EDITOR_FUZZ_WIDE", 1) != 0;
    std::stringstream effects(EnvText("ZFX_EDITOR_FUZZ_EFFECTS", "sphere,page-turn"));
    for (std::string effect; std::getline(effects, effect, ',');) {
        SCOPED_TRACE(effect);
        const Outcome o = Drive(effect, seed, events, FullStream(wide), AllChecks());
        EXPECT_EQ(o.failure, "") << "effect " << effect;
        if (EnvNumber("ZFX_EDITOR_FUZZ_SECONDS", 0) == 0) {
            EXPECT_EQ(o.events, events);
        }
        EXPECT_TRUE(o.reachedEnd);
        if (o.reachedEnd) {
            EXPECT_EQ(RenderHandedBack(), 0) << "effect " << effect << ", seed " << seed;
        }
        ++seed;
    }
}

// A failure replays: the same seed sends the same events to an editor started the same way. Off:
// the draws repeat, but the events they make follow the editor's own state (playback timing,
// focus), and two runs of seed 4101 on the sphere drift apart within 200 events.
TEST_F(EditorFuzzRunTest, DISABLED_ASeedGivesTheSameStreamAgain)
{
    const Outcome first = Drive("sphere", 4101, 200, FullStream(true), Checks());
    DeletePreferences();
    const Outcome again = Drive("sphere", 4101, 200, FullStream(true), Checks());
    EXPECT_EQ(first.failure, "");
    EXPECT_EQ(again.events, first.events);
    EXPECT_EQ(again.digest, first.digest);
    EXPECT_EQ(again.dialogs, first.dialogs);
    // Another seed is another stream.
    DeletePreferences();
    EXPECT_NE(Drive("sphere", 4102, 200, FullStream(true), Checks()).digest, first.digest);
}

// Found by the stream (seed 1217 on the sphere, event 88): the About box's close box destroyed the
// box and left its modal loop running, every editor window disabled and nothing left to answer.
TEST_F(EditorFuzzRunTest, TheAboutBoxsCloseBoxEndsItsModalLoop)
{
    const Outcome o = Drive("sphere", 1217, 88, false);
    EXPECT_EQ(o.failure, "");
    EXPECT_EQ(o.events, 88u);
    EXPECT_TRUE(o.reachedEnd);
}
