// The one preview player of a running editor. It keeps the previews current from idle time, plays
// the effect one rendered frame per idle tick, and runs RAM previews: a run of frames rendered into
// one client's cache, then played against the millisecond clock.
#pragma once
#include "base/UserPrefs.h"
#include "editor/document/RenderTreeDependent.h"
#include "framework/LBroadcaster.h"
#include "framework/LPeriodical.h"
#include <cstdint>
#include <vector>

class CPlayerClient;
class LWindow;
class PlayerReadout;
class RenderTree;

class CPlayer : public LPeriodical, public RenderTreeDependent, public LListener, public UserPrefsListener {
public:
    // Becomes the current player, listens to the document, its shepherd and architect and the
    // host's preferences, sizes the working frame and starts idling.
    explicit CPlayer(RenderTree& document);
    ~CPlayer() override;

    // The player that clients reach; null while no editor runs.
    static CPlayer* Current() { return sCurrent; }

    virtual void AddClient(CPlayerClient* client);
    virtual void RemoveClient(CPlayerClient* client);
    virtual void StartPlayback();
    virtual void StopPlayback();
    virtual void TogglePlayback();
    virtual void PlayNextFrame();
    virtual void UpdateIdle();
    virtual void RunRamPreview(CPlayerClient* target);
    // Document messages, and 'Prfs' from the preferences with a pointer to the int32 item.
    void ListenToMessage(MessageT message, void* parameter) override;
    virtual void SetToolWindow(PlayerReadout* window) { mToolWindow = window; }
    virtual void SetProgressClient(CPlayerClient* client) { mProgressClient = client; }
    virtual void RefreshMedia(bool refresh);
    virtual void RenderCurrentFrame();
    virtual void InvalidateClientCaches();
    // Takes the waiting messages off the queue; true when one of them is a key or button press.
    virtual bool UserAborted();

    void SpendTime(const EventRecord& event) override;

    bool IsPlaying() const { return mPlaying; }
    bool IsCaching() const { return mCaching; }
    bool NeedsUpdate() const { return mNeedsUpdate; }
    int32_t GetPosition() const { return mPosition; }
    CPlayerClient* GetProgressClient() const { return mProgressClient; }
    // The readout as the window it is; null when it is none.
    LWindow* GetToolWindow() const;
    size_t CountClients() const { return mClients.size(); }

    // The milliseconds of the last measured render (0 when the timer device failed).
    static uint32_t LastRenderTime() { return sLastRenderTime; }

    // The memory a RAM preview may fill, from the machine's physical memory; tests set a budget.
    static uint64_t (*memoryBudget)();
    static uint64_t SystemMemoryBudget();

    // Bracket one render; the last render time is the milliseconds between them.
    static void StartStopwatch();
    static void StopStopwatch();

protected:
    // One message of the document family or a preference item: what it invalidates.
    void HandleChange(int32_t message, bool invalidateCaches, bool needsUpdate, bool immediateTest);
    bool ImmediateUpdateWanted() const;

private:
    void OnPreferenceChanged(int32_t item);

    static CPlayer* sCurrent;
    static uint32_t sLastRenderTime;

    std::vector<CPlayerClient*> mClients;
    bool mPlaying = false;
    // Set from the start of a playback until its first frame is rendered.
    bool mFirstPlayFrame = false;
    bool mCaching = false;
    int32_t mDirection = 1;
    int32_t mPosition = 0;
    bool mNeedsUpdate = true;
    PlayerReadout* mToolWindow = nullptr;
    CPlayerClient* mProgressClient = nullptr;
    bool mDraftDuringDrag = false;
};
