// The stand-in 3D program: loads the renderer plug-in from a ".dlr" file before it opens its main
// window, as the program does, so that the plug-in's window hook sees the window made. The window
// has a menu bar (listed with the interface frames as the menu frame), a command panel (a rollup
// window at its right) and a render dialog ("&Rendering" > "&Render..."). The program builds a
// small scene and scripts a render run through the plug-in's renderer, or with --ui stays open for
// its user.
//
//   StandInMax.exe --dlr PATH [--bmp PATH] [--swf PATH] [--frames N] [--size WxH] [--answer-boxes]
//                  [--report PATH] [--ui] [--select NAME] [--picture PATH]
//
// The scene: a lit box and a sphere before a camera. With --swf the renderer writes an SWF movie
// (output mode 1), else it draws to the screen only (mode 0). The picture of the last frame goes
// to --bmp. --answer-boxes presses OK on the message boxes the run shows; --report writes what the
// run saw as key=value lines (the class, every box's text, each frame's answer; with --ui the menu
// bar and the plug-in's menu as the program ends). --select selects a node of the scene by name
// (repeatable). --picture (with --ui) shows the plug-in's advanced style properties, opens its menu,
// saves the screen under the program's window as a BMP file about five seconds later, and ends.
// The exit code is 0 when every call answered success.
#include "sdk/max/ClassDesc.h"
#include "sdk/max/CUIFrame.h"
#include "sdk/max/Interface.h"
#include "testhosts/MessageBoxWatcher.h"
#include "testhosts/max/StandInMenuBar.h"
#include "testhosts/max/StandInRenderDialog.h"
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

// The host's interface as far as a scripted run and the plug-in's windows need it.
class StandInInterface : public Interface {
public:
    HWND GetMAXHWnd() override { return mainWindow; }
    INode* GetRootNode() override { return root; }
    void DisableSceneRedraw() override { ++redrawDisabled; }
    void EnableSceneRedraw() override { --redrawDisabled; }
    int GetRendTimeType() override { return frames > 1 ? REND_TIMERANGE : REND_TIMESINGLE; }
    TimeValue GetTime() override { return 0; }
    void RedrawViews(TimeValue) override {}
    int GetSelNodeCount() override { return int(selection.size()); }
    INode* GetSelNode(int i) override { return i >= 0 && i < int(selection.size()) ? selection[size_t(i)] : nullptr; }
    Renderer* GetProductionRenderer() override { return production; }
    Renderer* GetDraftRenderer() override { return draft; }
    void AssignNewRenderer(Renderer* renderer) override { Replace(production, renderer); }
    void AssignDraftRenderer(Renderer* renderer) override { Replace(draft, renderer); }
    void SetCommandMode(CommandMode* mode) override { commandMode = mode; }
    void SetStdCommandMode(int) override { commandMode = nullptr; }
    CommandMode* GetCommandMode() override { return commandMode; }
    INode* PickNode(HWND, IPoint2, PickNodeCallback*) override { return nullptr; }
    void FlagNodeForRedraw(INode*, BOOL) override {}
    BOOL DoHitByNameDialog(HitByNameDlgCallback*) override { return FALSE; }
    BOOL NodeColorPicker(HWND, DWORD&) override { return FALSE; }
    // A page of the command panel: its dialog window, or null.
    HWND AddRollupPage(HINSTANCE instance, const char* dialogTemplate, DLGPROC proc, const char* title, LPARAM param,
                       DWORD flags) override
    {
        if (commandPanel == nullptr)
            return nullptr;
        const int index = commandPanel->AppendRollup(instance, dialogTemplate, proc, title, param, flags);
        return index < 0 ? nullptr : commandPanel->GetPanelDlg(index);
    }
    IRollupWindow* GetCommandPanelRollup() override { return commandPanel; }
    int GetPlugInEntryCount() override { return 1; }
    const char* GetPlugInDesc(int) override { return "Plug-ins"; }
    const char* GetPlugInDir(int) override { return pluginDir.c_str(); }
    const char* GetDir(int) override { return rootDir.c_str(); }

    HWND mainWindow = nullptr;
    IRollupWindow* commandPanel = nullptr;
    INode* root = nullptr;
    int frames = 1;
    int redrawDisabled = 0;
    Renderer* production = nullptr;
    Renderer* draft = nullptr;
    CommandMode* commandMode = nullptr;
    std::vector<INode*> selection;
    std::string pluginDir, rootDir;
    RenderDialog renderDialog;
    std::string menuReport;

private:
    static void Replace(Renderer*& slot, Renderer* renderer)
    {
        if (slot != nullptr && slot != renderer)
            slot->DeleteThis();
        slot = renderer;
    }
};

