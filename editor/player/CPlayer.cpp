#include "editor/player/CPlayer.h"
#include "base/Host.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/RenderTree.h"
#include "editor/player/CPlayerClient.h"
#include "editor/player/CPlayerTimer.h"
#include "editor/player/PlaybackOrder.h"
#include "editor/player/PlayerReadout.h"
#include "engine/EffectContext.h"
#include "engine/EffectTrackList.h"
#include "framework/LWindow.h"
#include "port/XTrackable.h"
#include <windows.h>
#include <mmsystem.h>
#include <algorithm>
#include <new>

uint32_t CPlayer::sLastRenderTime = 0;
uint64_t (*CPlayer::memoryBudget)() = CPlayer::SystemMemoryBudget;

namespace {

// The period the running stopwatch began; 0 when its start failed.
UINT sStopwatchPeriod = 0;
DWORD sStopwatchStart = 0;

// The preference items the player reacts to.
enum : int32_t {
    kItemFrameWidth = 2,
    kItemFrameHeight = 3,
    kItemVideoLevels = 10,
    kItemPreviewQuality = 18,
    kItemResolution = 19,
    kItemMediaMode = 20,
};

// Restores the preview quality however the render ends.
class QualityRestorer {
public:
    explicit QualityRestorer(int16_t& quality) : mQuality(quality), mSaved(quality) {}
    ~QualityRestorer() { mQuality = mSaved; }
    QualityRestorer(const QualityRestorer&) = delete;
    QualityRestorer& operator=(const QualityRestorer&) = delete;

private:
    int16_t& mQuality;
    int16_t mSaved;
};

// The 23 presses that abort, as bands holding nothing else, so that one filtered look takes any
// of them wherever it waits in the queue.
const UINT kAbortBands[][2] = {
    {WM_NCLBUTTONDOWN, WM_NCMBUTTONDBLCLK},
    {WM_KEYDOWN, WM_KEYDOWN},
    {WM_DEADCHAR, WM_SYSKEYDOWN},
    {WM_SYSCHAR, WM_SYSDEADCHAR},
    {WM_LBUTTONDOWN, WM_MBUTTONDBLCLK},
};

}  // namespace

CPlayer::CPlayer(RenderTree& document) : RenderTreeDependent(&document)
{
    sCurrent = this;
    document.AddListener(this);
    document.GetShepherd().AddListener(this);
    document.GetArchitect().AddListener(this);
    GetHost()->GetUserPrefs().AddListener(this);
    document.ResizeToHostFrame();
    StartIdling();
}

CPlayer::~CPlayer()
{
    if (sCurrent == this)
        sCurrent = nullptr;
    StopIdling();
    GetHost()->GetUserPrefs().RemoveListener(this);
}

LWindow* CPlayer::GetToolWindow() const
{
    return dynamic_cast<LWindow*>(mToolWindow);
}

void CPlayer::AddClient(CPlayerClient* client)
{
    if (client != nullptr && std::find(mClients.begin(), mClients.end(), client) == mClients.end())
        mClients.push_back(client);
}

void CPlayer::RemoveClient(CPlayerClient* client)
{
    mClients.erase(std::remove(mClients.begin(), mClients.end(), client), mClients.end());
    if (mProgressClient == client)
        mProgressClient = nullptr;
}

void CPlayer::StartPlayback()
{
    if (mPlaying)
        return;
    mPlaying = true;
    mFirstPlayFrame = true;
    mDirection = 1;
    for (CPlayerClient* client : mClients)
        client->started = false;
    mPosition = PlaybackStartPosition(GetHost()->GetCurrentFrame(), GetHost()->GetFrameCount());
}

void CPlayer::StopPlayback()
{
    if (!mPlaying)
        return;
    mPlaying = false;
    // A client may leave while it hears the stop; walk a copy.
    const std::vector<CPlayerClient*> clients = mClients;
    for (CPlayerClient* client : clients) {
        client->PlayStopped();
        client->started = false;
    }
    mDocument->SetCurrentFrame(mPosition, true);
}

void CPlayer::TogglePlayback()
{
    if (mPlaying)
        StopPlayback();
    else
        StartPlayback();
}

void CPlayer::PlayNextFrame()
{
    Host& host = *GetHost();
    const int32_t remembered = host.GetCurrentFrame();
    const PlaybackStep step = NextPlaybackStep(mPosition, mDirection, host.GetFrameCount(), host.GetUserPrefs().playbackMode);
    if (step.stop) {
        StopPlayback();
        return;
    }
    mPosition = step.position;
    mDirection = step.direction;
    host.SetCurrentFrame(mPosition, true);
    const std::vector<CPlayerClient*> clients = mClients;
    for (CPlayerClient* client : clients) {
        if (client->ShowOnMonitor(mPosition)) {
            RenderCurrentFrame();
            break;
        }
    }
    mFirstPlayFrame = false;
    for (CPlayerClient* client : clients) {
        if (!client->started) {
            client->PlayStarted();
            client->started = true;
        }
        client->FramePlayed(mPosition);
    }
    host.SetCurrentFrame(remembered, true);
}

