// Broadcasters send messages to their listeners at once, in the order the listeners were added;
// either side going away detaches it from the other.
#pragma once
#include "framework/LAttachable.h"

class LListener;

class LBroadcaster {
public:
    LBroadcaster() = default;
    virtual ~LBroadcaster();
    // A copy would hold listeners that do not know it as their broadcaster, and their destructors
    // would leave dangling pointers in it.
    LBroadcaster(const LBroadcaster&) = delete;
    LBroadcaster& operator=(const LBroadcaster&) = delete;

    void AddListener(LListener* listener);  // once only
    void RemoveListener(LListener* listener);
    // FetchIndexOf answers 0 for an absent item, so positions count from 1.
    bool HasListener(LListener* listener) const { return mListeners.FetchIndexOf(listener) != 0; }
    void StartBroadcasting() { mIsBroadcasting = true; }
    void StopBroadcasting() { mIsBroadcasting = false; }
    bool IsBroadcasting() const { return mIsBroadcasting; }
    virtual void BroadcastMessage(MessageT message, void* parameter = nullptr);

private:
    friend class LListener;
    // Not owned. Each entry has its counterpart in the listener's mBroadcasters, so the two arrays
    // must be changed together.
    TArray<LListener*> mListeners;
    bool mIsBroadcasting = true;
};

class LListener {
public:
    LListener() = default;
    virtual ~LListener();
    LListener(const LListener&) = delete;
    LListener& operator=(const LListener&) = delete;

    virtual void ListenToMessage(MessageT message, void* parameter) = 0;
    // A listener that is not listening stays attached and keeps its place in the order; the
    // messages it misses are not repeated later.
    void StartListening() { mIsListening = true; }
    void StopListening() { mIsListening = false; }
    bool IsListening() const { return mIsListening; }
    bool HasBroadcaster(LBroadcaster* broadcaster) const { return mBroadcasters.FetchIndexOf(broadcaster) != 0; }

private:
    friend class LBroadcaster;
    TArray<LBroadcaster*> mBroadcasters;
    bool mIsListening = true;
};
