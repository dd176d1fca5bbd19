// The stand-in keying host program: calls a keying plug-in as a Premiere-family host does (an
// effect record for xEffect, a filter record for xFilter). With --setup it first makes the set-up
// call, on the effect as it is: never set up, or given its default settings first
// (--with-settings). Then it renders one frame as the effect then stands (a never-set-up effect
// passes the frame through), then with the effect's default settings, and writes both
// destinations as .bmp files.
//
//   StandInKeying --plugin PATH --effect composite|grain|correction [--preminfo PATH]
//                 [--size WxH] [--out DIR] [--name TEXT] [--report FILE] [--answer-boxes]
//                 [--setup quit|pictures|user|none] [--with-settings] [--clean-plate]
//
//   --clean-plate     the second source is the backing alone, without the disc (the reference
//                     frame a backing correction wants), in place of the gradient
//   --setup quit      the dialog is closed as Escape does once it is drawn (the user cancels)
//   --setup pictures  as quit, after saving the screen and the dialog as <name>-screen.bmp and
//                     <name>-<dialog title>.bmp in the --out folder
//   --setup user      the dialog stays until a person closes it
#include "keying/composite/CompositeRecord.h"
#include "keying/correction/CorrectionRecord.h"
#include "keying/grain/GrainRecord.h"
#include "testhosts/keying/StandInKeyingHost.h"
#include "testhosts/premiere/BmpWriter.h"
#include "testhosts/MessageBoxWatcher.h"
#include "testhosts/SetupDialogWatcher.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string ProgramFolder()
{
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n < MAX_PATH ? n : 0);
    const size_t slash = folder.find_last_of('\\');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

const uint32_t* RowOf(const void* frame, int32_t y)
{
    const KeyingFrame* f = static_cast<const KeyingFrame*>(frame);
    return reinterpret_cast<const uint32_t*>(f->At(0, y));
}

// A blue backing lit unevenly, with a grey disc in front of it.
void PaintForeground(KeyingFrame& f)
{
    for (int32_t y = 0; y < f.Height(); ++y)
        for (int32_t x = 0; x < f.Width(); ++x) {
            const int dx = x - f.Width() / 2, dy = y - f.Height() / 2;
            const bool disc = dx * dx + dy * dy < (f.Height() / 4) * (f.Height() / 4);
            if (disc)
                f.Set(x, y, 150, 140, 130);
            else
                f.Set(x, y, 50, 100, uint8_t(180 + 40 * x / f.Width()));
        }
}

// The foreground's backing without its subject.
void PaintCleanPlate(KeyingFrame& f)
{
    for (int32_t y = 0; y < f.Height(); ++y)
        for (int32_t x = 0; x < f.Width(); ++x)
            f.Set(x, y, 50, 100, uint8_t(180 + 40 * x / f.Width()));
}

void PaintBackground(KeyingFrame& f)
{
    for (int32_t y = 0; y < f.Height(); ++y)
        for (int32_t x = 0; x < f.Width(); ++x)
            f.Set(x, y, uint8_t(255 * x / f.Width()), 128, uint8_t(255 * y / f.Height()));
}

void GiveDefaultSettings(StandInKeyingHost& host, const std::string& effect)
{
    if (effect == "grain") {
        keying::grain::CntrlRecord r = {};
        keying::grain::GrainSetDefaults(r);
        r.masterOffset = 20;
        host.SetSettings(&r, int32_t(sizeof r));
    } else if (effect == "correction") {
        keying::correction::CntrlRecord r = {};
        keying::correction::CorrectionSetDefaults(r);
        host.SetSettings(&r, int32_t(sizeof r));
    } else {
        keying::composite::CntrlRecord r = {};
        keying::composite::CompositeSetDefaults(r);
        host.SetSettings(&r, int32_t(sizeof r));
    }
}

enum SetupKind { kNoSetup, kQuitSetup, kPictureSetup, kUserSetup };

}  // namespace