void CPlayer::UpdateIdle()
{
    const bool tracking = XTrackable::IsAnyTracking();
    if (!mNeedsUpdate && !(mDraftDuringDrag && !tracking))
        return;
    const int32_t frame = GetHost()->GetCurrentFrame();
    const std::vector<CPlayerClient*> clients = mClients;
    bool render = false;
    for (CPlayerClient* client : clients)
        render = client->ShowOnMonitor(frame) || render;  // every client is asked
    if (render)
        RenderCurrentFrame();
    else if (!tracking)
        mDraftDuringDrag = false;  // nobody wants the better render; stop asking every tick
    for (CPlayerClient* client : clients)
        client->CurrentFrameChanged(frame);
    mNeedsUpdate = false;
}

void CPlayer::RenderCurrentFrame()
{
    const bool tracking = XTrackable::IsAnyTracking();
    int16_t& quality = GetHost()->GetUserPrefs().previewQuality;
    mDraftDuringDrag = tracking && quality != 1;
    QualityRestorer restore(quality);
    if (tracking)
        quality = 1;
    StartStopwatch();
    // The first frame of a playback may take seconds (nothing of it is cached yet): it shows the
    // wait cursor, as an edit's render does, so that the press on Play is seen to be taken.
    GetContext()->Render(tracking || (mPlaying && !mFirstPlayFrame) || mCaching);
    StopStopwatch();
    if (mToolWindow != nullptr)
        mToolWindow->ShowRenderTime(static_cast<int32_t>(sLastRenderTime));
}

void CPlayer::InvalidateClientCaches()
{
    const std::vector<CPlayerClient*> clients = mClients;
    for (CPlayerClient* client : clients)
        client->CacheCleared();
}

void CPlayer::RefreshMedia(bool refresh)
{
    if (!refresh)
        return;
    if (EffectTrackList* root = mDocument->GetNodeObjectAt(NodePath())) {
        root->NotifyTracks();
        mNeedsUpdate = true;
    }
    InvalidateClientCaches();
}

bool CPlayer::UserAborted()
{
    // Paints are served so the windows stay drawn; only the presses that abort are taken. Timers,
    // posted messages and WM_QUIT stay queued for the event loop. A window that never validates
    // would repaint forever, so the paints of one look are bounded.
    MSG msg;
    bool quit = false;
    WPARAM quitCode = 0;
    // Some systems hand out a pending quit to a filtered look too; it is put back afterwards.
    auto take = [&](UINT first, UINT last) {
        if (!PeekMessageA(&msg, nullptr, first, last, PM_REMOVE))
            return false;
        if (msg.message == WM_QUIT) {
            quit = true;
            quitCode = msg.wParam;
            return false;
        }
        return true;
    };
    for (int i = 0; i < 64 && take(WM_PAINT, WM_PAINT); ++i)
        DispatchMessageA(&msg);
    bool aborted = false;
    for (const auto& band : kAbortBands)
        while (take(band[0], band[1]))
            aborted = true;
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
    return aborted;
}

void CPlayer::RunRamPreview(CPlayerClient* target)
{
    if (target == nullptr)
        return;
    StopPlayback();
    Host& host = *GetHost();
    const int32_t first = host.GetCurrentFrame();
    const int32_t last = host.GetFrameCount();
    if (first >= last || first < 0)
        return;
    uint32_t count = static_cast<uint32_t>(last + 1 - first);

    const std::vector<CPlayerClient*> clients = mClients;
    for (CPlayerClient* client : clients)
        if (client != target)
            client->CacheCleared();

    const PixWorld& world = *host.GetFrameWorld();
    const uint64_t frameSize = world.HasPixels() ? static_cast<uint64_t>(world.Height()) * static_cast<uint64_t>(world.rowBytes) : 0;
    if (frameSize == 0)
        return;
    count = static_cast<uint32_t>(std::min<uint64_t>(count, memoryBudget() / frameSize));
    if (count == 0)
        return;

    std::vector<int32_t> list;
    try {
        list.resize(count);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        list[i] = static_cast<int32_t>((static_cast<int64_t>(first) + i) % (static_cast<int64_t>(last) + 1));

    uint32_t got = 0;
    try {
        got = target->CacheRangeStarted(count, list.data());
    } catch (...) {
        got = 0;  // a target that cannot make room holds nothing
    }
    if (got == 0) {
        target->CacheFinished();
        return;
    }
    count = std::min(count, got);
    if (mProgressClient != nullptr)
        mProgressClient->CacheProgressRange(list[0], list[count - 1]);

    mCaching = true;
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        if (UserAborted()) {
            ok = false;
            break;
        }
        try {
            if (target->ShowOnMonitor(list[i])) {
                host.SetCurrentFrame(list[i], true);
                RenderCurrentFrame();
                target->FrameCached(list[i]);
                if (mProgressClient != nullptr)
                    mProgressClient->CacheProgressAt(list[i]);
            }
        } catch (...) {
            // Play what was cached before the failing frame.
            count = i;
            if (count > 0 && mProgressClient != nullptr)
                mProgressClient->CacheProgressRange(list[0], list[count - 1]);
            break;
        }
    }
    if (count < 1)
        ok = false;

    if (mToolWindow != nullptr)
        mToolWindow->PlayStarted();
    CPlayerTimer timer;
    timer.Start(count, first, host.GetFrameRate(), host.GetUserPrefs().playbackMode);
    int32_t lastShown = -1;
    while (ok && !UserAborted()) {
        const int32_t frame = timer.CurrentFrame();
        if (frame == -1)
            break;
        if (frame != lastShown) {
            target->FrameCached(frame);
            if (mProgressClient != nullptr)
                mProgressClient->CacheProgressAt(frame);
            lastShown = frame;
            if (mToolWindow != nullptr)
                mToolWindow->FramePlayed(frame);
        }
    }
    timer.Stop();
    target->CacheFinished();
    if (mProgressClient != nullptr)
        mProgressClient->CacheProgressRange(0, 0);
    if (mToolWindow != nullptr)
        mToolWindow->PlayStopped();
    mCaching = false;
    mDocument->SetCurrentFrame(first, true);
}

