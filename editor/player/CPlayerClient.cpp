/*
 * Forwards a client's requests to whichever player is current and gives the optional notifications
 * defaults that do nothing, so that a view overrides just the ones it needs. Construction and
 * destruction add and remove the client. Each call first tests that a player exists, because a
 * client may be built before one or outlive it.
 */
#include "editor/player/CPlayerClient.h"
#include "editor/player/CPlayer.h"

CPlayer* CPlayer::sCurrent = nullptr;

CPlayerClient::CPlayerClient()
{
    if (CPlayer* player = CPlayer::Current())
        player->AddClient(this);
}

CPlayerClient::~CPlayerClient()
{
    if (CPlayer* player = CPlayer::Current())
        player->RemoveClient(this);
}

void CPlayerClient::TogglePlayback()
{
    if (CPlayer* player = CPlayer::Current())
        player->TogglePlayback();
}

void CPlayerClient::CurrentFrameChanged(int32_t) {}

void CPlayerClient::StartRamPreview()
{
    if (CPlayer* player = CPlayer::Current())
        player->RunRamPreview(this);
}

// Zero tells the player that this client can hold no frames.
uint32_t CPlayerClient::CacheRangeStarted(uint32_t, const int32_t*) { return 0; }
void CPlayerClient::FrameCached(int32_t) {}
void CPlayerClient::CacheFinished() {}

void CPlayerClient::SetPlayerOption()
{
    if (CPlayer* player = CPlayer::Current())
        player->SetProgressClient(this);
}

void CPlayerClient::CacheProgressRange(int32_t, int32_t) {}
void CPlayerClient::CacheProgressAt(int32_t) {}
void CPlayerClient::CacheCleared() {}
bool CPlayerClient::ShowOnMonitor(int32_t) { return false; }
