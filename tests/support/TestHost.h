// A host for engine, imaging and host tests: every answer the engine asks of a host can be set.
#pragma once
#include "base/EditorHost.h"

#include <atomic>
#include <string>
#include <vector>

class TestHost : public EditorHost {
public:
    static const int32_t kHostKind = 'Test';

    // The pool is made while the machine claims `processorCount` processors; 1 gives no pool,
    // so work runs on the calling thread, and 0 the machine's own count.
    explicit TestHost(int processorCount = 1);
    ~TestHost() override;

    bool SetDuration(int32_t frames) override;
    bool HasVideoSpecs() override { return videoWidth > 0; }
    bool GetVideoSpecs(int32_t* width, int32_t* height, float* rate) override;
    // Shares the pixels of sources[source] (nothing when there is no such image).
    void GetSourceFrame(int16_t source, PixWorld& out) override;
    int16_t GetSourceCount() override { return sourceCount; }
    void GetOutputFrame(PixWorld& out) override;
    bool IsFieldRendering() override { return fieldRendering; }
    bool IsSecondField() override { return secondField < 0 ? EditorHost::IsSecondField() : secondField != 0; }
    bool CanFetchFrames() override { return canFetchFrames; }
    bool HasQualitySetting() override { return hasQualitySetting; }
    bool IsDraftQuality() override { return draftQuality; }
    void GetHostName(Str255 out) override;
    // Records the request and shares sources[source] like GetSourceFrame.
    void FetchFrameAt(int32_t frame, int16_t source, PixWorld& out) override;
    uint8_t GetRenderQuality() override;
    int32_t CheckAbort(int32_t a, int32_t b) override;
    // Records the item; shownAlerts gets the ones a host would show (set-up call, no error pending).
    void ShowAlert(int16_t item) override;
    // Records the text, shows nothing.
    void ShowAlertText(const char* text) override { askedTexts.push_back(text != nullptr ? text : ""); }
    void ShowOutOfMemoryAlert() override { ++outOfMemoryAlerts; }
    bool ReverseFieldOrder() override { return reverseFieldOrder; }

    enum CallKind { kIdleCall, kSetupCall, kRenderCall, kOtherCall };
    Handle* GetSettingsHandleRef() override
    {
        ++settingsRefRequests;
        return &settings;
    }
    Handle GetSettingsHandle() override { return settings; }
    bool IsSetupCall() override { return callKind == kSetupCall; }
    bool IsRenderCall() override { return callKind == kRenderCall; }
    bool IsIdleCall() override { return callKind == kIdleCall; }
    bool IsTransition() override { return transition; }
    HWND GetParentWindow() override { return parentWindow; }

    // The settings handle belongs to the host: disposed with it.
    void SetSettingsBytes(const uint8_t* bytes, int32_t count);
    void SetPendingErrorForTest(OSErr error) { pendingError = error; }

    void SetMultiprocessing(bool on) { prefs.multiProcessor = on ? 1 : 0; }
    void SetFrameSize(int16_t width, int16_t height)
    {
        prefs.frameWidth = width;
        prefs.frameHeight = height;
    }
    void SetCurrentFrameForTest(int32_t frame) { currentFrame = frame; }
    void SetFrameCountForTest(int32_t frames) { frameCount = frames; }
    // CheckAbort answers 0 for the first `polls` polls, then `answer`; a negative count never aborts.
    void SetAbortAfter(int polls, int32_t answer = 1)
    {
        abortAfter = polls;
        abortAnswer = answer;
    }

    bool fieldRendering = false;
    int secondField = -1;  // 0 or 1: the field the host renders; -1: the hosts' own rule
    bool reverseFieldOrder = false;
    // Answered by GetRenderQuality; negative: the host classes' own rule.
    int16_t renderQuality = 2;
    int16_t sourceCount = 2;
    bool canFetchFrames = true;
    bool hasQualitySetting = false;
    bool draftQuality = false;
    bool acceptsDuration = false;  // SetDuration stores the length (StoreDuration) when set
    int32_t videoWidth = 0;        // > 0: the host reports this video size and rate
    int32_t videoHeight = 0;
    float videoRate = 0;
    // Images the host hands out: sources by input, output for GetOutputFrame.
    PixWorld* sources[4] = {};
    PixWorld* output = nullptr;

    CallKind callKind = kRenderCall;
    bool transition = true;
    HWND parentWindow = nullptr;
    Handle settings = nullptr;
    int settingsRefRequests = 0;

    std::vector<int32_t> offeredDurations;
    std::vector<int32_t> fetchedFrames;
    std::vector<int16_t> askedAlerts;
    std::vector<int16_t> shownAlerts;
    std::vector<std::string> askedTexts;
    std::atomic<int> abortPolls{0};
    std::atomic<int> outOfMemoryAlerts{0};

private:
    std::atomic<int> abortAfter{-1};
    std::atomic<int32_t> abortAnswer{1};
};
