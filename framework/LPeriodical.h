// Objects that get time: idlers when the application has nothing else to do, repeaters after
// every turn of the message loop.
#pragma once
#include "port/EventRecord.h"
#include <cstdint>

class LPeriodical {
public:
    LPeriodical() = default;
    virtual ~LPeriodical();
    LPeriodical(const LPeriodical&) = delete;
    LPeriodical& operator=(const LPeriodical&) = delete;

    virtual void SpendTime(const EventRecord& event) = 0;
    void StartIdling();
    void StopIdling();
    bool IsIdling() const;
    void StartRepeating();
    void StopRepeating();
    bool IsRepeating() const;

    // The idle and repeater passes. A periodical removed during a pass is not called.
    static void DevoteTimeToIdlers(const EventRecord& event);
    static void DevoteTimeToRepeaters(const EventRecord& event);
    // Forgets every idler and repeater (the end of an editor run).
    static void DisposeQueues();
    static int32_t CountIdlers();
    static int32_t CountRepeaters();
};
