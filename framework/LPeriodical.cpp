/*
 * Keeps two lists of objects, idlers and repeaters, and calls SpendTime on their members in each
 * pass. An object may be in both lists, and its destructor takes it out of both.
 */
#include "framework/LPeriodical.h"
#include "framework/TArray.h"

static TArray<LPeriodical*>& Idlers()
{
    // Built on first use, so registration works even during static initialisation.
    static TArray<LPeriodical*> list;
    return list;
}

static TArray<LPeriodical*>& Repeaters()
{
    static TArray<LPeriodical*> list;
    return list;
}

LPeriodical::~LPeriodical()
{
    StopIdling();
    StopRepeating();
}

void LPeriodical::StartIdling()
{
    // Keeps the object listed once, so it gets one call per pass and one removal suffices.
    if (!IsIdling())
        Idlers().AddItem(this);
}

void LPeriodical::StopIdling()
{
    Idlers().Remove(this);
}

bool LPeriodical::IsIdling() const
{
    return Idlers().FetchIndexOf(const_cast<LPeriodical*>(this)) != 0;
}

void LPeriodical::StartRepeating()
{
    if (!IsRepeating())
        Repeaters().AddItem(this);
}

void LPeriodical::StopRepeating()
{
    Repeaters().Remove(this);
}

bool LPeriodical::IsRepeating() const
{
    return Repeaters().FetchIndexOf(const_cast<LPeriodical*>(this)) != 0;
}

static void DevoteTime(TArray<LPeriodical*>& list, const EventRecord& event)
{
    // The pass walks a copy, since SpendTime may change the list; looking each entry up again
    // skips those removed, perhaps deleted, meanwhile.
    for (LPeriodical* periodical : list.Snapshot())
        if (list.FetchIndexOf(periodical) != 0)
            periodical->SpendTime(event);
}

void LPeriodical::DevoteTimeToIdlers(const EventRecord& event)
{
    DevoteTime(Idlers(), event);
}

void LPeriodical::DevoteTimeToRepeaters(const EventRecord& event)
{
    DevoteTime(Repeaters(), event);
}

void LPeriodical::DisposeQueues()
{
    Idlers().RemoveAllItems();
    Repeaters().RemoveAllItems();
}

int32_t LPeriodical::CountIdlers()
{
    return Idlers().GetCount();
}

int32_t LPeriodical::CountRepeaters()
{
    return Repeaters().GetCount();
}