StandInInterface* gHost = nullptr;
const int kCommandPanelWidth = 190;
const int kCommandPanelId = 200;
const UINT kMenuRender = 2;

// "text[checked][grayed]" for each item of the menu, separated by "|"; "-" for a separator.
std::string MenuListing(HMENU menu)
{
    std::string listing;
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        char text[128] = {};
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
        // A popup's state carries its item count in the high byte.
        if (state & MF_POPUP)
            state &= 0xFF;
        if (state & MF_SEPARATOR) {
            listing += i > 0 ? "|-" : "-";
            continue;
        }
        std::string item = text;
        if (state & MF_CHECKED)
            item += "[checked]";
        if (state & MF_GRAYED)
            item += "[grayed]";
        listing += (i > 0 ? "|" : "") + item;
    }
    return listing;
}

// The command panel keeps to the window's right edge; the rest is the viewport.
void PlaceCommandPanel(HWND main)
{
    RECT r;
    GetClientRect(main, &r);
    MoveWindow(GetDlgItem(main, kCommandPanelId), r.right - kCommandPanelWidth, 0, kCommandPanelWidth, r.bottom, TRUE);
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        // Known as the main window and as the menu frame before it is made, as the program's frame
        // manager knows its frames from the start.
        if (gHost != nullptr && gHost->mainWindow == nullptr) {
            gHost->mainWindow = hwnd;
            GetCUIFrameMgr()->AddFrame(hwnd, CUI_MENU);
        }
        break;
    case WM_CREATE: {
        // The command panel exists when the plug-ins hear of the main window.
        HWND panel = CreateWindowExA(0, ROLLUPWINDOWCLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                     kCommandPanelWidth, 100, hwnd, reinterpret_cast<HMENU>(kCommandPanelId),
                                     GetModuleHandleA(nullptr), nullptr);
        if (gHost != nullptr && panel != nullptr)
            gHost->commandPanel = GetIRollup(panel);
        PlaceCommandPanel(hwnd);
        return 0;
    }
    case WM_SIZE:
        PlaceCommandPanel(hwnd);
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        r.right -= kCommandPanelWidth;
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        TextOutA(dc, 8, 6, "Perspective", 11);
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == 0 && LOWORD(wParam) == kMenuRender && gHost != nullptr) {
            gHost->renderDialog.Open(hwnd, gHost->production);
            return 0;
        }
        if (HIWORD(wParam) == 0 && LOWORD(wParam) == 1) {
            DestroyWindow(hwnd);
            return 0;
        }
        break;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        // The menus as the user leaves them, before they go with the window.
        if (gHost != nullptr) {
            HMENU bar = GetMenu(hwnd);
            gHost->menuReport = "menubar=" + MenuListing(bar) + "\nlastmenu=" +
                                MenuListing(GetSubMenu(bar, GetMenuItemCount(bar) - 1)) + "\n";
        }
        if (gHost != nullptr && gHost->commandPanel != nullptr) {
            ReleaseIRollup(gHost->commandPanel);
            gHost->commandPanel = nullptr;
        }
        PostQuitMessage(0);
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
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "StandInMaxMain";
    RegisterClassA(&wc);
    HMENU bar = MakeMenuBar();
    return CreateWindowExA(0, "StandInMaxMain", "Stand-in 3D program", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                           800, 600, nullptr, bar, GetModuleHandleA(nullptr), nullptr);
}

// The id of the item with the text anywhere under the menu, or 0.
UINT FindMenuItem(HMENU menu, const char* wanted)
{
    const int n = menu != nullptr ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < n; ++i) {
        char text[128] = {};
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (const UINT id = FindMenuItem(sub, wanted))
                return id;
        } else if (std::strcmp(text, wanted) == 0) {
            return GetMenuItemID(menu, i);
        }
    }
    return 0;
}

// Saves the screen under the window (its menus dropped over it included) as a 24-bit BMP file.
bool SaveScreenUnder(HWND window, const std::string& path)
{
    RECT r;
    GetWindowRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom row first, as the file keeps it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (picture != nullptr && bits != nullptr) {
        HGDIOBJ before = SelectObject(memory, picture);
        ok = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY | CAPTUREBLT) != 0;
        GdiFlush();
        SelectObject(memory, before);
        const DWORD rowBytes = DWORD((width * 3 + 3) & ~3);
        BITMAPFILEHEADER file = {};
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof file + sizeof info.bmiHeader;
        file.bfSize = file.bfOffBits + rowBytes * DWORD(height);
        std::FILE* f = ok ? std::fopen(path.c_str(), "wb") : nullptr;
        ok = f != nullptr && std::fwrite(&file, sizeof file, 1, f) == 1 &&
             std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f) == 1 &&
             std::fwrite(bits, rowBytes, size_t(height), f) == size_t(height);
        if (f != nullptr)
            ok = std::fclose(f) == 0 && ok;
    }
    if (picture != nullptr)
        DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

