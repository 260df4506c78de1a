// The artist's whole catalogue: every track previews, playable ones start, the others can be
// wished onto the stage. Ten tracks a page, searched by title, filtered by genre or by the
// player's own wishes, or sorted by the community's top wishes. Every action rebuilds the page.

#include <algorithm>
#include <exception>

#include "base/Collation.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/Text.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/library/TikoPreview.h"
#include "game/platform/TikoHaptics.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Shows one page of the filtered track list and turns input into changed fields followed by a new
// build. Discovery loads the list if needed, starts a sync of the wishes when the last fetch is
// old enough, filters, limits the page number and draws the rows. Search, genre, paging and the
// wish modes go through ChangeDiscovery, which forgets the list's place. A wish on a track changes
// profile and counts first, starts a sync and calls Discovery directly.
constexpr const char* kAllGenres = "Alle Genres";
constexpr std::int32_t kTracksPerPage = 10;
constexpr double kWishFetchInterval = 30;

}  // namespace

// Also serves as the loader: Discovery and GenrePicker call it for that effect alone.
// FilterDiscovery and DiscoveryGenres do not load anything and find no tracks without it. A
// resource that is absent leaves an empty catalogue too, since the value is set before reading.
std::int32_t TikoGame::DiscoveryCount() {
  if (!discovery) {
    discovery.emplace();
    // A broken resource is logged once and counts no songs; it is not read again.
    try {
      if (auto text = engine::Resources::LoadText("Tiko/discovery")) *discovery = JsonRead<DiscoveryCatalog>(*text);
    } catch (const std::exception& error) {
      LogFailure("Musikkatalog nicht lesbar", error);
      discovery.emplace();
    }
  }
  return static_cast<std::int32_t>(discovery->tracks.size());
}

// The player's own wish counts as at least one, even if the community numbers do not hold it yet.
// It is not added on top: a count of 5 with an own wish stays 5, and a count of 0 becomes 1.
std::int32_t TikoGame::CommunityWishCount(const std::string& id) const {
  if (id.empty()) return 0;
  auto found = communityStageWishes.find(id);
  const std::int32_t community = found != communityStageWishes.end() ? found->second : 0;
  return std::max(community, profile->StageWished(id) ? 1 : 0);
}

// Returns the first catalog song with this web id, or -1. An empty id is turned away first, as it
// would match a song that has no web id.
std::int32_t TikoGame::PlayableTrack(const std::string& id) const {
  if (id.empty()) return -1;
  for (std::size_t i = 0; i < catalog.songs.size(); ++i)
    if (catalog.songs[i].webId == id) return static_cast<std::int32_t>(i);
  return -1;
}

// The pointers lead into discovery->tracks and hold until that list is replaced. Without top
// wishes the order is that of the catalogue.
std::vector<const DiscoveryTrack*> TikoGame::FilterDiscovery() const {
  std::vector<const DiscoveryTrack*> passing;
  if (!discovery) return passing;
  for (const DiscoveryTrack& track : discovery->tracks) {
    // The caption for all genres is itself the stored value for no filter. Other genres are
    // compared exactly, including case.
    if (discoveryGenre != kAllGenres && discoveryGenre != track.genre) continue;
    if (discoveryOnlyWished && !profile->StageWished(track.id)) continue;
    // Top wishes ask for songs the game does not have yet.
    if (discoverySortTopWishes && PlayableTrack(track.id) >= 0) continue;
    if (!discoveryQuery.empty() && !ContainsIgnoreCase(track.title, discoveryQuery)) continue;
    passing.push_back(&track);
  }
  // More wishes come first, then the player's own, then the title without regard to case. With A
  // at 5, B at 5 and wished by the player, and C at 7, the order is C, B, A. Full ties keep their
  // catalogue order.
  if (discoverySortTopWishes)
    std::stable_sort(passing.begin(), passing.end(), [this](const DiscoveryTrack* a, const DiscoveryTrack* b) {
      const std::int32_t countA = CommunityWishCount(a->id), countB = CommunityWishCount(b->id);
      if (countA != countB) return countA > countB;
      const bool ownA = profile->StageWished(a->id), ownB = profile->StageWished(b->id);
      if (ownA != ownB) return ownA;
      return ToUpperInvariant(a->title) < ToUpperInvariant(b->title);
    });
  return passing;
}

