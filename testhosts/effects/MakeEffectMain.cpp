// MakeEffect DESCRIPTION.txt OUT.zfx [--hosted-plugin ID,MATCH,PATH]... [--media-folder FOLDER]:
// writes the saved effect a readable description stands for (see EffectDescription.h), as a host
// keeps it and the stand-in hosts read it. A hosted plug-in registered here is saved by its match
// name with its filters; picture and movie files named without a folder are in FOLDER.
#include "aehost/PluginRegistry.h"
#include "base/EditorHost.h"
#include "hosts/EngineServices.h"
#include "testhosts/effects/EffectDescription.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Only what building and writing an effect asks of a host: no frames, no windows.
class WritingHost : public EditorHost {
public:
    WritingHost() : EditorHost('Make') {}
    void GetSourceFrame(int16_t, PixWorld&) override {}
    void GetOutputFrame(PixWorld&) override {}
    bool IsFieldRendering() override { return false; }
    void GetHostName(Str255 out) override { out[0] = 0; }
    void FetchFrameAt(int32_t, int16_t, PixWorld&) override {}
    Handle* GetSettingsHandleRef() override { return &mSettings; }
    Handle GetSettingsHandle() override { return mSettings; }
    bool IsSetupCall() override { return false; }
    bool IsRenderCall() override { return false; }
    bool IsIdleCall() override { return false; }
    bool IsTransition() override { return true; }
    HWND GetParentWindow() override { return nullptr; }

private:
    Handle mSettings = nullptr;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: MakeEffect DESCRIPTION.txt OUT.zfx [--hosted-plugin ID,MATCH,PATH]... "
                             "[--media-folder FOLDER]\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "MakeEffect: cannot read %s\n", argv[1]);
            return 1;
        }
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        InstallEngineServices();
        std::string mediaFolder;
        for (int i = 3; i + 1 < argc; i += 2) {
            const std::string option = argv[i], text = argv[i + 1];
            if (option == "--media-folder") {
                mediaFolder = text;
                continue;
            }
            const size_t first = text.find(','), second = first == std::string::npos ? first : text.find(',', first + 1);
            if (option != "--hosted-plugin" || second == std::string::npos) {
                std::fprintf(stderr, "MakeEffect: --hosted-plugin wants ID,MATCH,PATH\n");
                return 2;
            }
            const std::string match = text.substr(first + 1, second - first - 1), path = text.substr(second + 1);
            HostedPluginRegistration registration{uint8_t(std::atoi(text.substr(0, first).c_str())), path.c_str(),
                                                  match.c_str(), match.c_str(), "EntryPointFunc", 0};
            if (!RegisterHostedPlugin(registration)) {
                std::fprintf(stderr, "MakeEffect: the hosted plug-in %s was refused\n", text.c_str());
                return 2;
            }
        }
        WritingHost host;
        std::vector<uint8_t> blob;
        std::string error;
        if (!WriteDescribedEffect(text, host, blob, error, mediaFolder)) {
            std::fprintf(stderr, "MakeEffect: %s: %s\n", argv[1], error.c_str());
            return 1;
        }
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
        if (!out) {
            std::fprintf(stderr, "MakeEffect: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "MakeEffect: %s\n", e.what());
        return 1;
    }
}
