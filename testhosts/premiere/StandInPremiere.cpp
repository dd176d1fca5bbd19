/*
 * Plays the host for a transition or filter plug-in: loads it, fills its records, calls it and
 * writes the frames it renders. Run starts the box watcher and hands over to RunCalls, which
 * prepares the engine, helper and settings, makes the set-up call, queries the plug-in and renders
 * each requested time; EndEngine then unloads as asked. The settings handle in mRecord ties the
 * calls together, since what set-up leaves there is what the query and the renders use. While it
 * works, the plug-in calls back for source frames and monitor output. Results go to the console
 * through Say and to the report through Note.
 */
#include "testhosts/premiere/StandInPremiere.h"

#include "testhosts/preminfo/StandInPreminfo.h"
#include "testhosts/premiere/EditorSession.h"
#include "testhosts/premiere/EditorWindowWatcher.h"
#include "testhosts/premiere/MonitorSession.h"
#include "testhosts/premiere/SettingsFile.h"
#include "testhosts/premiere/TestPatterns.h"
#include "testhosts/MessageBoxWatcher.h"
#include "testhosts/SetupDialogWatcher.h"

#include <atomic>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

const char kEngineKey[] = "Software\\Tavrin Software Inc.\\Zelko FX(tm)";
// Before every render the destination holds this, so a frame the engine never touched shows.
const uint32_t kUnrenderedPixel = 0x00FF00FFu;
// File-level state, because the notify callback gets no argument that could lead back to a host
// object.
int32_t gM100Notifications = 0;
// Atomic because the monitor session's thread polls it while the show-frame callback counts.
std::atomic<int32_t> gM100Frames{0};
// What the monitor was shown, call by call: "<width>x<height> <centre pixel>", the first ones only.
std::vector<std::string> gM100Shown;
const size_t kShownKept = 512;