int main(int argc, char** argv)
{
    try {
        std::string plugin, effect = "composite", preminfo = ProgramFolder() + "preminfo.dll", out, report;
        std::string name = "keying";
        int width = 720, height = 486;
        bool answerBoxes = false, withSettings = false, cleanPlate = false;
        SetupKind setup = kNoSetup;
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            const bool more = i + 1 < argc;
            if (a == "--plugin" && more)
                plugin = argv[++i];
            else if (a == "--effect" && more)
                effect = argv[++i];
            else if (a == "--preminfo" && more)
                preminfo = argv[++i];
            else if (a == "--size" && more)
                std::sscanf(argv[++i], "%dx%d", &width, &height);
            else if (a == "--out" && more)
                out = std::string(argv[++i]) + "\\";
            else if (a == "--report" && more)
                report = argv[++i];
            else if (a == "--answer-boxes")
                answerBoxes = true;
            else if (a == "--name" && more)
                name = argv[++i];
            else if (a == "--with-settings")
                withSettings = true;
            else if (a == "--clean-plate")
                cleanPlate = true;
            else if (a == "--setup" && more) {
                const std::string kind = argv[++i];
                if (kind == "quit")
                    setup = kQuitSetup;
                else if (kind == "pictures")
                    setup = kPictureSetup;
                else if (kind == "user")
                    setup = kUserSetup;
                else if (kind == "none")
                    setup = kNoSetup;
                else {
                    std::fprintf(stderr, "StandInKeying: --setup wants quit, pictures, user or none\n");
                    return 2;
                }
            } else {
                std::fprintf(stderr, "StandInKeying: unknown argument %s\n", a.c_str());
                return 2;
            }
        }
        if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
            std::fprintf(stderr, "StandInKeying: bad size\n");
            return 2;
        }
        // The window system is set up on this thread first: the watchers' threads look at it.
        if (HWND probe = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr))
            DestroyWindow(probe);
        std::unique_ptr<MessageBoxWatcher> boxes;
        if (answerBoxes)
            boxes.reset(new MessageBoxWatcher(std::string(), IDOK, MessageBoxWatcher::kMessageBoxesOnly));
        StandInKeyingHost host(preminfo, plugin, width, height);
        if (!host.Loaded()) {
            std::fprintf(stderr, "StandInKeying: cannot load %s\n", plugin.c_str());
            return 3;
        }
        PaintForeground(host.Source1());
        if (cleanPlate)
            PaintCleanPlate(host.Source2());
        else
            PaintBackground(host.Source2());
        FILE* log = report.empty() ? nullptr : std::fopen(report.c_str(), "w");
        int32_t setupResult = 0;
        if (setup != kNoSetup) {
            if (withSettings)
                GiveDefaultSettings(host, effect);
            std::unique_ptr<SetupDialogWatcher> dialog;
            if (setup != kUserSetup)
                dialog.reset(new SetupDialogWatcher(GetCurrentThreadId(), setup == kPictureSetup ? out + name : ""));
            setupResult = host.Call(prSelectorSetup);
            std::printf("set-up call: result %d\n", int(setupResult));
            if (log != nullptr) {
                std::fprintf(log, "setup=%d\nsettings.after.setup=%s\n", int(setupResult),
                             host.Settings() != nullptr ? "present" : "none");
                if (dialog != nullptr)
                    std::fprintf(log, "setup.dialog=%s\n", dialog->Title().c_str());
            }
            if (dialog != nullptr) {
                const std::vector<std::string> pictures = dialog->Pictures();
                for (size_t i = 0; i < pictures.size(); ++i) {
                    std::printf("wrote %s\n", pictures[i].c_str());
                    if (log != nullptr)
                        std::fprintf(log, "picture.%u=%s\n", unsigned(i + 1), pictures[i].c_str());
                }
            }
        }
        const int32_t passResult = host.Call(prSelectorExecute);
        const bool passWritten = WriteBmpFile(out + "keying-passthrough.bmp", width, height, RowOf, &host.Destination());
        const bool passedThrough = host.Destination().Bytes() == host.Source1().Bytes();
        GiveDefaultSettings(host, effect);
        const int32_t keyResult = host.Call(prSelectorExecute);
        const bool keyWritten = WriteBmpFile(out + "keying-keyed.bmp", width, height, RowOf, &host.Destination());
        std::printf("pass-through: result %d%s\nkeyed: result %d%s\n", int(passResult),
                    passWritten ? "" : " (not written)", int(keyResult), keyWritten ? "" : " (not written)");
        if (log != nullptr) {
            std::fprintf(log, "passthrough=%d\npassed.through=%d\nkeyed=%d\ncopies=%d\n", int(passResult),
                         passedThrough ? 1 : 0, int(keyResult), int(host.Copies()));
            if (boxes != nullptr) {
                std::fprintf(log, "boxes=%d\n", boxes->Count());
                std::vector<std::string> texts = boxes->Texts();
                for (size_t i = 0; i < texts.size(); ++i) {
                    for (char& c : texts[i])
                        if (c == '\n' || c == '\r')
                            c = ' ';
                    std::fprintf(log, "box.%u=%s\n", unsigned(i + 1), texts[i].c_str());
                }
            }
            std::fclose(log);
        }
        return passResult == 0 && keyResult == 0 && passWritten && keyWritten ? 0 : 1;
    } catch (...) {
        std::fprintf(stderr, "StandInKeying: out of memory\n");
        return 1;
    }
}
