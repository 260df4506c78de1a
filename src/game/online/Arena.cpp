// The arena client at start-up, and the player's stage wishes kept in step with the community's
// counts.

#include <algorithm>

#include "base/Json.h"
#include "base/Log.h"
#include "core/online/ArenaRegistration.h"
#include "core/online/StageWishes.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/ui/Text.h"
#include "game/online/FlagGuard.h"
#include "game/online/TikoArenaClient.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

engine::WebRequestOptions JsonPost(const std::string& path, double timeout, std::string body) {
  auto options = TikoArenaClient::Request(path, timeout);
  options.method = "POST";
  options.body = std::move(body);
  // Assigns the whole header list, so further headers have to be added after this call.
  options.headers = {{"Content-Type", "application/json"}};
  return options;
}

}  // namespace

void TikoGame::InitialiseArena() {
  arenaClient = Owner().AddComponent<TikoArenaClient>();
  try {
    // A failure here is only logged; the refreshes below still start, so the arena can be read
    // without a stored identity.
    profile->PrepareArenaIdentity(true);
  } catch (const std::exception&) {
    LogWarning("Arena-Profil noch nicht gespeichert. Bitte später erneut öffnen.");
  }
  StartRoutine(arenaClient->Refresh());
  StartRoutine(arenaClient->RefreshDaily());
  // An action left unconfirmed in the profile is sent again at start-up.
  if (profile->HasArenaPending()) StartRoutine(arenaClient->Send(*profile));
}

// Either posts the player's wishes or just fetches the counts; both paths end in the same response
// handling. It does nothing while another sync runs, without a connection or before the client
// exists.
engine::Routine TikoGame::SyncStageWishes(bool postCurrent) {
  auto& web = engine::App::Current()->Web();
  if (stageWishesSyncing || !web.Reachable() || arenaClient == nullptr) co_return;
  // Lives in the coroutine frame, so it covers the awaits and every later exit.
  FlagGuard guard(stageWishesSyncing);
  const auto& timeouts = arenaClient->timeouts;
  std::shared_ptr<engine::WebRequest> request;
  // Without postCurrent, stored wishes are posted until one post succeeds; after that calls only
  // fetch. A failed post leaves stageWishesSyncedOnce false, so the next call posts again.
  if (postCurrent || (!profile->stageWishes.empty() && !stageWishesSyncedOnce)) {
    try {
      profile->PrepareArenaIdentity(true);
    } catch (const std::exception&) {
      LogWarning("Arena-Profil noch nicht gespeichert. Bitte später erneut öffnen.");
      co_return;
    }
    const ArenaRegistration identity{profile->arenaClient, profile->arenaToken};
    auto session = web.Send(JsonPost("/api/arena/session", timeouts.stageWishSession, JsonWrite(identity)));
    // The session request has to finish before the wishes go out under the same identity.
    co_await engine::WaitFor{session};
    auto post = JsonPost("/api/arena/stage-wishes", timeouts.stageWishPost,
                         JsonWrite(StageWishSyncPayload{profile->stageWishes}));
    TikoArenaClient::AddIdentity(post, identity.client, identity.token);
    request = web.Send(std::move(post));
    co_await engine::WaitFor{request};
    if (request->Succeeded()) stageWishesSyncedOnce = true;
  } else {
    request = web.Send(TikoArenaClient::Request("/api/arena/stage-wishes", timeouts.stageWishGet));
    co_await engine::WaitFor{request};
  }
  if (request->Succeeded()) ApplyStageWishResponse(request->Body());
}

void TikoGame::ApplyStageWishResponse(const std::string& json) {
  StageWishResponse response;
  // An unreadable or refused answer returns before anything is cleared, so the last known counts
  // stay on show.
  if (TikoArenaClient::ReadAnswer(json, response) != AnswerRead::Read || !response.ok) return;
  communityStageWishes.clear();
  for (const auto& vote : response.tracks)
    if (!vote.id.empty() && vote.votes > 0) communityStageWishes[vote.id] = vote.votes;
  // The total never falls below the player's own wishes: a server total of 3 with 5 stored wishes
  // shows 5.
  communityTotalWishes =
      std::max<std::int32_t>(response.totalVotes, static_cast<std::int32_t>(profile->stageWishes.size()));
  lastStageWishFetch = static_cast<float>(engine::Time::RealTime());
  // The status label is touched only while the discovery page is the one showing.
  if (shellPage == "discovery" && discoveryStatus) discoveryStatus->SetText(DiscoveryStatusLine());
}

}  // namespace tiko