// The total is never shown below the number of own wishes: 3 own wishes with a community total of
// 0 read as 3. A total of 0 leaves that part out.
std::string TikoGame::DiscoveryStatusLine() const {
  const auto own = static_cast<std::int32_t>(profile->stageWishes.size());
  const std::int32_t community = std::max(communityTotalWishes, own);
  const std::int32_t count = discovery ? static_cast<std::int32_t>(discovery->tracks.size()) : 0;
  return std::to_string(count) + " Songs · " +
         (community >= 1 ? std::to_string(community) + " Community-Wünsche · " : "") + "Antippen für Hörprobe";
}

void TikoGame::Discovery() {
  if (songPreview != nullptr) songPreview->Stop(false);
  DiscoveryCount();
  // A search turns both wish modes off, so its hits are not narrowed by them; the chosen genre
  // still applies.
  if (!discoveryQuery.empty()) discoveryOnlyWished = discoverySortTopWishes = false;
  // The flag keeps a second sync from starting while one is under way.
  if (engine::Time::RealTime() - lastStageWishFetch > kWishFetchInterval && !stageWishesSyncing)
    StartRoutine(SyncStageWishes(false));
  engine::RectTransform* page = Shell("Musik entdecken", "discovery", true);
  // Emptied before the new rows are made, because its targets belonged to the old ones.
  discoveryCoverTargets.clear();
  discoveryStatus = Copy(DiscoveryStatusLine(), *page, 23, 0, 0.858f, 1, 0.035f, false, engine::TextAnchor::MiddleLeft);
  discoveryStatus->Owner().SetName("Discovery status");
  discoveryStatus->SetColor(muted);
  DiscoverySearchPanel(*page);
  DiscoveryFilterButtons(*page);
  const std::vector<const DiscoveryTrack*> passing = FilterDiscovery();
  // Rounds up: 23 tracks give (23 + 9) / 10 = 3 pages. No tracks would give 0, which is raised to
  // 1 so that the limits for the page number stay valid and the pager reads 1 / 1.
  const auto pages =
      std::max<std::int32_t>(1, static_cast<std::int32_t>((passing.size() + kTracksPerPage - 1) / kTracksPerPage));
  // Filters and withdrawn wishes can shorten the list under the current page. If 21 tracks become
  // 20, page index 2 no longer exists and turns into 1.
  discoveryPage = std::clamp(discoveryPage, 0, pages - 1);
  engine::RectTransform* list = Scroller(*page, 0.23f, 0.71f);
  // Page index 2 of 23 tracks starts at 20 and ends at 23, not at 30.
  const std::size_t first = static_cast<std::size_t>(discoveryPage) * kTracksPerPage;
  for (std::size_t i = first; i < std::min(passing.size(), first + kTracksPerPage); ++i)
    DiscoveryRow(*list, *passing[i]);
  if (passing.empty()) {
    engine::RectTransform* none = Row(*list, "Keine Treffer", 180);
    Copy(discoveryOnlyWished ? "Du hast dir noch keinen Song für die Bühne gewünscht.\nTippe bei einem Song auf "
                               "„★ Wünschen“."
                             : "Kein Song zu dieser Suche gefunden.",
         *none, 25, 0.05f, 0.1f, 0.9f, 0.8f, false, engine::TextAnchor::MiddleCenter);
  }
  DiscoveryPager(*page, passing.size(), pages);
  DiscoveryLinks(*page);
  // Comes after the rows, since a place in the list needs its content.
  RestoreListPlace("discovery");
}

