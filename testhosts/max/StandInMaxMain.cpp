// The stand-in 3D program: loads the renderer plug-in from a ".dlr" file, opens a main window with
// a menu bar (listed with the interface frames as the menu frame), builds a small scene and
// scripts a render run through the plug-in's renderer.
//
//   StandInMax.exe --dlr PATH [--bmp PATH] [--swf PATH] [--frames N] [--size WxH] [--answer-boxes]
//                  [--report PATH]
//
// The scene: a lit box and a sphere before a camera. With --swf the renderer writes an SWF movie
// (output mode 1), else it draws to the screen only (mode 0). The picture of the last frame goes
// to --bmp. --answer-boxes presses OK on the message boxes the run shows; --report writes what the
// run saw as key=value lines (the class, every box's text, each frame's answer).
// The exit code is 0 when every call answered success.
#include "sdk/max/ClassDesc.h"
#include "sdk/max/CUIFrame.h"
#include "sdk/max/Interface.h"
#include "testhosts/MessageBoxWatcher.h"
#include "testhosts/max/StandInMenuBar.h"
#include "testhosts/max/StandInScene.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace standin_max;

namespace {

// The host's interface as far as a scripted run needs it.
class StandInInterface : public Interface {
public:
    HWND GetMAXHWnd() override { return mainWindow; }
    INode* GetRootNode() override { return root; }
    void DisableSceneRedraw() override { ++redrawDisabled; }
    void EnableSceneRedraw() override { --redrawDisabled; }
    int GetRendTimeType() override { return frames > 1 ? REND_TIMERANGE : REND_TIMESINGLE; }
    TimeValue GetTime() override { return 0; }
    void RedrawViews(TimeValue) override {}
    int GetSelNodeCount() override { return 0; }
    INode* GetSelNode(int) override { return nullptr; }
    Renderer* GetProductionRenderer() override { return production; }
    Renderer* GetDraftRenderer() override { return nullptr; }
    void AssignNewRenderer(Renderer* renderer) override
    {
        if (production != nullptr && production != renderer)
            production->DeleteThis();
        production = renderer;
    }
    void AssignDraftRenderer(Renderer*) override {}
    void SetCommandMode(CommandMode* mode) override { commandMode = mode; }
    void SetStdCommandMode(int) override { commandMode = nullptr; }
    CommandMode* GetCommandMode() override { return commandMode; }
    INode* PickNode(HWND, IPoint2, PickNodeCallback*) override { return nullptr; }
    void FlagNodeForRedraw(INode*, BOOL) override {}
    BOOL DoHitByNameDialog(HitByNameDlgCallback*) override { return FALSE; }
    BOOL NodeColorPicker(HWND, DWORD&) override { return FALSE; }
    HWND AddRollupPage(HINSTANCE, const char*, DLGPROC, const char*, LPARAM, DWORD) override { return nullptr; }
    IRollupWindow* GetCommandPanelRollup() override { return nullptr; }
    int GetPlugInEntryCount() override { return 1; }
    const char* GetPlugInDesc(int) override { return "Plug-ins"; }
    const char* GetPlugInDir(int) override { return pluginDir.c_str(); }
    const char* GetDir(int) override { return rootDir.c_str(); }

