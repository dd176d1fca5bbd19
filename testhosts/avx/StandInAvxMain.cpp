// The stand-in AVX host program: loads an AVX plug-in beside the stand-in avx.dll, records what
// it describes and declares, and renders each of its views of a generated blue-screen foreground
// (a grey disc before an unevenly lit blue backing) over a gradient background, each clip on the
// input the plug-ins read it from, as <name>-view<n>.bmp. With --clean-plate the second clip is
// the backing alone, without the disc (the reference frame a backing correction wants).
//
//   StandInAvx --plugin PATH [--library PATH|none] [--size WxH] [--out DIR] [--name TEXT]
//              [--clean-plate] [--report FILE]
//
// With --library none the host loads no library of its own: the plug-in is only asked to describe
// itself, and the report names the avx.dll it found ("library=PATH", or "library=none").
#include "testhosts/avx/StandInAvxHost.h"
#include "testhosts/premiere/BmpWriter.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string ProgramFolder()
{
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n < MAX_PATH ? n : 0);
    const size_t slash = folder.find_last_of('\\');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

const uint32_t* RowOf(const void* picture, int32_t y)
{
    AvxPicture* p = const_cast<AvxPicture*>(static_cast<const AvxPicture*>(picture));
    return reinterpret_cast<const uint32_t*>(p->At(0, y));
}

// The items of the list parameter with that id, from the host library's log of declarations.
int32_t ListItems(const std::string& log, const std::string& id)
{
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::vector<std::string> fields;
        size_t from = start;
        for (size_t tab = log.find('\t', from); tab != std::string::npos && tab < end; tab = log.find('\t', from)) {
            fields.push_back(log.substr(from, tab - from));
            from = tab + 1;
        }
        fields.push_back(log.substr(from, end - from));
        if (fields.size() >= 10 && fields[0] == "Parameter" && fields[4] == id && !fields[9].empty())
            return int32_t(std::count(fields[9].begin(), fields[9].end(), '|') + 1);
        start = end + 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        std::string plugin, library = ProgramFolder() + "avx.dll", out, report, name = "avx";
        int width = 720, height = 486;
        bool cleanPlate = false;
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            const bool more = i + 1 < argc;
            if (a == "--plugin" && more)
                plugin = argv[++i];
            else if (a == "--library" && more)
                library = argv[++i];
            else if (a == "--size" && more)
                std::sscanf(argv[++i], "%dx%d", &width, &height);
            else if (a == "--out" && more)
                out = std::string(argv[++i]) + "\\";
            else if (a == "--report" && more)
                report = argv[++i];
            else if (a == "--name" && more)
                name = argv[++i];
            else if (a == "--clean-plate")
                cleanPlate = true;
            else {
                std::fprintf(stderr, "StandInAvx: unknown argument %s\n", a.c_str());
                return 2;
            }
        }
        if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
            return 2;
        StandInAvxHost host(library, plugin);
        if (library == "none") {
            const bool described = host.Describe();
            char found[MAX_PATH + 1] = {};
            HMODULE module = GetModuleHandleA("avx.dll");
            if (module == nullptr || GetModuleFileNameA(module, found, MAX_PATH) == 0)
                std::snprintf(found, sizeof found, "none");
            if (FILE* f = report.empty() ? nullptr : std::fopen(report.c_str(), "w")) {
                std::fprintf(f, "library=%s\ndescribed=%d\n", found, described ? 1 : 0);
                std::fclose(f);
            }
            return 0;
        }
        if (host.Model() == nullptr || !host.Describe() || !host.MakeInstance()) {
            std::fprintf(stderr, "StandInAvx: cannot use %s\n", plugin.c_str());
            return 3;
        }
        AvxPicture foreground(width, height), background(width, height), output(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const int dx = x - width / 2, dy = y - height / 2;
                uint8_t* f = foreground.At(x, y);
                const bool disc = dx * dx + dy * dy < (height / 4) * (height / 4);
                f[0] = disc ? 130 : uint8_t(180 + 40 * x / width);
                f[1] = disc ? 140 : 100;
                f[2] = disc ? 150 : 50;
                f[3] = 255;
                uint8_t* b = background.At(x, y);
                b[0] = cleanPlate ? uint8_t(180 + 40 * x / width) : uint8_t(255 * y / height);
                b[1] = cleanPlate ? 100 : 128;
                b[2] = cleanPlate ? 50 : uint8_t(255 * x / width);
                b[3] = 255;
            }
        host.SetColour("Backing", 50 / 255.0, 100 / 255.0, 200 / 255.0);
        const avxRect rect = {0, 0, width - 1, height - 1};
        std::string results;
        const int32_t views = ListItems(host.Log(), "View");
        for (int32_t view = 0; view < views; ++view) {
            if (!host.SetList("View", view))
                break;
            const bool ok = host.ProcessClips(rect, foreground, background, output);
            const std::string path = out + name + "-view" + std::to_string(view) + ".bmp";
            WriteBmpFile(path, width, height, RowOf, &output);
            std::printf("view %d: %s, wrote %s\n", int(view), ok ? "done" : "aborted", path.c_str());
            results += "view" + std::to_string(view) + "=" + (ok ? "1" : "0") + "\n";
        }
        if (!report.empty()) {
            if (FILE* f = std::fopen(report.c_str(), "w")) {
                std::fputs(host.Log().c_str(), f);
                std::fputs(results.c_str(), f);
                std::fclose(f);
            }
        }
        return 0;
    } catch (...) {
        std::fprintf(stderr, "StandInAvx: out of memory\n");
        return 1;
    }
}