bool CPlayer::ImmediateUpdateWanted() const
{
    const bool altHeld = GetKeyState(VK_MENU) < 0;
    return (GetHost()->GetUserPrefs().forceUpdateWithOptionKey != 0) == altHeld;
}

void CPlayer::HandleChange(int32_t, bool invalidateCaches, bool needsUpdate, bool immediateTest)
{
    if (invalidateCaches)
        InvalidateClientCaches();
    if (needsUpdate)
        mNeedsUpdate = true;
    if (immediateTest && ImmediateUpdateWanted())
        UpdateIdle();
}

void CPlayer::ListenToMessage(MessageT message, void* parameter)
{
    if (message == UserPrefs::ChangedMessage) {
        if (parameter != nullptr)
            OnPreferenceChanged(*static_cast<const int32_t*>(parameter));
        return;
    }
    switch (message) {
    case msg_ValueChanged:
        HandleChange(message, true, true, true);
        break;
    case msg_CurrentFrameChanged:
        HandleChange(message, false, true, true);
        break;
    case msg_KeyFrameSelectionChanged:
    case msg_NodeSelectionChanged:
        break;
    default:
        if (message >= 0 && message <= 26)
            HandleChange(message, true, true, false);
        break;
    }
}

void CPlayer::OnPreferenceChanged(int32_t item)
{
    switch (item) {
    case kItemFrameWidth:
    case kItemFrameHeight:
        mNeedsUpdate = true;
        mDocument->ResizeToHostFrame();
        break;
    case kItemResolution:
        InvalidateClientCaches();
        mNeedsUpdate = true;
        mDocument->ResizeToHostFrame();
        break;
    case kItemPreviewQuality:
        InvalidateClientCaches();
        mNeedsUpdate = true;
        break;
    case kItemVideoLevels:
        mNeedsUpdate = true;
        break;
    case kItemMediaMode:
        InvalidateClientCaches();
        mNeedsUpdate = true;
        RefreshMedia(true);
        break;
    default:
        break;
    }
}

void CPlayer::SpendTime(const EventRecord&)
{
    if (mPlaying)
        PlayNextFrame();
    else
        UpdateIdle();
}

uint64_t CPlayer::SystemMemoryBudget()
{
    MEMORYSTATUSEX status;
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return 0;
    // 64-bit sums: MulDiv's 32-bit result cannot hold today's memory sizes.
    const uint64_t available = status.ullAvailPhys / 100 * 80;
    const uint64_t total = status.ullTotalPhys / 100 * 33;
    return std::max(available, total);
}

void CPlayer::StartStopwatch()
{
    sStopwatchPeriod = 0;
    TIMECAPS caps;
    if (timeGetDevCaps(&caps, sizeof(caps)) != TIMERR_NOERROR) {
        sLastRenderTime = 0;
        return;
    }
    UINT period = std::max<UINT>(caps.wPeriodMin, 1);
    period = std::min<UINT>(period, caps.wPeriodMax);
    timeBeginPeriod(period);
    sStopwatchPeriod = period;
    sStopwatchStart = timeGetTime();
}

void CPlayer::StopStopwatch()
{
    if (sStopwatchPeriod == 0)
        return;
    sLastRenderTime = timeGetTime() - sStopwatchStart;
    timeEndPeriod(sStopwatchPeriod);
    sStopwatchPeriod = 0;
}