    HWND mainWindow = nullptr;
    INode* root = nullptr;
    int frames = 1;
    int redrawDisabled = 0;
    Renderer* production = nullptr;
    CommandMode* commandMode = nullptr;
    std::string pluginDir, rootDir;
};

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        DestroyWindow(hwnd);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND MakeMainWindow()
{
    WNDCLASSA wc;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = "StandInMaxMain";
    RegisterClassA(&wc);
    HMENU bar = MakeMenuBar();
    return CreateWindowExA(0, "StandInMaxMain", "Stand-in 3D program", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                           bar, GetModuleHandleA(nullptr), nullptr);
}

// Loads the saved parameters as chunks: the output mode and the file name.
class ParameterChunks : public ILoad {
public:
    ParameterChunks(int32_t mode, const std::string& name)
    {
        chunks.push_back({0x0180, std::vector<BYTE>(4)});
        std::memcpy(chunks.back().data.data(), &mode, 4);
        // A name longer than the field is saved whole, as a later version might.
        std::vector<BYTE> field(name.size() < 260 ? 260 : name.size() + 1, 0);
        std::copy(name.begin(), name.end(), field.begin());
        chunks.push_back({0x0170, field});
    }
    IOResult OpenChunk() override
    {
        if (next >= chunks.size())
            return IO_END;
        current = next++;
        offset = 0;
        return IO_OK;
    }
    USHORT CurChunkID() override { return chunks[current].id; }
    ULONG CurChunkLength() override { return ULONG(chunks[current].data.size()); }
    IOResult Read(void* buf, ULONG bytes, ULONG* read) override
    {
        const std::vector<BYTE>& d = chunks[current].data;
        const size_t n = bytes < d.size() - offset ? bytes : d.size() - offset;
        std::memcpy(buf, d.data() + offset, n);
        offset += n;
        *read = ULONG(n);
        return n == bytes ? IO_OK : IO_ERROR;
    }
    IOResult CloseChunk() override { return IO_OK; }

private:
    struct Chunk {
        USHORT id;
        std::vector<BYTE> data;
    };
    std::vector<Chunk> chunks;
    size_t next = 0, current = 0, offset = 0;
};

class PrintingProgress : public RendProgressCallback {
public:
    void SetTitle(const char* title) override { std::printf("progress: %s\n", title); }
    int Progress(int, int) override { return 1; }
};

int Run(int argc, char** argv)
{
    std::string dlr, bmp, swf, reportPath;
    std::string report;
    int frames = 1, width = 320, height = 240;
    bool answerBoxes = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--dlr" && more)
            dlr = argv[++i];
        else if (a == "--bmp" && more)
            bmp = argv[++i];
        else if (a == "--swf" && more)
            swf = argv[++i];
        else if (a == "--frames" && more)
            frames = std::atoi(argv[++i]);
        else if (a == "--size" && more)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (a == "--report" && more)
            reportPath = argv[++i];
        else if (a == "--answer-boxes")
            answerBoxes = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (dlr.empty() || frames < 1 || width < 1 || height < 1) {
        std::fprintf(stderr, "usage: StandInMax --dlr PATH [--bmp PATH] [--swf PATH] [--frames N] [--size WxH]\n");
        return 2;
    }
    std::unique_ptr<MessageBoxWatcher> watcher(answerBoxes ? new MessageBoxWatcher("", IDOK) : nullptr);

    StandInInterface host;
    host.frames = frames;
    host.mainWindow = MakeMainWindow();
    ShowWindow(host.mainWindow, SW_SHOWNOACTIVATE);
    GetCUIFrameMgr()->AddFrame(host.mainWindow, CUI_MENU);
    host.pluginDir = dlr.substr(0, dlr.find_last_of("\\/") + 1);
    host.rootDir = host.pluginDir;
    SetCOREInterface(&host);

    HMODULE plugin = LoadLibraryA(dlr.c_str());
    if (plugin == nullptr) {
        std::fprintf(stderr, "cannot load %s (error %lu)\n", dlr.c_str(), GetLastError());
        return 1;
    }
    typedef ClassDesc* (*ClassDescFn)(int);
    typedef int (*CountFn)();
    auto count = reinterpret_cast<CountFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "LibNumberClasses")));
    auto classDesc = reinterpret_cast<ClassDescFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "LibClassDesc")));
    ClassDesc* cd = count != nullptr && classDesc != nullptr && count() >= 1 ? classDesc(0) : nullptr;
    if (cd == nullptr || cd->SuperClassID() != RENDERER_CLASS_ID) {
        std::fprintf(stderr, "%s offers no renderer\n", dlr.c_str());
        return 1;
    }
    RegisterClassDesc(cd);
    std::printf("loaded %s: %s (%s)\n", dlr.c_str(), cd->ClassName(), cd->Category());
    report += std::string("class=") + cd->ClassName() + "\ncategory=" + cd->Category() + "\n";
    Renderer* renderer = static_cast<Renderer*>(cd->Create(FALSE));
    if (renderer == nullptr)
        return 1;
    host.AssignNewRenderer(renderer);
    ParameterChunks parameters(swf.empty() ? 0 : 1, swf);
    renderer->Load(&parameters);

    // A lit box and a sphere before a camera.
    PlainMaterial boxMaterial(Color(0.75f, 0.5f, 0.25f));
    PlainMaterial sphereMaterial(Color(0.25f, 0.5f, 0.875f));
    BoxObject box(-22, -5, 0, 18);
    SphereObject sphere(24, 4, 0, 20, 10, 16);
    MeshNode boxNode("Box01", &box, &boxMaterial);
    MeshNode sphereNode("Sphere01", &sphere, &sphereMaterial);
    StandInCamera camera;
    camera.state.fov = 1.0471976f;
    SceneNode cameraNode("Camera01");
    cameraNode.state.obj = &camera;
    // Up and to the right of the scene: turned -15 degrees about x, then 20 degrees about y.
    const float ay = 0.34906585f, ax = -0.2617994f;
    const Matrix3 turnY(Point3(std::cos(ay), 0.0f, -std::sin(ay)), Point3(0.0f, 1.0f, 0.0f),
                        Point3(std::sin(ay), 0.0f, std::cos(ay)), Point3(0.0f, 0.0f, 0.0f));
    const Matrix3 turnX(Point3(1.0f, 0.0f, 0.0f), Point3(0.0f, std::cos(ax), std::sin(ax)),
                        Point3(0.0f, -std::sin(ax), std::cos(ax)), Point3(0.0f, 0.0f, 0.0f));
    cameraNode.tm = turnX * turnY;
    // Its own z axis (it looks down -z) points from the origin to it.
    cameraNode.tm.SetTrans(cameraNode.tm.GetRow(2) * 150.0f);
    StandInLight light;
    SceneNode lightNode("Omni01");
    lightNode.state.obj = &light;
    lightNode.tm.SetTrans(Point3(-80.0f, 120.0f, 100.0f));
    SceneNode root("Scene Root");
    root.children = {&boxNode, &sphereNode, &cameraNode, &lightNode};
    host.root = &root;

    int failures = 0;
    RendParams rp;
    PrintingProgress progress;
    const int opened = renderer->Open(&root, &cameraNode, nullptr, rp, host.mainWindow, nullptr, 0);
    if (!opened) {
        std::fprintf(stderr, "Open failed\n");
        report += "open=0\n";
        ++failures;
    }
    Bitmap* picture = Bitmap::Create(width, height, 1.0f, 0);
    for (int frame = 0; opened && frame < frames; ++frame) {
        FrameRendParams frp;
        const int answer = renderer->Render(frame * 160, picture, frp, host.mainWindow, &progress, nullptr);
        report += "frame" + std::to_string(frame) + "=" + std::to_string(answer) + "\n";
        if (!answer) {
            std::fprintf(stderr, "Render of frame %d failed\n", frame);
            ++failures;
        }
    }
    if (opened)
        renderer->Close(host.mainWindow);
    if (watcher)
        for (const std::string& text : watcher->Texts())
            report += "box=" + text + "\n";
    if (!bmp.empty() && !picture->WriteBmp(bmp.c_str())) {
        std::fprintf(stderr, "cannot write %s\n", bmp.c_str());
        ++failures;
    }
    picture->DeleteThis();
    if (!reportPath.empty()) {
        std::FILE* f = std::fopen(reportPath.c_str(), "wb");
        if (f != nullptr) {
            std::fwrite(report.data(), 1, report.size(), f);
            std::fclose(f);
        }
    }
    host.AssignNewRenderer(nullptr);
    SetCOREInterface(nullptr);
    ClearClassDirectory();
    DestroyWindow(host.mainWindow);
    FreeLibrary(plugin);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (...) {
        std::fprintf(stderr, "the run failed with an exception\n");
        return 1;
    }
}