std::string gPicturePath;
bool gPictureSaved = false;

// The demo's picture: taken once the plug-in's splash is gone, with the menu open; then the end.
void CALLBACK TakePicture(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    if (gHost == nullptr)
        return;
    gPictureSaved = SaveScreenUnder(gHost->mainWindow, gPicturePath);
    EndMenu();
    PostMessageA(gHost->mainWindow, WM_CLOSE, 0, 0);
}

void CALLBACK OpenPluginMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    if (gHost != nullptr)
        PostMessageA(gHost->mainWindow, WM_SYSCOMMAND, SC_KEYMENU, '3');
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

void WriteReport(const std::string& path, const std::string& report)
{
    if (path.empty())
        return;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(report.data(), 1, report.size(), f);
        std::fclose(f);
    }
}

int Run(int argc, char** argv)
{
    std::string dlr, bmp, swf, reportPath, picture;
    std::vector<std::string> selectNames;
    std::string report;
    int frames = 1, width = 320, height = 240;
    bool answerBoxes = false, ui = false;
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
        else if (a == "--select" && more)
            selectNames.push_back(argv[++i]);
        else if (a == "--picture" && more)
            picture = argv[++i];
        else if (a == "--answer-boxes")
            answerBoxes = true;
        else if (a == "--ui")
            ui = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (dlr.empty() || frames < 1 || width < 1 || height < 1) {
        std::fprintf(stderr, "usage: StandInMax --dlr PATH [--bmp PATH] [--swf PATH] [--frames N] [--size WxH] [--ui]\n");
        return 2;
    }
    std::unique_ptr<MessageBoxWatcher> watcher(answerBoxes ? new MessageBoxWatcher("", IDOK) : nullptr);

    StandInInterface host;
    gHost = &host;
    host.frames = frames;
    host.pluginDir = dlr.substr(0, dlr.find_last_of("\\/") + 1);
    host.rootDir = host.pluginDir;
    SetCOREInterface(&host);
    InitCustomControls(GetModuleHandleA(nullptr));

    // The plug-ins first, the main window after, as the program starts.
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
    for (const std::string& name : selectNames)
        for (SceneNode* node : {static_cast<SceneNode*>(&boxNode), static_cast<SceneNode*>(&sphereNode), &cameraNode,
                                &lightNode})
            if (node->name == name)
                host.selection.push_back(node);

    HWND main = MakeMainWindow();
    if (main == nullptr) {
        std::fprintf(stderr, "cannot make the main window\n");
        return 1;
    }
    ShowWindow(main, ui ? SW_SHOW : SW_SHOWNOACTIVATE);
    UpdateWindow(main);
    int failures = 0;
    if (ui) {
        // The user's session: messages until the main window goes.
        if (!picture.empty()) {
            gPicturePath = picture;
            if (const UINT advanced = FindMenuItem(GetMenu(main), "Show Ad&vanced Properties"))
                SendMessageA(main, WM_COMMAND, MAKEWPARAM(advanced, 0), 0);
            SetTimer(nullptr, 0, 4500, OpenPluginMenu);
            SetTimer(nullptr, 0, 5500, TakePicture);
        }
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        report += host.menuReport;
        if (!picture.empty() && !gPictureSaved) {
            std::fprintf(stderr, "cannot write %s\n", picture.c_str());
            ++failures;
        }
    } else {
        RendParams rp;
        PrintingProgress progress;
        const int opened = renderer->Open(&root, &cameraNode, nullptr, rp, host.mainWindow, nullptr, 0);
        if (!opened) {
            std::fprintf(stderr, "Open failed\n");
            report += "open=0\n";
            ++failures;
        }
        Bitmap* target = Bitmap::Create(width, height, 1.0f, 0);
        for (int frame = 0; opened && frame < frames; ++frame) {
            FrameRendParams frp;
            const int answer = renderer->Render(frame * 160, target, frp, host.mainWindow, &progress, nullptr);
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
        if (!bmp.empty() && !target->WriteBmp(bmp.c_str())) {
            std::fprintf(stderr, "cannot write %s\n", bmp.c_str());
            ++failures;
        }
        target->DeleteThis();
        if (IsWindow(main))
            DestroyWindow(main);
    }
    WriteReport(reportPath, report);
    // The pages let go of their controls while the interface is still there.
    host.AssignNewRenderer(nullptr);
    host.AssignDraftRenderer(nullptr);
    SetCOREInterface(nullptr);
    ClearClassDirectory();
    GetCUIFrameMgr()->RemoveAllFrames();
    gHost = nullptr;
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
