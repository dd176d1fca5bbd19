// The stand-in Premiere host's command line.
//
//   StandInPremiere [options] [settings.zfx]
//     --prm PATH          the plug-in to load (default: FX-Zelko.prm beside the program): an
//                         effect (xEffect), or else a filter (xFilter)
//     --engine PATH       first names the engine in the registry value the plug-in reads
//     --size WxH          frame size (default 720x486)
//     --frames N          the transition's frame count (default 40)
//     --times T,T,...     times from 0 (first frame) to 1 (last) to render (default 0,0.25,0.5,0.75,1)
//     --out DIR           folder for the frames (default: the current folder)
//     --name TEXT         file-name stem of the frames (default "frame")
//     --setup KIND        the set-up call before rendering: quit (the default: the editor it opens
//                         is sent a quit once shown, so the call answers as if its user quit),
//                         pictures (as quit, after saving the screen and each editor window as
//                         <name>-screen.bmp and <name>-<window title>.bmp in the --out folder;
//                         a plug-in's own set-up dialog is pictured the same way, then closed as
//                         Escape does),
//                         user (the editor stays until a person closes it), session (a short
//                         edit played as its user would: the first track selected, New KeyFrame
//                         at frame 15, "Scale X %" typed as 50, OK; pictures after each step as
//                         <name>-<n>-<step>-*.bmp, and the settings handed back saved as
//                         <name>-settings.zfx), monitor (with a Media 100 block: the Tool Window,
//                         Update Monitor with two frames stepped, Preview to RAM on Monitor pictured
//                         as <name>-ram-*.bmp once it plays, Escape, quit; the frames the monitor
//                         was shown are reported as m100.shown.N), hosted-session (the same as session for a hosted
//                         plug-in's page: its first track selected, a choice made in its pop-up,
//                         OK) or none
//     --no-setup          no set-up call (--setup none)
//     --fields N          record flags: 0 whole frames, 1 field 1 (0x100), 2 field 2 (0x200)
//     --draft             the record asks for draft quality
//     --m100 KIND         a Media 100 extension block: none (null pointer, the default), plain
//                         (no signature) or signed
//     --answer-boxes      presses OK in every message box the program shows, and reports them
//     --report FILE       writes what happened as key=value lines
//     --hosted-plugin ID,MATCH,PATH
//                         registers a hosted plug-in filter with the engine (named by --engine)
//                         before the plug-in loads it: filter number ID runs the DLL at PATH
//     --setdown-thread    asks the stand-in hosted plug-in(s) to wait for a thread of their own
//                         at their global set-down (which never ends under the loader lock)
//     --end KIND          after the calls: keep (the default; the process ends with the engine
//                         loaded), free (the plug-in and the engine are freed first) or shutdown
//                         (the engine's hosted plug-ins are shut down, then both are freed)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class StandInOptions {
public:
    enum M100Block { kNoBlock, kPlainBlock, kSignedBlock };

    std::string prmPath;
    std::string enginePath;
    std::string settingsPath;
    int32_t width = 720;
    int32_t height = 486;
    int32_t frames = 40;
    std::vector<double> times = {0.0, 0.25, 0.5, 0.75, 1.0};
    std::string outFolder;
    std::string name = "frame";
    enum SetupKind {
        kNoSetup,
        kQuitSetup,
        kPictureSetup,
        kUserSetup,
        kSessionSetup,
        kMonitorSetup,
        kHostedSessionSetup
    };
    SetupKind setup = kQuitSetup;
    int16_t fieldFlags = 0;
    bool draft = false;
    M100Block m100 = kNoBlock;
    bool answerBoxes = false;
    std::string reportPath;
    std::vector<std::string> hostedPlugins;
    bool setdownThread = false;
    enum EngineEnd { kKeepEngine, kFreeEngine, kShutDownEngine };
    EngineEnd engineEnd = kKeepEngine;

    // False with a message in `error` for an unknown option or a value out of range.
    bool Parse(int argc, char** argv, std::string& error);
    static const char* Usage();
};
