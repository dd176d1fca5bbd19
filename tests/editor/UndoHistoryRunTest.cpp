// The undo history of a running editor taken back and forth as the user does it, from the menus:
// Undo until nothing is left gives back the effect's bytes from before the first step, and Redo
// until nothing is left the bytes from before the undoing, with as many steps each way.
#include "tests/editor/EditorRunFixture.h"

#include "engine/EffectTrackList.h"
#include "engine/TrackShape.h"
#include "tests/support/FileDialogWatcher.h"

#include <fstream>
#include <string>

namespace {

constexpr CommandT kOpenSettingsCommand = 3;
constexpr CommandT kRedoCommand = 1009;
constexpr CommandT kNewCubeTrackCommand = 3002;
constexpr CommandT kFirstFilterCommand = 2001;

Bytes EffectBytes(CZFXApp& app)
{
    return WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
}

bool Enabled(CZFXApp& app, CommandT command)
{
    Boolean on = false, usesMark = false;
    uint16_t mark = 0;
    Str255 name = {0};
    app.ProcessCommandStatus(command, on, usesMark, mark, name);
    return on != 0;
}

// A menu choice as the timeline's menu bar sends it, taken before this returns.
void ChooseMenuItem(CZFXApp& app, CommandT command)
{
    SendMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, WPARAM(command), 0);
}

// The command chosen while the menu offers it; the number of times.
int ChooseWhileEnabled(CZFXApp& app, CommandT command)
{
    int count = 0;
    while (count < 1000 && Enabled(app, command)) {
        ChooseMenuItem(app, command);
        ++count;
    }
    return count;
}

// A settings file of one sphere track, unlike the default effect.
class SphereSettingsFile {
public:
    explicit SphereSettingsFile(EditorTestHost& host)
    {
        EffectContext file(host, false);
        file.GetTrackList()->CreateTrack('shap', kShapeSphere, 1);
        bytes = WrittenBytes([&file](Stream& out) { EffectContext::Write(out, file); });
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        path = std::string(folder) + "zfx-undo-history-sphere.zfx";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~SphereSettingsFile() { DeleteFileA(path.c_str()); }

    Bytes bytes;
    std::string path;
};

struct UndoneAndRedone {
    Bytes start, loaded, edited, undone, redone;
    int undos = 0, redos = 0;
};

}  // namespace

// Open Settings, then two edits of the loaded effect: Undo-all takes back the edits and the load,
// Redo-all loads the file again and redoes both edits on it.
TEST_F(EditorRunTest, UndoAllThenRedoAllGoesBackAndForthOverASettingsLoad)
{
    SphereSettingsFile file(host);
    UndoneAndRedone seen;
    RunSetup({
        [&](CZFXApp& app) {
            seen.start = EffectBytes(app);
            FileDialogWatcher chooser(file.path);
            ChooseMenuItem(app, kOpenSettingsCommand);
        },
        [&](CZFXApp& app) {
            seen.loaded = EffectBytes(app);
            ChooseMenuItem(app, kNewCubeTrackCommand);
        },
        [&](CZFXApp& app) { ChooseMenuItem(app, kFirstFilterCommand); },
        [&](CZFXApp& app) {
            seen.edited = EffectBytes(app);
            seen.undos = ChooseWhileEnabled(app, cmd_Undo);
            seen.undone = EffectBytes(app);
            seen.redos = ChooseWhileEnabled(app, kRedoCommand);
            seen.redone = EffectBytes(app);
            app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
        },
    });
    EXPECT_FALSE(sTimedOut);
    ASSERT_FALSE(seen.loaded == seen.start);
    ASSERT_FALSE(seen.edited == seen.loaded);
    EXPECT_EQ(seen.undos, 3);
    EXPECT_TRUE(seen.undone == seen.start);
    EXPECT_EQ(seen.redos, 3);
    EXPECT_TRUE(seen.redone == seen.edited);
}