// Both ways to search, ending the edit and pressing the button, store the trimmed text and return
// to the first page.
void TikoGame::DiscoverySearchPanel(engine::RectTransform& page) {
  discoverySearch = PlainInput(page, "Songs suchen", discoveryQuery, "Song suchen …", 0, 0, 0.79f, 0.73f, 0.052f);
  engine::InputField* field = discoverySearch.Get();
  // A cancelled edit leaves the search as it was; an ended one searches from the first page.
  field->onEndEdit.Subscribe([this, field](const std::string& text, bool cancelled) {
    if (cancelled || field != discoverySearch) return;
    ChangeDiscovery([this, text] {
      discoveryQuery = std::string(Trim(text));
      discoveryPage = 0;
    });
  });
  ActionButton(
      "Suchen", page,
      [this, field] {
        // A press on the button can end the edit first, and that already rebuilds the page. The
        // captured field is then no longer discoverySearch, and the second search is dropped.
        if (field != discoverySearch) return;
        // Copied before the change, because the rebuild replaces the page this field is on.
        const std::string text = field->GetText();
        ChangeDiscovery([this, text] {
          discoveryQuery = std::string(Trim(text));
          discoveryPage = 0;
        });
      },
      0.76f, 0.79f, 0.24f, 0.052f, false)
      ->Owner()
      .SetName("Suchen");
}

// Three buttons share one line: 0 to 0.42, 0.435 to 0.71 and 0.725 to 1. Each wish mode is passed
// along with the other one, so DiscoveryModeButton can switch that off.
void TikoGame::DiscoveryFilterButtons(engine::RectTransform& page) {
  engine::Button* genre = ActionButton(
      discoveryGenre + "  ›", page, [this] { GenrePicker(); }, 0, 0.727f, 0.42f, 0.045f, false);
  genre->Owner().SetName("Discovery genre");
  CaptionSize(*genre, 20);
  const std::string own = std::to_string(profile->stageWishes.size());
  DiscoveryModeButton("Discovery stage wish filter", (discoveryOnlyWished ? "★ Meine (" : "☆ Meine (") + own + ")",
                      discoveryOnlyWished, discoverySortTopWishes, page, 0.435f);
  DiscoveryModeButton("Discovery top wishes filter", discoverySortTopWishes ? "🔥 Top-Wünsche" : "🔥 Beliebt",
                      discoverySortTopWishes, discoveryOnlyWished, page, 0.725f);
}

// The handler keeps both references until it is pressed, so callers must pass fields of the game
// and not local variables. The caption and highlight are taken from the mode at build time.
void TikoGame::DiscoveryModeButton(const std::string& name, const std::string& caption, bool& mode, bool& other,
                                   engine::RectTransform& page, float x) {
  // The two wish modes exclude each other: switching one on switches the other off.
  engine::Button* button = ActionButton(
      caption, page,
      [this, &mode, &other] {
        ChangeDiscovery([this, &mode, &other] {
          mode = !mode;
          if (mode) other = false;
          discoveryPage = 0;
        });
      },
      x, 0.727f, 0.275f, 0.045f, mode);
  button->Owner().SetName(name);
  CaptionSize(*button, 19);
}

