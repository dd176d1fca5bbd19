// The stand-in keying host program: renders one frame through a keying plug-in, first as a
// never-set-up effect (the frame passes through), then with the effect's default settings, and
// writes both destinations as .bmp files.
//
//   StandInKeying --plugin PATH --effect composite|grain|correction [--preminfo PATH]
//                 [--size WxH] [--out DIR] [--report FILE] [--answer-boxes]
#include "keying/composite/CompositeRecord.h"
#include "keying/correction/CorrectionRecord.h"
#include "keying/grain/GrainRecord.h"
#include "testhosts/keying/StandInKeyingHost.h"
#include "testhosts/premiere/BmpWriter.h"
#include "testhosts/MessageBoxWatcher.h"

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

void PaintBackground(KeyingFrame& f)
{
    for (int32_t y = 0; y < f.Height(); ++y)
        for (int32_t x = 0; x < f.Width(); ++x)
            f.Set(x, y, uint8_t(255 * x / f.Width()), 128, uint8_t(255 * y / f.Height()));
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        std::string plugin, effect = "composite", preminfo = ProgramFolder() + "preminfo.dll", out, report;
        int width = 720, height = 486;
        bool answerBoxes = false;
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
            else {
                std::fprintf(stderr, "StandInKeying: unknown argument %s\n", a.c_str());
                return 2;
            }
        }
        if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
            std::fprintf(stderr, "StandInKeying: bad size\n");
            return 2;
        }
        std::unique_ptr<MessageBoxWatcher> boxes;
        if (answerBoxes)
            boxes.reset(new MessageBoxWatcher(std::string(), IDOK));
        StandInKeyingHost host(preminfo, plugin, width, height);
        if (!host.Loaded()) {
            std::fprintf(stderr, "StandInKeying: cannot load %s\n", plugin.c_str());
            return 3;
        }
        PaintForeground(host.Source1());
        PaintBackground(host.Source2());
        FILE* log = report.empty() ? nullptr : std::fopen(report.c_str(), "w");
        const int32_t passResult = host.Call(prSelectorExecute);
        const bool passWritten = WriteBmpFile(out + "keying-passthrough.bmp", width, height, RowOf, &host.Destination());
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
        const int32_t keyResult = host.Call(prSelectorExecute);
        const bool keyWritten = WriteBmpFile(out + "keying-keyed.bmp", width, height, RowOf, &host.Destination());
        std::printf("pass-through: result %d%s\nkeyed: result %d%s\n", int(passResult),
                    passWritten ? "" : " (not written)", int(keyResult), keyWritten ? "" : " (not written)");
        if (log != nullptr) {
            std::fprintf(log, "passthrough=%d\nkeyed=%d\ncopies=%d\n", int(passResult), int(keyResult),
                         int(host.Copies()));
            std::fclose(log);
        }
        return passResult == 0 && keyResult == 0 && passWritten && keyWritten ? 0 : 1;
    } catch (...) {
        std::fprintf(stderr, "StandInKeying: out of memory\n");
        return 1;
    }
}
