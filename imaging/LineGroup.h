// The rows of an image cut into at most 16 contiguous groups, and the job over one group's rows.
#pragma once
#include "imaging/WorkerPool.h"
#include "port/LException.h"

#include <cstdint>

class Host;

class LineGroup {
public:
    static constexpr int32_t kMaxGroups = 16;
    // Groups are never shorter than this unless the image is.
    static constexpr int32_t kMinGroupRows = 4;

    virtual ~LineGroup();

    Host* GetHost() const { return mHost; }

    // At most 16 groups.
    void SetLineCount(int32_t rows);
    // At most `groups` groups (and never more than 16), at least one when there is a row.
    // No rows make no group.
    void SetLineCountAndGroups(int32_t rows, int32_t groups);

    int32_t lineCount = 0;
    int32_t groupCount = 0;
    int32_t firstLine[kMaxGroups] = {};
    int32_t lastLine[kMaxGroups] = {};  // inclusive
    uint8_t ready = 0;

protected:
    LineGroup() = default;
    // A null host throws 'nilP'.
    explicit LineGroup(Host* host) : mHost(ThrowIfNil(host)) {}

private:
    void Split(int32_t rows, int32_t groups);

    Host* mHost = nullptr;
};

// A job over rows firstLine to lastLine (inclusive), copied from one group before it runs.
class LineSequence : public Job {
public:
    ~LineSequence() override;

    int32_t firstLine = 0;
    int32_t lastLine = -1;
};
