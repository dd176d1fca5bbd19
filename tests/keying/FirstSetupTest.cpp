// The first set-up of an effect through the stand-in keying host: only OK gives the effect
// settings. Cancel and the close box leave it as the host had it, without settings, so that its
// renders go on passing the frame through.
#include "testhosts/keying/StandInKeyingHost.h"
#include "tests/keying/KeyingTestSupport.h"
#include "tests/support/BoundedRun.h"

#include <gtest/gtest.h>

#include <random>

using namespace keying_test;

namespace {

void Noise(KeyingFrame& f, unsigned seed)
{
    std::mt19937 random(seed);
    for (uint8_t& b : f.Bytes())
        b = uint8_t(random());
}

int32_t RunSetup(StandInKeyingHost& host, std::function<void(HWND)> script)
{
    int32_t result = -1;
    DialogDriver driver("VOSKAR", std::move(script));
    EXPECT_TRUE(bounded_run::FinishesWithin(30000, [&] { result = host.Call(1); }));
    EXPECT_TRUE(driver.Ran());
    return result;
}

struct Plugin {
    const char* path;
    const char* name;
};
const Plugin kPlugins[] = {{ZFX_FX_VOSKR, "FX-VOSKR"}, {ZFX_FL_SPKLR, "FL-SPKLR"}, {ZFX_FX_LVLUX, "FX-LVLUX"}};

struct Closing {
    const char* name;
    void (*close)(HWND dialog);
    int32_t result;
};
const Closing kClosings[] = {
    {"Cancel", [](HWND d) { SendMessageA(GetDlgItem(d, 19), BM_CLICK, 0, 0); }, 1},
    {"close box", [](HWND d) { SendMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, 1},
    {"Escape", [](HWND d) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }, 1},
    {"OK", [](HWND d) { SendMessageA(GetDlgItem(d, 20), BM_CLICK, 0, 0); }, 0},
};

}  // namespace

TEST(FirstSetup, OnlyOkGivesANewEffectSettings)
{
    ScratchDirectory scratch;
    for (const Plugin& plugin : kPlugins)
        for (const Closing& closing : kClosings) {
            SCOPED_TRACE(std::string(plugin.name) + ", " + closing.name);
            StandInKeyingHost host(Preminfo(), WindowsPath(plugin.path), 32, 24);
            Noise(host.Source1(), 11);
            Noise(host.Source2(), 12);
            const int32_t handlesBefore = host.LiveHandles();
            EXPECT_EQ(RunSetup(host, closing.close), closing.result);
            EXPECT_EQ(host.KeyingState().lockedHandles, 0);
            host.Destination().Fill(0, 0, 0, 0);
            EXPECT_EQ(host.Call(0), 0);
            if (closing.result != 0) {
                // As before the call: no settings, nothing left behind, the frame passes through.
                EXPECT_EQ(host.Settings(), nullptr);
                EXPECT_EQ(host.LiveHandles(), handlesBefore);
                EXPECT_EQ(host.Destination().Bytes(), host.Source1().Bytes());
            } else {
                EXPECT_NE(host.Settings(), nullptr);
                EXPECT_EQ(host.LiveHandles(), handlesBefore + 1);
                EXPECT_NE(host.Destination().Bytes(), host.Source1().Bytes());
            }
        }
}