// The whole row plays the preview, while the smaller button on the right starts the song or
// toggles the wish.
void TikoGame::DiscoveryRow(engine::RectTransform& list, const DiscoveryTrack& track) {
  engine::RectTransform* row = Row(list, track.title, 160);
  auto* press = row->Owner().AddComponent<engine::Button>();
  press->SetTargetGraphic(row->Owner().GetComponent<engine::Image>());
  // Id and title are copied, so the handler does not depend on the track it was made from.
  press->onClick.Subscribe([this, id = track.id, title = track.title] {
    if (songPreview != nullptr) songPreview->Remote(id, title, true);
  });
  auto* cover = engine::Object::Create("Cover", &row->Owner())->AddComponent<engine::RawImage>();
  engine::RectTransform& art = cover->GetRectTransform();
  art.SetAnchors({0, 0.5f}, {0, 0.5f});
  art.SetPivot({0, 0.5f});
  art.SetAnchoredPosition({14, 0});
  art.SetSizeDelta({130, 130});
  cover->raycastTarget = false;
  ShowDiscoveryCover(*cover, track);
  Copy(track.title, *row, 29, 0.24f, 0.52f, 0.72f, 0.4f, true, engine::TextAnchor::MiddleLeft);
  Copy(track.genre, *row, 21, 0.24f, 0.12f, 0.26f, 0.28f, false, engine::TextAnchor::MiddleLeft)->SetColor(muted);
  if (const std::int32_t playable = PlayableTrack(track.id); playable >= 0) {
    CaptionSize(*ActionButton(
                    "Spielen", *row, [this, playable] { SelectSong(playable); }, 0.65f, 0.07f, 0.31f, 0.32f, true),
                22);
    // A playable track needs neither the preview caption nor a wish button, which would lie in the
    // same place as the start button.
    return;
  }
  Copy("Hörprobe", *row, 19, 0.49f, 0.1f, 0.16f, 0.28f, false, engine::TextAnchor::MiddleCenter)->SetColor(muted);
  DiscoveryWishButton(*row, track);
}

// The count appears from 1 upward: a wished track with 4 reads "✓ Gewünscht · ★ 4", one without
// any wishes just "★ Wünschen".
void TikoGame::DiscoveryWishButton(engine::RectTransform& row, const DiscoveryTrack& track) {
  const bool wished = profile->StageWished(track.id);
  const std::int32_t count = CommunityWishCount(track.id);
  std::string caption = wished ? "✓ Gewünscht" : "★ Wünschen";
  if (count >= 1) caption += (wished ? " · ★ " : " · ") + std::to_string(count);
  engine::Button* wish = ActionButton(
      caption, row, [this, id = track.id] { ToggleStageWish(id); }, 0.65f, 0.07f, 0.31f, 0.32f, wished);
  wish->Owner().SetName("Stage wish " + track.id);
  CaptionSize(*wish, 18);
}

// discoveryPage counts from 0 and is shown from 1. It has to be limited before this call, because
// the caption and the state of both arrows rely on it.
void TikoGame::DiscoveryPager(engine::RectTransform& page, std::size_t passing, std::int32_t pages) {
  Copy(std::to_string(passing) + (passing == 1 ? " Song" : " Songs") + "  ·  Seite " +
           std::to_string(discoveryPage + 1) + " / " + std::to_string(pages),
       page, 24, 0.18f, 0.186f, 0.64f, 0.035f, false, engine::TextAnchor::MiddleCenter)
      ->SetColor(muted);
  engine::Button* previous = IconButton(
      "Vorherige Seite", "back", page, [this] { ChangeDiscovery([this] { --discoveryPage; }); }, 0, 0.177f, 0.13f,
      0.045f);
  previous->SetInteractable(discoveryPage > 0);
  engine::Button* next = IconButton(
      "Nächste Seite", "next", page, [this] { ChangeDiscovery([this] { ++discoveryPage; }); }, 0.87f, 0.177f, 0.13f,
      0.045f);
  next->SetInteractable(discoveryPage < pages - 1);
}

void TikoGame::DiscoveryLinks(engine::RectTransform& page) {
  engine::Button* radio = ActionButton(
      "Radio-Jam mitspielen\nAktuelles Programm", page, [this] { RadioLobbyScreen(); }, 0, 0.095f, 0.59f, 0.07f, false);
  radio->Owner().SetName("Discovery live radio");
  CaptionSize(*radio, 24);
  // The artist's website is the game's own server.
  const GameServer server = ConfiguredServer();
  // The address is put together now and kept in the handler, as the server value ends with this
  // method.
  engine::Button* website = ActionButton(
      ToUpperInvariant(server.host) + "\nMusik & Radio", page,
      [this, address = server.Origin() + "/"] { OpenSongLink(address); }, 0.61f, 0.095f, 0.39f, 0.07f, false);
  website->Owner().SetName("Discovery website");
  CaptionSize(*website, 24);
}

