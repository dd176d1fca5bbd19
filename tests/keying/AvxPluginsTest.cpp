// The three AVX plug-in files through the stand-in avx.dll: what they describe and declare, and
// their passes over small pictures worked by hand. The foreground is input 1, the background or
// reference frame input 0.
#include "testhosts/avx/StandInAvxHost.h"
#include "tests/keying/KeyingTestSupport.h"
#include "tests/loader/ScratchFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <random>
#include <sstream>

using keying_test::WindowsPath;

namespace {

// Runs each plug-in inside StandInAvxHost: a test builds the host from the library and a plug-in,
// makes an instance, sets parameters by identifier, calls Process, then reads the output picture.
// Process takes an inclusive rectangle and its inputs in number order, so a full frame ends at w -
// 1, h - 1 and the foreground comes second. Pictures hold blue, green, red, alpha; SetPixel and
// PixelOf work red first, while Fill takes the stored order. The describing and declaring tests
// read the host's log instead of pixels. The last test starts a separate program, because it is
// about which library a process picks up.
std::string Library() { return WindowsPath(ZFX_AVX_LIBRARY); }

// A final line end adds no empty entry, so a log that ends in one still compares equal to a plain
// list of its lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Empty fields are kept: "a", two tabs and "b" give three fields. Callers index fields by
// position, so dropping an empty default would shift all that follow it.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // Without a further tab the length is npos, which makes substr take the rest of the line.
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Values must lie in 0 to 255: the casts keep the low byte, so 256 would be stored as 0.
void SetPixel(AvxPicture& p, int32_t x, int32_t y, int r, int g, int b, int a = 255)
{
    uint8_t* q = p.At(x, y);
    q[0] = uint8_t(b);
    q[1] = uint8_t(g);
    q[2] = uint8_t(r);
    q[3] = uint8_t(a);
}

// Undoes SetPixel's reordering and widens the bytes to int, so results compare with plain number
// lists and failures print as numbers.
std::array<int, 4> PixelOf(AvxPicture& p, int32_t x, int32_t y)
{
    const uint8_t* q = p.At(x, y);
    return {q[2], q[1], q[0], q[3]};
}

}  // namespace

TEST(AvxPlugins, ModelsDescribeThemselvesAndTheirInputs)
{
    struct Case {
        const char* path;
        const char* name;
        std::vector<std::string> inputs;
    };
    const Case cases[] = {
        {ZFX_VOSKAR_AVX, "Voskar", {"AddInput 0 Foreground foreground 0", "AddInput 1 Background background 0"}},
        {ZFX_LEVELUX_AVX, "Levelux", {"AddInput 0 Foreground foreground 0", "AddInput 1 Background background 0"}},
        {ZFX_SPECKLOR_AVX, "Specklor", {"AddInput 0 Foreground foreground 0"}},
    };
    for (const Case& c : cases) {
        StandInAvxHost host(Library(), WindowsPath(c.path));
        ASSERT_NE(host.Model(), nullptr) << c.name;
        // Only what Describe itself logs is to be compared.
        host.ClearLog();
        ASSERT_TRUE(host.Describe()) << c.name;
        // The whole list is compared in order, so an added, missing or moved call fails. The
        // inputs have to fall between the format and the output.
        std::vector<std::string> expected = {"SetType 1", std::string("SetName ") + c.name, "SetPluginVersion 2.0",
                                             "SetVendor Voskar", "SetCategory Voskar", "AddFormat 0 8 null 0"};
        expected.insert(expected.end(), c.inputs.begin(), c.inputs.end());
        expected.push_back("AddOutput 0 Output output 0");
        EXPECT_EQ(Lines(host.Log()), expected) << c.name;
        EXPECT_FALSE(host.Model()->HasUI());
    }
}

