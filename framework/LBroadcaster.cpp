/*
 * Records each link between a broadcaster and a listener on both sides, so that whichever is
 * destroyed first can strike itself from the other's array.
 */
#include "framework/LBroadcaster.h"

LBroadcaster::~LBroadcaster()
{
    for (LListener* listener : mListeners.Snapshot())
        listener->mBroadcasters.Remove(this);
}

void LBroadcaster::AddListener(LListener* listener)
{
    // A second add is ignored, so one removal is enough to detach a listener.
    if (listener == nullptr || HasListener(listener))
        return;
    mListeners.AddItem(listener);
    listener->mBroadcasters.AddItem(this);
}

void LBroadcaster::RemoveListener(LListener* listener)
{
    mListeners.Remove(listener);
    if (listener != nullptr)
        listener->mBroadcasters.Remove(this);
}

void LBroadcaster::BroadcastMessage(MessageT message, void* parameter)
{
    // Messages sent while broadcasting is off are dropped, not queued.
    if (!mIsBroadcasting)
        return;
    // A listener may go away, or remove others, while it hears the message.
    for (LListener* listener : mListeners.Snapshot())
        if (HasListener(listener) && listener->IsListening())
            listener->ListenToMessage(message, parameter);
}

LListener::~LListener()
{
    for (LBroadcaster* broadcaster : mBroadcasters.Snapshot())
        broadcaster->mListeners.Remove(this);
}
