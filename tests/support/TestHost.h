// A host for engine and imaging tests: every answer the engine asks of a host can be set.
#pragma once
#include "hosts/Host.h"

#include <atomic>

class TestHost : public Host {
public:
    static const int32_t kHostKind = 'Test';

    // The pool is made while the machine claims `processorCount` processors; 1 gives no pool,
    // so work runs on the calling thread.
    explicit TestHost(int processorCount = 1);
    ~TestHost() override;

    bool IsFieldRendering() override { return fieldRendering; }
    bool ReverseFieldOrder() override { return reverseFieldOrder; }
    uint8_t GetRenderQuality() override { return renderQuality; }
    int32_t CheckAbort(int32_t a, int32_t b) override;
    void ShowOutOfMemoryAlert() override { ++outOfMemoryAlerts; }

    void SetMultiprocessing(bool on) { multiprocessing = on ? 1 : 0; }
    void SetFrameSize(int16_t width, int16_t height)
    {
        frameWidth = width;
        frameHeight = height;
    }
    void SetCurrentFrameForTest(int32_t frame) { currentFrame = frame; }
    // CheckAbort answers 0 for the first `polls` polls, then `answer`; a negative count never aborts.
    void SetAbortAfter(int polls, int32_t answer = 1)
    {
        abortAfter = polls;
        abortAnswer = answer;
    }

    bool fieldRendering = false;
    bool reverseFieldOrder = false;
    uint8_t renderQuality = 2;
    std::atomic<int> abortPolls{0};
    std::atomic<int> outOfMemoryAlerts{0};

private:
    std::atomic<int> abortAfter{-1};
    std::atomic<int32_t> abortAnswer{1};
};