TEST(AvxPlugins, VoskarDeclaresItsParametersWithTheirDefaults)
{
    StandInAvxHost host(Library(), WindowsPath(ZFX_VOSKAR_AVX));
    host.ClearLog();
    ASSERT_TRUE(host.MakeInstance());
    // group, kind, name, id, default
    std::vector<std::vector<std::string>> declared;
    for (const std::string& line : Lines(host.Log())) {
        const std::vector<std::string> f = Fields(line);
        // Stops before a short line could be indexed past its end below; the list check at the end
        // relies on the tenth field as well.
        ASSERT_EQ(f.size(), 10u) << line;
        ASSERT_EQ(f[0], "Parameter");
        declared.push_back({f[1], f[2], f[3], f[4], f[6]});
    }
    // A group's own row has "-" as its group. The rows under it carry the group's name, not its
    // identifier: "Matte Controls", not "MatteControls". Identifiers can differ by case alone, as
    // "view" (the group) and "View" (the list) do.
    const std::vector<std::vector<std::string>> head = {
        {"-", "Group", "Backing Color", "Backing Color", ""},
        {"Backing Color", "Colour", "Backing", "Backing", "0,0,0"},
        {"-", "Group", "View", "view", ""},
        {"View", "List", "View", "View", "0"},
        {"-", "Group", "Matte Controls", "MatteControls", ""},
        {"Matte Controls", "Number", "Matte Density", "MatteDensity", "50"},
        {"Matte Controls", "Number", "Red Density", "RedDensity", "100"},
        {"Matte Controls", "Number", "Green Density", "GreenDensity", "100"},
        {"Matte Controls", "Number", "Blue Density", "BlueDensity", "100"},
        {"Matte Controls", "Number", "Black Gloss", "BlackGloss", "0"},
        {"Matte Controls", "Number", "Black Gloss2", "BlackGloss2", "0"},
        {"Matte Controls", "Number", "Clean Up", "CleanUp", "0"},
        {"Matte Controls", "Number", "Clean Up Balance", "CleanUpBalance", "50"},
        {"Matte Controls", "Number", "Shadow Noise", "ShadowNoise", "50"},
        {"Matte Controls", "Number", "BG Level Balance", "BGLevelBalance", "50"},
        {"Matte Controls", "Number", "Matte Sizing", "MatteSizing", "0"},
        {"-", "Group", "Flare", "Flare", ""},
        {"Flare", "Number", "White Balance", "WhiteBalance", "50"},
        {"Flare", "Number", "Gray Balance", "GrayBalance", "50"},
        {"Flare", "Number", "Black Balance", "BlackBalance", "50"},
        {"Flare", "Number", "Gate 1/3", "Gate13", "100"},
        {"Flare", "Number", "Gate 2", "Gate2", "0"},
        {"-", "Group", "Veil", "Veil", ""},
        {"Veil", "Number", "Master", "MasterVeil", "50"},
    };
    // Keeps the loop below from reading past the declared rows.
    ASSERT_GE(declared.size(), head.size());
    for (size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(declared[i], head[i]) << "declaration " << i;
    // "Enable" defaults to 1, so a test that works its numbers without video levels has to switch
    // it off first.
    const std::vector<std::vector<std::string>> tail = {
        {"-", "Group", "Saturation", "Saturation", ""},
        {"Saturation", "Number", "Foreground", "Foreground", "50"},
        {"Saturation", "Number", "Background", "Background", "50"},
        {"-", "Group", "CCIR Video Levels", "CCIR", ""},
        {"CCIR Video Levels", "Boolean", "Enable", "Enable", "1"},
        {"-", "Group", "Crop", "Crop", ""},
        {"Crop", "Number", "T", "T", "0"},
        {"Crop", "Number", "B", "B", "0"},
        {"Crop", "Number", "L", "L", "0"},
        {"Crop", "Number", "R", "R", "0"},
    };
    // 24 + 3 + 30 + 10 = 67 rows. Each of the six groups counts as five: its own row and four
    // parameters. The 33 rows between head and tail are only counted, not compared.
    ASSERT_EQ(declared.size(), head.size() + 3 + 6 * 5 + tail.size());  // Veil, then six groups of four
    // Counted back from the end: with 67 rows, tail row 0 is declaration 57.
    for (size_t i = 0; i < tail.size(); ++i)
        EXPECT_EQ(declared[declared.size() - tail.size() + i], tail[i]) << "declaration from the end " << i;
    // The fourth declaration is the View list, and its last field holds the choices. Their
    // positions are the numbers the tests give to SetList: 1 is Matte, 3 is Composite.
    EXPECT_EQ(Fields(Lines(host.Log())[3])[9], "Foreground|Matte|Background|Composite");
}

TEST(AvxPlugins, VoskarCompositeStaysInVideoLevels)
{
    StandInAvxHost host(Library(), WindowsPath(ZFX_VOSKAR_AVX));
    ASSERT_TRUE(host.MakeInstance());
    const int32_t w = 40, h = 30;
    AvxPicture fg(w, h), bg(w, h), out(w, h);
    // A fixed seed repeats the same pictures on every run of a build. The compiler may choose the
    // order in which one call's arguments are evaluated, so another compiler can deal the values
    // to the channels differently.
    std::mt19937 random(99);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The full byte range puts inputs both below 16 and above 235, so the output limits
            // are really put to work.
            SetPixel(fg, x, y, int(random() % 256), int(random() % 256), int(random() % 256));
            SetPixel(bg, x, y, int(random() % 256), int(random() % 256), int(random() % 256));
        }
    // "Enable" is left at its default of 1 here, which is what holds the output to 16 to 235.
    host.SetColour("Backing", 0.2, 0.4, 0.8);
    host.SetList("View", 3);
    // Corrections at their ends push values past both levels.
    const char* extremes[] = {"FGMasterLevel", "BGMasterLevel", "FGRedGamma", "BGBlueBlack", "Foreground", "Background"};
    // The second round overwrites each parameter set in the first, so the rounds run with all of
    // them low, then all of them high.
    for (double value : {0.0, 100.0}) {
        for (const char* id : extremes)
            host.SetNumber(id, value);
        host.SetNumber("MatteSizing", value);
        host.SetNumber("CleanUp", value);
        ASSERT_TRUE(host.Process({0, 0, w - 1, h - 1}, {&bg, &fg}, out));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const auto p = PixelOf(out, x, y);
                // An assertion, not an expectation: the first bad value ends the test instead of
                // reporting up to 3600 of them.
                for (int c = 0; c < 3; ++c)
                    ASSERT_TRUE(p[c] >= 16 && p[c] <= 235) << x << "," << y << " value " << value;
                ASSERT_EQ(p[3], 255);
            }
    }
}