// The fields must change before the rebuild reads them, and the old scroll position would not fit
// the new rows.
void TikoGame::ChangeDiscovery(const std::function<void()>& change) {
  change();
  ForgetListPlace("discovery");
  Discovery();
}

void TikoGame::ToggleStageWish(const std::string& id) {
  // Read before the profile is toggled, since the answer is reversed afterwards.
  const bool added = !profile->StageWished(id);
  // The wish is kept in memory when the save fails; the next save writes it.
  try {
    profile->ToggleStageWish(id);
  } catch (const std::exception& error) {
    LogWarning(std::string("Einstellungen nicht gespeichert: ") + error.what());
  }
  auto count = communityStageWishes.find(id);
  if (added) {
    // Shows the wish at once, ahead of the sync: a count of 4 becomes 5, and an unknown id starts
    // at 1. The lower limit of 1 covers a stored count below zero.
    communityStageWishes[id] = count != communityStageWishes.end() ? std::max(1, count->second + 1) : 1;
    ++communityTotalWishes;
    if (celebration != nullptr) {
      celebration->Gain = profile->cueVolume * profile->volume;
      celebration->Cue("confirm", 1);
    }
    if (haptics != nullptr) haptics->PlayPattern(profile->haptics, profile->hapticStyle, 1);
  } else if (count != communityStageWishes.end() && count->second > 0) {
    // Taken back only from a count above 0, and the total stops at 0 as well, so withdrawing a
    // wish the counts do not hold makes neither negative.
    --count->second;
    communityTotalWishes = std::max(0, communityTotalWishes - 1);
  }
  // Starts once profile and local counts already show the new state.
  StartRoutine(SyncStageWishes(true));
  Discovery();  // the same page, at the same place in the list
}

// Collects the names that differ, spelling and case included, and sorts them by collation. The
// entry for all genres is put in after sorting, so it stays in front whatever the others are
// called.
std::vector<std::string> TikoGame::DiscoveryGenres() const {
  std::vector<std::string> genres;
  if (discovery)
    for (const DiscoveryTrack& track : discovery->tracks)
      if (std::find(genres.begin(), genres.end(), track.genre) == genres.end()) genres.push_back(track.genre);
  std::stable_sort(genres.begin(), genres.end(),
                   [](const std::string& a, const std::string& b) { return Collation::Compare(a, b) < 0; });
  genres.insert(genres.begin(), kAllGenres);
  return genres;
}

void TikoGame::GenrePicker() {
  // Makes sure the tracks are loaded, because DiscoveryGenres would otherwise offer just the entry
  // for all genres.
  DiscoveryCount();
  engine::RectTransform* page = Shell("Genres", "genres", true);
  Copy("Wähle direkt, was du hören möchtest.", *page, 27, 0, 0.855f, 1, 0.045f, false, engine::TextAnchor::MiddleCenter)
      ->SetColor(muted);
  engine::RectTransform* list = Scroller(*page, 0.1f, 0.82f);
  const std::vector<std::string> genres = DiscoveryGenres();
  // Two genres share a row: five entries give the pairs 0 and 1, 2 and 3, and then 4 alone on the
  // left. The left button ends at 0.485 and the right one starts at 0.515.
  for (std::size_t i = 0; i < genres.size(); i += 2) {
    engine::RectTransform* row = Row(*list, "Genre row", 102);
    CalmLibrarySurface(*row, true);
    for (std::size_t side = 0; side < 2 && i + side < genres.size(); ++side) {
      // A reference into a local list; the handlers below capture the name by value and so outlive
      // it.
      const std::string& genre = genres[i + side];
      ActionButton(
          genre, *row,
          [this, genre] {
            ChangeDiscovery([this, genre] {
              discoveryGenre = genre;
              discoveryPage = 0;
            });
          },
          side == 0 ? 0 : 0.515f, 0, 0.485f, 1, genre == discoveryGenre)
          ->Owner()
          .SetName("Genre " + genre);
    }
  }
}

}  // namespace tiko
