// A stand-in Premiere host: lays out the effect record over its own frames, loads the plug-in
// the way a host does (its helper library preminfo.dll beside the program), calls the effect
// entry for a set-up call (ending the editor it opens unless a person is to use it) and a render
// per requested time, the effect query once, hands out source frames through its frame callback,
// and writes each destination frame as a .bmp file. A plug-in that exports a filter entry
// (xFilter) and no effect entry is called as a filter: a filter record with one source and the
// four-argument frame callback. A plug-in's own set-up dialog is worked as the editor is: closed
// once drawn (as Escape does), after its pictures.
#pragma once
#include "sdk/premiere/PremiereHostLibrary.h"
#include "testhosts/premiere/StandInFrame.h"
#include "testhosts/premiere/StandInOptions.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

class EditorSession;
class MessageBoxWatcher;

class StandInPremiere {
public:
    // Exit codes of the program.
    enum { kAllDone = 0, kCallFailed = 1, kBadArguments = 2, kNoPlugin = 3 };

    explicit StandInPremiere(const StandInOptions& options);
    ~StandInPremiere();
    StandInPremiere(const StandInPremiere&) = delete;
    StandInPremiere& operator=(const StandInPremiere&) = delete;

    int Run();

    // Writes HKEY_LOCAL_MACHINE\Software\Tavrin Software Inc.\Zelko FX(tm)\PRM, the value the
    // plug-in reads to find the engine for this family.
    static bool SetEngineRegistryValue(const std::string& enginePath);

private:
    int RunCalls();
    void LoadHelperLibrary();
    bool LoadSettings();
    // --hosted-plugin: false when the engine or its registration call cannot be had.
    bool RegisterHostedPlugins();
    // --end: frees the plug-in and the engine (after the hosted plug-ins' shutdown when asked).
    void EndEngine();
    int32_t CallEffect(int16_t selector, int32_t part);
    int32_t CallFilter(int16_t selector, int32_t part);
    void CallQuery();
    // What a --setup session did, and the settings it handed back saved as <name>-settings.zfx.
    void ReportSession(EditorSession& session, int32_t result);
    bool RenderAt(size_t index, double time);
    // A file in the --out folder.
    std::string OutPath(const std::string& name) const;
    std::string FramePath(size_t index) const;

    static int32_t PR_CALL FetchFrame(int32_t frame, int16_t source, PrFrameBufferHandle* buffer, PrRect* area,
                                      PrPrivateData privateData);
    static int32_t PR_CALL FetchFilterFrame(int32_t frame, PrFrameBufferHandle* buffer, PrRect* area,
                                            PrPrivateData privateData);
    static void PR_CALL M100Notify();
    static int32_t PR_CALL M100ShowFrame(PrFrameBufferHandle frame, PrPrivateData privateData);

    void Note(const std::string& key, const std::string& value);
    void Say(const std::string& line);

    const StandInOptions& mOptions;
    HMODULE mHelper = nullptr;
    HMODULE mPlugin = nullptr;
    HMODULE mEngine = nullptr;  // held while hosted plug-ins are registered with it
    std::vector<HMODULE> mHostedModules;  // held for --setdown-thread, never freed
    PrEffectEntry mEffect = nullptr;
    PrFilterEntry mFilter = nullptr;
    MessageBoxWatcher* mBoxes = nullptr;
    PrQueryEntry mQuery = nullptr;
    std::unique_ptr<StandInFrame> mSource1;
    std::unique_ptr<StandInFrame> mSource2;
    std::unique_ptr<StandInFrame> mDestination;
    PrEffectRecord mRecord;
    PrEffectRecord* mRecordPointer;
    // A filter's record; its settings live in mRecord.settings between calls.
    PrFilterRecord mFilterRecord;
    PrFilterRecord* mFilterRecordPointer;
    PrM100Block mM100Block;
    // Settings kept without the helper library's handle services.
    char* mOwnSettings = nullptr;
    int32_t mCallbacks = 0;
    FILE* mReport = nullptr;
};