TEST(AvxPlugins, VoskarCropShowsTheBackgroundAboveTheWindow)
{
    StandInAvxHost host(Library(), WindowsPath(ZFX_VOSKAR_AVX));
    ASSERT_TRUE(host.MakeInstance());
    const int32_t w = 8, h = 10;
    AvxPicture fg(w, h), bg(w, h), out(w, h);
    fg.Fill(30, 40, 50, 123);  // blue, green, red, alpha
    bg.Fill(5, 250, 7, 9);     // outside video levels on purpose
    host.SetList("View", 3);
    host.SetNumber("T", 500);
    ASSERT_TRUE(host.Process({0, 0, w - 1, h - 1}, {&bg, &fg}, out));
    // 10 x 500 / 999 = 5.005, cut to 5: rows 0 to 4 lie above the window and rows 5 to 9 are
    // keyed.
    const int32_t firstKeyed = int32_t(h * 500 / 999.0);  // 5
    for (int32_t y = 0; y < h; ++y) {
        // Both pictures are of one colour, so one column stands for its row. Above the window the
        // background's 7, 250, 5 come out as they are, past the video levels although those are
        // on. The alpha is the foreground's 123, not the background's 9.
        const auto p = PixelOf(out, 3, y);
        if (y < firstKeyed)
            EXPECT_EQ(p, (std::array<int, 4>{7, 250, 5, 123})) << "row " << y;
        else
            EXPECT_NE(p, (std::array<int, 4>{7, 250, 5, 123})) << "row " << y;
    }
}