// The folder of this program with its trailing backslash.
std::string ProgramFolder()
{
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // On a path that is too long the call fills the buffer and returns its size, so a full buffer
    // counts as failure. Callers then get an empty folder and build a relative path.
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    std::string folder(path, n);
    const size_t slash = folder.find_last_of('\\');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// A null module and a missing export both come out as null, so callers can chain from a failed
// load and test only the result. Proc must match the export's real signature and calling
// convention, which nothing checks at run time.
template <typename Proc>
Proc ProcOf(HMODULE module, const char* name)
{
    return module != nullptr ? reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                             : nullptr;
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

}  // namespace

StandInPremiere::StandInPremiere(const StandInOptions& options)
    : mOptions(options), mRecord(), mRecordPointer(&mRecord), mFilterRecord(), mFilterRecordPointer(&mFilterRecord),
      mM100Block()
{
    // Zeroed records give the plug-in a null settings handle until LoadSettings or the set-up call
    // supplies one, and zero in the fields that are not filled later. A report file that cannot be
    // opened leaves mReport null, which turns Note into a no-op.
    std::memset(&mRecord, 0, sizeof mRecord);
    std::memset(&mFilterRecord, 0, sizeof mFilterRecord);
    std::memset(&mM100Block, 0, sizeof mM100Block);
    if (!options.reportPath.empty())
        mReport = std::fopen(options.reportPath.c_str(), "w");
}

StandInPremiere::~StandInPremiere()
{
    // A handle from the helper must go back to it while the library is still loaded, so this comes
    // before the FreeLibrary calls. The handle that is the address of mOwnSettings was not made by
    // the helper; its block is freed by the delete below.
    if (mRecord.settings != nullptr && mRecord.settings != reinterpret_cast<PrHandle>(&mOwnSettings)) {
        auto dispose = ProcOf<PrDisposeHandleProc>(mHelper, PR_EXPORT_DISPOSE_HANDLE);
        if (dispose != nullptr)
            dispose(mRecord.settings);
    }
    delete[] mOwnSettings;
    // Null when EndEngine has already freed the plug-in, so it is not released twice.
    if (mPlugin != nullptr)
        FreeLibrary(mPlugin);
    if (mHelper != nullptr)
        FreeLibrary(mHelper);
    if (mReport != nullptr)
        std::fclose(mReport);
}

bool StandInPremiere::SetEngineRegistryValue(const std::string& enginePath)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kEngineKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The length of a REG_SZ value includes the terminating zero, hence the + 1.
    const bool ok = RegSetValueExA(key, "PRM", 0, REG_SZ, reinterpret_cast<const BYTE*>(enginePath.c_str()),
                                   DWORD(enginePath.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

void StandInPremiere::Note(const std::string& key, const std::string& value)
{
    if (mReport != nullptr) {
        std::fprintf(mReport, "%s=%s\n", key.c_str(), value.c_str());
        // Flushed line by line, so the report still shows how far things got if a call into the
        // plug-in brings the process down.
        std::fflush(mReport);
    }
}

void StandInPremiere::Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The engine loads "<program folder>\" + "\preminfo.dll"; the same text here gives the same module,
// so the answers set below are the ones the engine gets.
void StandInPremiere::LoadHelperLibrary()
{
    const std::string path = ProgramFolder() + "\\" PR_HOST_LIBRARY_NAME;
    mHelper = LoadLibraryA(path.c_str());
    Note("helper", mHelper != nullptr ? "loaded" : "missing");
    // Not fatal: without the helper LoadSettings uses a block of its own, and the later steps that
    // need an export skip it.
    if (mHelper == nullptr)
        return;
    auto configure = ProcOf<StandInConfigureProc>(mHelper, STANDIN_EXPORT_CONFIGURE);
    if (configure != nullptr) {
        StandInServices services = {};
        services.videoWidth = mOptions.width;
        services.videoHeight = mOptions.height;
        services.videoRate = 29.97f;
        services.videoSpecsResult = 0;
        services.mainWindow = nullptr;
        std::strcpy(services.timeCode, "01:00:00:00");
        configure(&services);
    }
}

// Having no settings file is a success with a null handle; a file that is refused ends the run.
// Must come after LoadHelperLibrary, whose library supplies the handle.
bool StandInPremiere::LoadSettings()
{
    if (mOptions.settingsPath.empty())
        return true;
    std::vector<uint8_t> blob;
    std::string error;
    if (!SettingsFile::Read(mOptions.settingsPath, blob, error)) {
        Say("StandInPremiere: " + mOptions.settingsPath + ": " + error);
        Note("settings", "refused");
        return false;
    }
    auto newHandle = ProcOf<PrNewHandleProc>(mHelper, PR_EXPORT_NEW_HANDLE);
    PrHandle handle = newHandle != nullptr ? newHandle(int32_t(blob.size())) : nullptr;
    if (handle == nullptr) {
        // No handle services: the settings stay in a block of our own.
        mOwnSettings = new char[blob.size()];
        // A handle is a pointer to the block's pointer, so the address of the member can serve as
        // one. The destructor recognises the handle by this address.
        handle = reinterpret_cast<PrHandle>(&mOwnSettings);
    }
    std::memcpy(*handle, blob.data(), blob.size());
    mRecord.settings = handle;
    Note("settings", std::to_string(blob.size()));
    return true;
}

// The plug-in's way back for source pictures. privateData is the host object that CallEffect or
// CallFilter put in the record. The frame number is not used, because both sources are still
// pictures. Exceptions are caught here, as they must not unwind into the plug-in's code.
int32_t PR_CALL StandInPremiere::FetchFrame(int32_t frame, int16_t source, PrFrameBufferHandle* buffer,
                                            PrRect*, PrPrivateData privateData)
{
    try {
        StandInPremiere* host = reinterpret_cast<StandInPremiere*>(privateData);
        // Each level is checked before the next is followed: the pointer to the handle, the
        // handle, and the record pointer it leads to.
        if (host == nullptr || buffer == nullptr || *buffer == nullptr || **buffer == nullptr)
            return -1;
        ++host->mCallbacks;
        // Source 1 is the second picture; every other number gets the first.
        const StandInFrame& picture = source == 1 ? *host->mSource2 : *host->mSource1;
        return picture.CopyInto(***buffer) ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

int32_t PR_CALL StandInPremiere::FetchFilterFrame(int32_t frame, PrFrameBufferHandle* buffer, PrRect* area,
                                                  PrPrivateData privateData)
{
    // A filter has one input, so its requests are answered as source 0.
    return FetchFrame(frame, 0, buffer, area, privateData);
}

void PR_CALL StandInPremiere::M100Notify()
{
    ++gM100Notifications;
}

// Takes a frame for the monitor and notes its size and centre pixel, for example "720x486
// 00FF00FF". The size stands alone when the record has no usable pixels, and that still answers 0;
// only a null handle or record pointer answers -1.
int32_t PR_CALL StandInPremiere::M100ShowFrame(PrFrameBufferHandle frame, PrPrivateData)
{
    // Counted before the checks, so the total covers the calls that are turned down too.
    ++gM100Frames;
    if (frame == nullptr || *frame == nullptr)
        return -1;
    try {
        const PrFrameBufferRecord& record = **frame;
        const int32_t width = record.right - record.left, height = record.bottom - record.top;
        const int32_t rowBytes = record.rowBytes & 0x3FFF;
        std::string line = std::to_string(width) + "x" + std::to_string(height);
        if (record.baseAddr != nullptr && width > 0 && height > 0 && rowBytes >= width * 4) {
            // For 720x486 this is memory row 243, and the pixel copied below starts at byte 1440
            // of it.
            const uint8_t* row = static_cast<const uint8_t*>(record.baseAddr) + size_t(height / 2) * size_t(rowBytes);
            uint32_t centre = 0;
            std::memcpy(&centre, row + size_t(width / 2) * 4, 4);
            line += " " + Hex(centre);
        }
        // Only the noted lines stop at the limit; gM100Frames goes on counting.
        if (gM100Shown.size() < kShownKept)
            gM100Shown.push_back(line);
    } catch (...) {
    }
    return 0;
}

// Makes the same call for a plug-in that exports a filter entry. Only the first source is handed
// over. The settings handle is borrowed from mRecord and stored back after the call, so CallQuery,
// ReportSession and the destructor find it in one place for both kinds of plug-in.
int32_t StandInPremiere::CallFilter(int16_t selector, int32_t part)
{
    PrFilterRecord& r = mFilterRecord;
    r.settings = mRecord.settings;
    r.source = mSource1->Handle();
    r.destination = mDestination->Handle();
    r.part = part;
    r.total = mOptions.frames;
    r.draft = mOptions.draft ? 1 : 0;
    r.privateData = reinterpret_cast<PrPrivateData>(this);
    r.frameProc = FetchFilterFrame;
    r.utilities = nullptr;
    r.flags = mOptions.fieldFlags;
    r.rate = 30;
    // The plug-in gets the address of this pointer and could change it, so it is set again for
    // each call.
    mFilterRecordPointer = &r;
    const int32_t result = mFilter(selector, &mFilterRecordPointer);
    // What the plug-in left in the record's settings slot is the filter's from now on.
    mRecord.settings = r.settings;
    return result;
}

// The one way into the plug-in for set-up and rendering. The record is filled afresh each time,
// except for the settings, which stay as the last call left them. RunCalls has made sure that one
// of the two entry points exists before anything gets here.
int32_t StandInPremiere::CallEffect(int16_t selector, int32_t part)
{
    if (mEffect == nullptr)
        return CallFilter(selector, part);
    mRecord.source1 = mSource1->Handle();
    mRecord.source2 = mSource2->Handle();
    mRecord.destination = mDestination->Handle();
    mRecord.part = part;
    mRecord.total = mOptions.frames;
    mRecord.draft = mOptions.draft ? 1 : 0;
    mRecord.privateData = reinterpret_cast<PrPrivateData>(this);
    mRecord.frameProc = FetchFrame;
    mRecord.flags = mOptions.fieldFlags;
    mRecord.rate = 30;
    // Null tells the plug-in that the host has no extension; a plain block is passed on but
    // carries no signature.
    mRecord.extension = mOptions.m100 == StandInOptions::kNoBlock ? nullptr : &mM100Block;
    mRecordPointer = &mRecord;
    return mEffect(selector, &mRecordPointer);
}

// Optional, as not every plug-in exports the query. It runs after set-up so that the answer
// belongs to the settings used for rendering.
void StandInPremiere::CallQuery()
{
    if (mQuery == nullptr)
        return;
    PrEffectQueryRecord query;
    std::memset(&query, 0, sizeof query);
    query.kind = 1;
    query.settings = mRecord.settings;
    const int32_t result = mQuery(&query);
    std::string inputs;
    // Collects the indexes whose entry is not zero: if only entries 0 and 1 are set, the text is
    // "0 1".
    for (int i = 0; i < 99; ++i)
        if (query.inputUsed[i] != 0)
            inputs += (inputs.empty() ? "" : " ") + std::to_string(i);
    Note("query", std::to_string(result));
    Note("query.inputs", inputs);
    Say("effect query: result " + std::to_string(result) + ", inputs used: " + (inputs.empty() ? "none" : inputs));
}

std::string StandInPremiere::OutPath(const std::string& name) const
{
    std::string folder = mOptions.outFolder;
    // Either kind of slash counts as an ending, so "out" and "out\" give the same path. With no
    // folder the name stays relative to the current one.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder + name;
}

// Numbers start at 1 and have at least two digits: index 0 gives "-01.bmp" and index 99 gives
// "-100.bmp".
std::string StandInPremiere::FramePath(size_t index) const
{
    char stem[32];
    std::snprintf(stem, sizeof stem, "-%02u.bmp", unsigned(index + 1));
    return OutPath(mOptions.name + stem);
}

// Renders one time and reports it. The picture is written even when the plug-in reports an error,
// so that its output can be looked at; the step succeeds only if the call and the file both did.
bool StandInPremiere::RenderAt(size_t index, double time)
{
    // Time 0.25 of 40 frames is part 10, and time 1 is part 40, equal to the total. Halves round
    // away from zero: 0.5 of 5 frames gives 3.
    const int32_t part = int32_t(std::lround(time * mOptions.frames));
    mDestination->Fill(kUnrenderedPixel);
    const int32_t result = CallEffect(prSelectorExecute, part);
    const std::string key = std::to_string(index + 1);
    // Still 00FF00FF in the report when the plug-in left the middle of the frame alone.
    const uint32_t centre = mDestination->Row(mDestination->Height() / 2)[mDestination->Width() / 2];
    Note("render." + key, std::to_string(result));
    Note("centre." + key, Hex(centre));
    const std::string path = FramePath(index);
    const bool written = mDestination->WriteBmp(path);
    char line[64];
    std::snprintf(line, sizeof line, " (time %.2f, frame %d of %d, result %d)", time, int(part), int(mOptions.frames),
                  int(result));
    Say((written ? "wrote " + path : "could not write " + path) + line);
    if (written)
        Note("frame." + key, path);
    return written && result == prResultOK;
}

// Wraps the calls with the box watcher. The watcher is read only after EndEngine, so boxes that
// appear while the engine is unloaded are reported as well, and EndEngine runs even when RunCalls
// gave up early.
int StandInPremiere::Run()
{
    // Under test nobody is there to close a box: answer each one and report it.
    std::unique_ptr<MessageBoxWatcher> boxes;
    const bool session =
        mOptions.setup == StandInOptions::kSessionSetup || mOptions.setup == StandInOptions::kHostedSessionSetup;
    if (mOptions.answerBoxes || session || mOptions.setup == StandInOptions::kMonitorSetup) {
        // The window system is set up here, on this thread, first: set up later from a watcher's
        // thread while the plug-in loads the engine, it waits on the loader lock this thread holds.
        HWND probe = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        if (probe != nullptr)
            DestroyWindow(probe);
    }
    // A session answers the editor's boxes itself: Yes to keeping its changes.
    if (mOptions.answerBoxes && !session)
        boxes.reset(new MessageBoxWatcher(std::string(), IDOK));
    // A borrowed pointer for RunCalls, which may narrow what the watcher answers. It is cleared
    // below because the watcher dies with this method.
    mBoxes = boxes.get();
    const int result = RunCalls();
    EndEngine();
    mBoxes = nullptr;
    if (boxes != nullptr) {
        const std::vector<std::string> texts = boxes->Texts();
        Note("boxes", std::to_string(texts.size()));
        if (!texts.empty())
            Note("box.caption", boxes->LastCaption());
        for (size_t i = 0; i < texts.size(); ++i) {
            std::string text = texts[i];
            // The report holds one key=value per line, so line breaks inside a box text become
            // spaces.
            for (char& c : text)
                if (c == '\n' || c == '\r')
                    c = ' ';
            Note("box." + std::to_string(i + 1), text);
        }
    }
    return result;
}

// Must run before the plug-in is loaded, so that the engine knows the filters by then. Without
// --engine there is no module to register with, and a request for a hosted plug-in fails. A
// refusal by the engine itself is only noted and does not stop the run.
bool StandInPremiere::RegisterHostedPlugins()
{
    if (mOptions.hostedPlugins.empty())
        return true;
    // The engine the plug-in will load, loaded first by the same path so that it is one module.
    mEngine = mOptions.enginePath.empty() ? nullptr : LoadLibraryA(mOptions.enginePath.c_str());
    typedef int(__cdecl * RegisterProc)(int, const char*, const char*, const char*, const char*);
    RegisterProc registerPlugin = mEngine != nullptr ? ProcOf<RegisterProc>(mEngine, "zfxRegisterHostedPlugin") : nullptr;
    for (const std::string& text : mOptions.hostedPlugins) {
        // For "5,Blur,C:\p.dll" the commas are at 1 and 6, giving id "5", match "Blur" and the
        // rest as path. Only the first two commas split, so the path may contain more. When the
        // first is missing, second is npos too.
        const size_t first = text.find(','), second = first == std::string::npos ? first : text.find(',', first + 1);
        if (registerPlugin == nullptr || second == std::string::npos) {
            Say("StandInPremiere: cannot register the hosted plug-in " + text);
            return false;
        }
        const std::string id = text.substr(0, first), match = text.substr(first + 1, second - first - 1);
        const std::string path = text.substr(second + 1);
        const int ok = registerPlugin(std::atoi(id.c_str()), path.c_str(), match.c_str(), match.c_str(), "EntryPointFunc");
        Note("hosted." + id, ok != 0 ? "registered" : "refused");
        if (mOptions.setdownThread) {
            // The plug-in's own module, the one the engine will load by the same path.
            HMODULE plugin = LoadLibraryA(path.c_str());
            typedef void(__cdecl * SetProc)(int);
            if (SetProc set = plugin != nullptr ? ProcOf<SetProc>(plugin, "FakeSetSetdownThread") : nullptr)
                set(1);
            // The reference taken here keeps the module loaded through the engine's shutdown, so
            // that EndEngine can still ask it whether its thread ran. A failed load is stored as
            // null and skipped over there.
            mHostedModules.push_back(plugin);
        }
    }
    return true;
}

// Unloads plug-in and engine when the options ask for it. After that mEffect, mFilter and mQuery
// point into a module that may be gone, so no plug-in call may follow. The helper stays loaded,
// because the destructor still needs it to dispose of the settings.
void StandInPremiere::EndEngine()
{
    if (mOptions.engineEnd == StandInOptions::kKeepEngine)
        return;
    // The shutdown is an ordinary call made before any FreeLibrary. Unloading runs a DLL's exit
    // code under the loader lock, where waiting for a thread to end would hang. mEngine is set
    // only when hosted plug-ins were registered; otherwise this step is skipped.
    if (mOptions.engineEnd == StandInOptions::kShutDownEngine && mEngine != nullptr) {
        typedef void(__cdecl * ShutdownProc)();
        if (ShutdownProc shutdown = ProcOf<ShutdownProc>(mEngine, "zfxUnloadHostedPlugins"))
            shutdown();
        Note("engine.shutdown", "done");
        for (HMODULE plugin : mHostedModules) {
            typedef int(__cdecl * RanProc)();
            RanProc ran = plugin != nullptr ? ProcOf<RanProc>(plugin, "FakeSetdownThreadRan") : nullptr;
            Note("hosted.setdown", ran != nullptr && ran() != 0 ? "ran" : "not run");
        }
    }
    if (mPlugin != nullptr)
        FreeLibrary(mPlugin);
    // Cleared so that the destructor does not release the same reference again.
    mPlugin = nullptr;
    if (mEngine != nullptr)
        FreeLibrary(mEngine);
    mEngine = nullptr;
    Note("engine", "freed");
}

void StandInPremiere::ReportSession(EditorSession& session, int32_t result)
{
    // Finished before the steps and pictures are read, so the lists are taken from a session that
    // has been wound up.
    session.Finish();
    std::string steps;
    for (const std::string& step : session.Steps())
        steps += (steps.empty() ? "" : ";") + step;
    Note("session.steps", steps);
    Say("editor session: " + steps);
    const std::vector<std::string> pictures = session.Pictures();
    for (size_t i = 0; i < pictures.size(); ++i) {
        Note("picture." + std::to_string(i + 1), pictures[i]);
        Say("wrote " + pictures[i]);
    }
    // The settings the editor handed back, for reading again elsewhere.
    auto sizeOf = ProcOf<PrGetHandleSizeProc>(mHelper, PR_EXPORT_GET_HANDLE_SIZE);
    // Saved only when set-up answered OK, since any other answer leaves the host with its earlier
    // settings. The size comes from the helper, so without that library nothing is saved.
    if (result != prResultOK || mRecord.settings == nullptr || *mRecord.settings == nullptr || sizeOf == nullptr)
        return;
    const int32_t size = sizeOf(mRecord.settings);
    const std::string path = OutPath(mOptions.name + "-settings.zfx");
    if (size > 0 && SettingsFile::Write(path, *mRecord.settings, uint32_t(size))) {
        Note("session.settings", path);
        Note("session.settings.size", std::to_string(size));
        Say("wrote " + path);
    }
}

// Makes all the calls in the order they depend on: the registry value before the plug-in that
// reads it, the helper before the settings that need its handles, set-up before the query and the
// renders. Failures before the first plug-in call return at once with their own code; later ones
// are gathered in ok.
int StandInPremiere::RunCalls()
{
    if (!mOptions.enginePath.empty() && !SetEngineRegistryValue(mOptions.enginePath)) {
        Say("StandInPremiere: cannot write the engine's registry value");
        return kNoPlugin;
    }
    LoadHelperLibrary();
    if (!RegisterHostedPlugins())
        return kBadArguments;
    if (!LoadSettings())
        return kBadArguments;

    const std::string prm = mOptions.prmPath.empty() ? ProgramFolder() + "FX-Zelko.prm" : mOptions.prmPath;
    mPlugin = LoadLibraryA(prm.c_str());
    if (mPlugin != nullptr) {
        mEffect = ProcOf<PrEffectEntry>(mPlugin, "xEffect");
        mQuery = ProcOf<PrQueryEntry>(mPlugin, "xEffectQuery");
        // The filter entry is looked up only when there is no effect entry, so a plug-in that
        // exports both runs as an effect.
        if (mEffect == nullptr)
            mFilter = ProcOf<PrFilterEntry>(mPlugin, "xFilter");
    }
    if (mEffect == nullptr && mFilter == nullptr) {
        Say("StandInPremiere: cannot load the plug-in " + prm);
        Note("plugin", "missing");
        return kNoPlugin;
    }
    Note("plugin", mEffect != nullptr ? "loaded" : "loaded filter");
    // A plug-in with a set-up dialog of its own (template 1000): that dialog is the set-up
    // watcher's to close, not a box to answer.
    if (mBoxes != nullptr && FindResourceA(mPlugin, MAKEINTRESOURCEA(1000), MAKEINTRESOURCEA(5)) != nullptr)
        mBoxes->SetScope(MessageBoxWatcher::kMessageBoxesOnly);

    // Created before the first call, because each call passes handles into these frames. They are
    // reused for all renders.
    mSource1.reset(new StandInFrame(mOptions.width, mOptions.height));
    mSource2.reset(new StandInFrame(mOptions.width, mOptions.height));
    mDestination.reset(new StandInFrame(mOptions.width, mOptions.height));
    PaintColourBars(*mSource1);
    PaintGradient(*mSource2);
    // The block was zeroed in the constructor, so a plain one differs from a signed one only by
    // its zero signature. Sizes accepted by Parse end at 4096 and fit the 16-bit fields.
    if (mOptions.m100 != StandInOptions::kNoBlock) {
        if (mOptions.m100 == StandInOptions::kSignedBlock)
            mM100Block.signature = kPrM100Signature;
        mM100Block.version = 0x400;
        mM100Block.width = int16_t(mOptions.width);
        mM100Block.height = int16_t(mOptions.height);
        mM100Block.notify = M100Notify;
        mM100Block.showFrame = M100ShowFrame;
        mM100Block.draft = mOptions.draft ? 1 : 0;
    }

    bool ok = true;
    if (mOptions.setup != StandInOptions::kNoSetup) {
        // The editor's user quitting, or no editor, answers "not saved" (1); the host keeps its
        // settings either way.
        std::unique_ptr<EditorWindowWatcher> editor;
        // These helpers live only for this block and are destroyed before the query and the
        // renders. The destructor of the monitor session also takes back a quit that no loop
        // consumed.
        std::unique_ptr<SetupDialogWatcher> dialog;
        std::unique_ptr<EditorSession> session;
        std::unique_ptr<MonitorSession> monitor;
        // The helper has to exist before the set-up call, because that call holds this thread
        // until the editor closes. They are given this thread's id to find the windows it opens.
        if (mOptions.setup == StandInOptions::kMonitorSetup) {
            monitor.reset(new MonitorSession(GetCurrentThreadId(), OutPath(mOptions.name), mOptions.frames,
                                             [] { return gM100Frames.load(); }));
        } else if (mOptions.setup == StandInOptions::kSessionSetup) {
            session.reset(new EditorSession(GetCurrentThreadId(), OutPath(mOptions.name), 15, "50"));
        } else if (mOptions.setup == StandInOptions::kHostedSessionSetup) {
            session.reset(new EditorSession(GetCurrentThreadId(), OutPath(mOptions.name), 0, "",
                                            EditorSession::kHostedPage));
        } else if (mOptions.setup != StandInOptions::kUserSetup) {
            // Only the quit and pictures kinds get here. The user kind starts no helper, so the
            // call lasts until a person closes the editor.
            const std::string stem = mOptions.setup == StandInOptions::kPictureSetup ? OutPath(mOptions.name) : "";
            editor.reset(new EditorWindowWatcher(GetCurrentThreadId(), stem));
            dialog.reset(new SetupDialogWatcher(GetCurrentThreadId(), stem));
        }
        // The result is reported but does not enter ok, so rendering goes on after a cancelled
        // set-up.
        const int32_t result = CallEffect(prSelectorSetup, 0);
        Note("setup", std::to_string(result));
        Say("set-up call: result " + std::to_string(result));
        if (editor != nullptr) {
            Note("setup.editor", editor->QuitPosted() ? "shown" : "none");
            const std::vector<std::string> pictures = editor->Pictures();
            for (size_t i = 0; i < pictures.size(); ++i) {
                Note("picture." + std::to_string(i + 1), pictures[i]);
                Say("wrote " + pictures[i]);
            }
        }
        if (dialog != nullptr && !dialog->Title().empty()) {
            Note("setup.dialog", dialog->Title());
            // Numbered under a key of their own, so they cannot clash with the editor's pictures.
            const std::vector<std::string> pictures = dialog->Pictures();
            for (size_t i = 0; i < pictures.size(); ++i) {
                Note("dialog.picture." + std::to_string(i + 1), pictures[i]);
                Say("wrote " + pictures[i]);
            }
        }
        Note("setup.settings", mRecord.settings != nullptr ? "present" : "none");
        if (session != nullptr)
            ReportSession(*session, result);
        if (monitor != nullptr) {
            std::string steps;
            for (const std::string& step : monitor->Steps())
                steps += (steps.empty() ? "" : ",") + step;
            Note("monitor.steps", steps);
            Say("monitor session: " + steps);
            const std::vector<std::string> pictures = monitor->Pictures();
            for (size_t i = 0; i < pictures.size(); ++i)
                Note("picture." + std::to_string(i + 1), pictures[i]);
        }
    }
    CallQuery();
    // RenderAt stands to the left of the &&, so the remaining times are rendered even after one
    // has failed.
    for (size_t i = 0; i < mOptions.times.size(); ++i)
        ok = RenderAt(i, mOptions.times[i]) && ok;

    Note("callbacks", std::to_string(mCallbacks));
    Note("m100.notifications", std::to_string(gM100Notifications));
    Note("m100.frames", std::to_string(gM100Frames.load()));
    for (size_t i = 0; i < gM100Shown.size(); ++i)
        Note("m100.shown." + std::to_string(i + 1), gM100Shown[i]);
    if (mHelper != nullptr) {
        auto readLog = ProcOf<StandInReadLogProc>(mHelper, STANDIN_EXPORT_READ_LOG);
        if (readLog != nullptr) {
            // The first call supplies the length for the buffer, with one more byte for the
            // terminating zero. Read after the last render, so that the log covers all the calls.
            std::vector<char> log(size_t(readLog(nullptr, 0)) + 1);
            readLog(log.data(), int32_t(log.size()));
            Note("preminfo", log.data());
        }
    }
    return ok ? kAllDone : kCallFailed;
}