TEST(AvxPlugins, VoskarMatteOfBackingAndSubject)
{
    // Without video levels: backing (50, 100, 200), Dref 0.95 x 100 = 95, limit ratio 0.475: the
    // backing itself has d = min(100, 95), m = 1; the subject has m = 0. With video levels the
    // subject shows 16 and the backing 235.
    StandInAvxHost host(Library(), WindowsPath(ZFX_VOSKAR_AVX));
    ASSERT_TRUE(host.MakeInstance());
    AvxPicture fg(2, 1), bg(2, 1), out(2, 1);
    host.SetList("View", 1);
    // Colours are given as fractions of 255, so these stand for the bytes 50, 100, 200.
    host.SetColour("Backing", 50 / 255.0, 100 / 255.0, 200 / 255.0);
    host.SetBoolean("Enable", false);
    SetPixel(fg, 0, 0, 50, 100, 200);
    SetPixel(fg, 1, 0, 200, 180, 150);
    ASSERT_TRUE(host.Process({0, 0, 1, 0}, {&bg, &fg}, out));
    EXPECT_EQ(PixelOf(out, 0, 0), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(PixelOf(out, 1, 0), (std::array<int, 4>{0, 0, 0, 255}));
    // Video levels: the backing colour's own bytes (59, 102, 188) key fully.
    host.SetBoolean("Enable", true);
    // Each backing value v becomes 16 + v x 219 / 255: 50 gives 58.9, 100 gives 101.9 and 200
    // gives 187.8, rounded to 59, 102, 188. The subject's pixel stays as set above.
    SetPixel(fg, 0, 0, 59, 102, 188);
    ASSERT_TRUE(host.Process({0, 0, 1, 0}, {&bg, &fg}, out));
    EXPECT_EQ(PixelOf(out, 0, 0), (std::array<int, 4>{235, 235, 235, 255}));
    EXPECT_EQ(PixelOf(out, 1, 0), (std::array<int, 4>{16, 16, 16, 255}));
}

TEST(AvxPlugins, AbortAfterTheFirstRowStopsTheFrame)
{
    for (const char* path : {ZFX_VOSKAR_AVX, ZFX_LEVELUX_AVX, ZFX_SPECKLOR_AVX}) {
        StandInAvxHost host(Library(), WindowsPath(path));
        ASSERT_TRUE(host.MakeInstance()) << path;
        // The same two inputs go to all three plug-ins, though Specklor describes only one. That
        // does no harm to the test, which looks at where the pass stops and not at its colours.
        AvxPicture a(6, 5), b(6, 5), out(6, 5);
        a.Fill(200, 100, 50, 255);
        b.Fill(10, 20, 30, 255);
        for (int32_t view = 0; view < 3; ++view) {
            host.SetList("View", view);
            // With 0 the frame runs to its end. This also clears the count of 1 left by the round
            // before.
            host.AbortAfter(0);
            EXPECT_TRUE(host.Process({0, 0, 5, 4}, {&b, &a}, out)) << path << " view " << view;
            host.AbortAfter(1);
            // The full pass has just written every row, so the marker has to be laid down again
            // before the stopped one. Fill takes blue first, hence 3, 2, 1, 4 when read back.
            out.Fill(1, 2, 3, 4);
            EXPECT_FALSE(host.Process({0, 0, 5, 4}, {&b, &a}, out)) << path << " view " << view;
            // The pass stopped after its first row: the last row is untouched.
            EXPECT_EQ(PixelOf(out, 0, 4), (std::array<int, 4>{3, 2, 1, 4})) << path << " view " << view;
        }
    }
}

TEST(AvxPlugins, SpecklorOutputIsOpaqueAndFiltersTheScreen)
{
    // Backing (50, 100, 200) without video levels: Dref' 95, a backing pixel has level 1 and
    // lies in the area; the subject does not.
    StandInAvxHost host(Library(), WindowsPath(ZFX_SPECKLOR_AVX));
    ASSERT_TRUE(host.MakeInstance());
    const int32_t w = 9, h = 9;
    AvxPicture in(w, h), out(w, h);
    // Blue first: this is the backing colour (50, 100, 200). An input alpha of 17 shows that the
    // 255 in the output is not copied from it.
    in.Fill(200, 100, 50, 17);
    SetPixel(in, 1, 1, 200, 180, 150, 17);
    // A speck on the screen: backing colour but for a blue of 225.
    SetPixel(in, 6, 6, 50, 100, 225, 17);
    host.SetColour("Backing", 50 / 255.0, 100 / 255.0, 200 / 255.0);
    host.SetBoolean("Enable", false);
    host.SetNumber("ScreenArea", 1);
    host.SetList("View", 2);
    ASSERT_TRUE(host.Process({0, 0, w - 1, h - 1}, {&in}, out));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            EXPECT_EQ(PixelOf(out, x, y)[3], 255) << x << "," << y;
    EXPECT_EQ(PixelOf(out, 1, 1), (std::array<int, 4>{200, 180, 150, 255}));
    // A mean of 25 samples, 24 of them 200 and the speck: 5025 / 25 = 201. A 5 by 5 window centred
    // here covers columns and rows 4 to 8, just inside the frame and clear of the subject at 1, 1.
    EXPECT_EQ(PixelOf(out, 6, 6)[2], (24 * 200 + 225) / 25);
    // Filter Area view: white in the area, black for the subject (it holds no backing: green).
    host.SetList("View", 1);
    ASSERT_TRUE(host.Process({0, 0, w - 1, h - 1}, {&in}, out));
    EXPECT_EQ(PixelOf(out, 4, 4), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(PixelOf(out, 1, 1), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST(AvxPlugins, LeveluxCorrectsTheScreenAndKeepsAlpha)
{
    // Without video levels: backing (50, 100, 200), Dref' 0.95 x (200 - 50) = 142.5; the same
    // pixel in foreground and reference gives the backing exactly.
    StandInAvxHost host(Library(), WindowsPath(ZFX_LEVELUX_AVX));
    ASSERT_TRUE(host.MakeInstance());
    AvxPicture fg(2, 1), ref(2, 1), out(2, 1);
    // Foreground and reference differ in alpha (77 and 12), so the result shows which one it is
    // taken from.
    SetPixel(fg, 0, 0, 60, 110, 230, 77);
    SetPixel(ref, 0, 0, 60, 110, 230, 12);
    // The reference is black here, so there is no screen to correct and the foreground's 5 reaches
    // the output, where the video levels can act on it.
    SetPixel(fg, 1, 0, 5, 5, 5, 88);
    SetPixel(ref, 1, 0, 0, 0, 0, 12);
    host.SetColour("Backing", 50 / 255.0, 100 / 255.0, 200 / 255.0);
    host.SetList("View", 3);
    host.SetBoolean("Enable", false);
    ASSERT_TRUE(host.Process({0, 0, 1, 0}, {&ref, &fg}, out));
    // The reference is off the backing by (10, 10, 30), and that is taken off the foreground: 60 -
    // 10, 110 - 10, 230 - 30.
    EXPECT_EQ(PixelOf(out, 0, 0), (std::array<int, 4>{50, 100, 200, 77}));
    EXPECT_EQ(PixelOf(out, 1, 0), (std::array<int, 4>{5, 5, 5, 88}));
    // With video levels a foreground value of 5 comes out as 16.
    host.SetBoolean("Enable", true);
    ASSERT_TRUE(host.Process({0, 0, 1, 0}, {&ref, &fg}, out));
    EXPECT_EQ(PixelOf(out, 1, 0), (std::array<int, 4>{16, 16, 16, 88}));
    // A black backing (the default) gives no share: the foreground passes unchanged.
    host.SetBoolean("Enable", false);
    host.SetColour("Backing", 0, 0, 0);
    ASSERT_TRUE(host.Process({0, 0, 1, 0}, {&ref, &fg}, out));
    EXPECT_EQ(PixelOf(out, 0, 0), (std::array<int, 4>{60, 110, 230, 77}));
}

// A plug-in whose host has not loaded avx.dll takes the one beside the host's program, by its
// full path: never one that the search would find in the current folder.
TEST(AvxPlugins, TheHostLibraryIsTakenFromBesideTheProgramOnly)
{
    // Only in the current folder: none may be taken. In both: the one beside the program wins.
    // Only beside the program: it is found.
    const struct {
        bool besideProgram;
        bool inCurrentFolder;
    } cases[] = {{false, true}, {true, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.besideProgram << " " << c.inCurrentFolder);
        ScratchFolder program, current;
        const std::string exe = program.Copy(WindowsPath(ZFX_STANDIN_AVX), "StandInAvx.exe");
        const std::string plugin = program.Copy(WindowsPath(ZFX_VOSKAR_AVX), "Voskar.avx");
        ASSERT_FALSE(exe.empty());
        ASSERT_FALSE(plugin.empty());
        const std::string beside = c.besideProgram ? program.Copy(Library(), "avx.dll") : std::string();
        if (c.inCurrentFolder) {
            ASSERT_FALSE(current.Copy(Library(), "avx.dll").empty());
        }
        const std::string report = program.PathOf("report.txt");
        // The paths are quoted because a scratch folder's path may hold spaces.
        std::string command = "\"" + exe + "\" --library none --plugin \"" + plugin + "\" --report \"" + report + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        // The command buffer is passed as writable, as the call's signature demands. With no
        // program name given, the first quoted part of the command is the program. The child
        // starts in the other scratch folder, where a search of the current folder would find the
        // decoy.
        ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, current.Path().c_str(),
                                   &startup, &process));
        // Not an assertion, so that after a timeout the handles are still closed and the report is
        // still deleted.
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        std::string found;
        {
            // The inner scope closes the report before it is deleted; Windows normally refuses to
            // delete a file that is open this way.
            std::ifstream in(report);
            std::string line;
            while (std::getline(in, line))
                if (line.compare(0, 8, "library=") == 0)
                    found = line.substr(8);
        }
        // The child wrote this file, and it did not come through ScratchFolder's Copy, so the test
        // removes it itself.
        DeleteFileA(report.c_str());
        if (c.besideProgram) {
            // Compared without regard to case, since Windows paths may come back in other letter
            // case.
            EXPECT_EQ(lstrcmpiA(found.c_str(), beside.c_str()), 0) << found;
        } else {
            EXPECT_EQ(found, "none");
        }
    }
}
