// The gig lobby: which three songs are today's (the server's setlist of today, else a rotation
// every device computes alike), the setlist poster with each hook on a waveform strip, the level
// buttons, today's bonus and best, and a start that first installs missing song packages. The
// same page shows a custom setlist.

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/NumberFormat.h"
#include "base/Time.h"
#include "core/chart/MedleyPlan.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoPackages.h"
#include "game/library/TikoPreview.h"
#include "game/online/TikoArenaClient.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoSongMap.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::TextAnchor;

constexpr engine::Color kPosterColor{0.045f, 0.068f, 0.08f, 0.98f};
constexpr engine::Color kSongColor{0.08f, 0.115f, 0.13f, 0.8f};
constexpr engine::Color kLockedColor{0.035f, 0.05f, 0.06f, 0.65f};
// Seconds. Caps the provisional hook window that a song shows before a medley plan supplies the
// real one. A play duration of 200 s would give 70 s at 35 % and is cut to 42, while 100 s gives
// 35.
constexpr double kFirstWindowLimit = 42;

// The result points into catalog.songs, so it holds only until that vector changes; DailySongs
// copies the song at once. An unknown id gives null.
const Song* FindById(const Catalog& catalog, const std::string& id) {
  for (const Song& song : catalog.songs)
    if (song.id == id) return &song;
  return nullptr;
}

bool HasMark(const TikoProfile& profile, const std::string& mark) {
  return std::find(profile.rewards.begin(), profile.rewards.end(), mark) != profile.rewards.end();
}

std::string Grouped(std::int32_t value) { return NumberFormat::German().Format(static_cast<double>(value), "N0"); }

}  // namespace

// Returns exactly three songs or none, so callers need only test the size.
std::vector<Song> TikoGame::DailySongs() const {
  const std::string today = profile->TimeSource().UtcDayKeyNow();
  std::vector<Song> songs;
  // The day has to match because a setlist fetched yesterday can still be held after midnight UTC.
  if (arenaClient != nullptr && arenaClient->Daily && arenaClient->Daily->day == today) {
    for (const std::string& id : arenaClient->Daily->songs) {
      const Song* song = FindById(catalog, id);
      if (song == nullptr) return {};  // the catalog is older than the setlist: it asks for a refresh
      songs.push_back(*song);
    }
    // A setlist for today of any other length gives none instead of falling through to the
    // rotation, which would show a different set than the server named.
    return songs.size() == 3 ? songs : std::vector<Song>{};
  }
  songs = catalog.songs;
  if (songs.size() < 3) return {};
  // The rotation yields only an index, so every device must have the songs in the same order. Ids
  // give that order, and the sort works on a copy, leaving the catalog as it is.
  std::sort(songs.begin(), songs.end(), [](const Song& a, const Song& b) { return a.id < b.id; });
  const auto count = songs.size();
  const auto a = static_cast<std::size_t>(MedleyPlan::DailyRotation(today, static_cast<int>(count)));
  // The modulo wraps at the end of the list: with 10 songs and a = 9 the set is 9, 0, 1. The size
  // check above keeps the three indexes distinct and the divisor above zero.
  return {songs[a], songs[(a + 1) % count], songs[(a + 2) % count]};
}

// Settles songs, day and plan before drawing, since RenderGigLobby only reads them. The custom
// flag goes first because it selects the title, the heading and the later day check.
void TikoGame::DailyGigLobbyScreen() {
  customGigActive = false;
  StopGameplay();
  if (songPreview != nullptr) songPreview->Stop(true);
  lobbySongs = DailySongs();
  // Kept for as long as the page stands: StartLobbyGig compares it with the current day to notice
  // that midnight UTC has passed.
  lobbyDay = profile->TimeSource().UtcDayKeyNow();
  const bool todays = arenaClient != nullptr && arenaClient->Daily && arenaClient->Daily->day == lobbyDay;
  // Stays empty when no server setlist matches the day, and the poster heading reads an empty plan
  // as an offline set.
  lobbyCompetitionPlan = todays ? arenaClient->Daily->plan : "";
  RenderGigLobby();
}

// A custom setlist is drawn again from the lobbySongs it already has, whereas the daily one is
// worked out anew and may therefore change.
void TikoGame::ReopenGigLobby() {
  if (customGigActive)
    RenderGigLobby();
  else
    DailyGigLobbyScreen();
}

// Draws whatever lobbySongs holds, daily or custom. It ends in one of three states: no valid set,
// songs still to install, or a chosen level with its plan.
void TikoGame::RenderGigLobby() {
  StopGameplay();
  if (songPreview != nullptr) songPreview->Stop(true);
  std::string title = !customGigActive           ? "Dein heutiger Tages-Gig"
                      : customSetlistChapter < 1 ? "Deine 3er-Setlist"
                                                 : "Kapitel-0" + std::to_string(customSetlistChapter) + "-Show";
  engine::RectTransform* page = Shell(title, "gig-lobby", false);
  if (page == nullptr) return;
  if (engine::RectTransform* caption = NamedRect(*page, "Shell page title"))
    caption->Owner().GetComponent<engine::Text>()->SetFontSize(38);
  Copy(customGigActive ? "DREI SONGS. DEINE EIGENE KONZERT-SETLIST." : "EIN TAG. DREI SONGS. DEINE BÜHNE.", *page, 25,
       0, 0.847f, 1, 0.035f, true, TextAnchor::MiddleCenter)
      ->SetColor(gold);
  // These point to widgets of the previous page. They are cleared before the early return below,
  // so a download still running finds null there and skips its text.
  lobbyInfo = lobbyBest = nullptr;
  lobbyStart = nullptr;
  lobbyHooks = {};
  lobbyWaves = {};
  lobbyLevels = {};
  // Reached when DailySongs returned none. No level buttons or start button are built here, so
  // lobbyStart and lobbyInfo stay null.
  if (lobbySongs.size() != 3) {
    Copy(
        "Die gemeinsame Tages-Setlist braucht den aktuellen Katalog.\nPrüfe deine Verbindung und lade den "
        "Spielkatalog.",
        *page, 32, 0.06f, 0.48f, 0.88f, 0.2f, false, TextAnchor::MiddleCenter);
    ActionButton(
        "Setlist erneut prüfen", *page, [this] { StartRoutine(ReloadDailySetlist()); }, 0, 0.26f, 1, 0.075f, true);
    ActionButton(
        "Zurück", *page, [this] { MainMenu(); }, 0, 0.025f, 1, 0.065f, false);
    return;
  }
  engine::RectTransform* poster = FixedPanel("Daily gig setlist poster", *page, kPosterColor, 0, 0.32f, 1, 0.51f);
  FinishPanel(*poster, true);
  std::string heading = "DEIN KONZERT-TRIO · NAHTLOSER MEDLEY-MIX";
  if (!customGigActive) {
    // The day key's own calendar day: a zone shift would show the day before west of UTC.
    std::optional<DateTime> day = TryParseDayKey(lobbyDay);
    // A day key that does not parse is shown as it stands.
    heading = (day ? FormatGerman(*day, "dd. MMMM yyyy") : lobbyDay) +
              (lobbyCompetitionPlan.empty() ? " · OFFLINE-SET" : " · WELTWEIT DIESELBE SETLIST");
  }
  Copy(heading, *poster, 22, 0.05f, 0.91f, 0.9f, 0.065f, true, TextAnchor::MiddleLeft)->SetColor(gold);
  for (int i = 0; i < 3; ++i) GigLobbySong(*poster, lobbySongs[static_cast<std::size_t>(i)], i);
  GigLobbyLevels(*page);
  lobbyInfo = Copy("", *page, 22, 0, 0.187f, 1, 0.033f, false, TextAnchor::MiddleCenter);
  lobbyInfo->SetColor(gold);
  lobbyBest = Copy("", *page, 22, 0, 0.147f, 1, 0.034f, false, TextAnchor::MiddleCenter);
  lobbyBest->SetColor(muted);
  // Evaluated once, when the page is built, and captured by the button below. StartLobbyGig
  // therefore tests the packages again before it starts.
  const bool ready = std::all_of(lobbySongs.begin(), lobbySongs.end(), [this](const Song& s) { return SongReady(s); });
  lobbyStart = ActionButton(
      ready ? "Auftritt vorbereiten" : "Setlist mit 1 Tipp laden", *page,
      [this, ready] {
        if (ready) return StartLobbyGig();
        StartRoutine(DownloadDailySetlist());
      },
      0, 0.073f, 1, 0.065f, true);
  lobbyStart->Owner().SetName("Start daily gig");
  CaptionSize(*lobbyStart, 31);
  CaptionSize(*ActionButton(
                  "Zurück", *page, [this] { MainMenu(); }, 0, 0.015f, 0.45f, 0.045f, false),
              25);
  CaptionSize(
      *ActionButton(
          "Tages-Podium  ›", *page, [this] { PlayerLeaderboard(false, true); }, 0.48f, 0.015f, 0.52f, 0.045f, false),
      25);
  if (ready) {
    // The lobby has levels 0 to 2, so a higher difficulty is capped, then lowered to the next open
    // one. With 3 selected and levels 0 and 1 open, it goes 3, 2, 1. The loop stops at 0 without
    // testing it.
    lobbyDifficulty = std::min(difficulty, 2);
    while (lobbyDifficulty > 0 && !LobbyLevelOpen(lobbyDifficulty)) --lobbyDifficulty;
    // Reads the charts and builds the plan, which fills the hook lines, the bonus and the best
    // score. That is why this needs every package installed.
    ChooseLobbyLevel(lobbyDifficulty);
    return;
  }
  // No plan is built on this path, so the levels are locked and the hook lines show each song's
  // package state instead of times.
  for (engine::Button* level : lobbyLevels) level->SetInteractable(false);
  lobbyInfo->SetText("Gemeinsame Setlist · die fehlenden Songs zuerst laden");
  lobbyBest->SetText("Dieser Tages-Gig ist auch mit noch gesperrten Songs spielbar.");
  for (std::size_t i = 0; i < 3; ++i)
    lobbyHooks[i]->SetText(SongReady(lobbySongs[i]) ? "Bereit · vollständige Gesangsphrasen"
                                                    : "Song-Paket wird benötigt");
}

void TikoGame::GigLobbySong(engine::RectTransform& poster, const Song& song, int i) {
  const auto slot = static_cast<std::size_t>(i);
  engine::RectTransform* panel = FixedPanel("Setlist song " + song.id, poster, kSongColor, 0.035f,
                                            0.62f - 0.29f * static_cast<float>(i), 0.93f, 0.27f);
  CoverArt(*panel, song, 0.02f, 0.08f, 0.22f, 0.84f);
  Copy("0" + std::to_string(i + 1), *panel, 23, 0.27f, 0.72f, 0.1f, 0.22f, true, TextAnchor::MiddleLeft)
      ->SetColor(gold);
  Copy(song.title, *panel, 31, 0.38f, 0.66f, 0.58f, 0.28f, true, TextAnchor::MiddleLeft)->SetBestFit(true, 23, 31);
  Copy(song.genre, *panel, 21, 0.27f, 0.48f, 0.69f, 0.17f, false, TextAnchor::MiddleLeft)->SetColor(muted);
  // A provisional window that ShowLobbyLevel later replaces with the plan's. Without an arcade
  // start, a song of 200 s begins at 48 s; if all of it is played, the window is 42 s long and
  // ends at 90 s.
  const double start = song.arcadeStart > 0 ? song.arcadeStart : 0.24 * song.duration;
  // The outer minimum keeps a late start from pushing the window past the end of the song.
  const double end = std::min(song.duration, start + std::min(kFirstWindowLimit, 0.35 * PlayDuration(song)));
  lobbyWaves[slot] =
      SongWaveStrip(*panel, "Setlist waveform " + song.id, &song, 0.27f, 0.235f, 0.69f, 0.21f, start, end);
  lobbyHooks[slot] = Copy("", *panel, 21, 0.27f, 0.035f, 0.69f, 0.18f, false, TextAnchor::MiddleLeft);
  lobbyHooks[slot]->SetColor(gold);
}

void TikoGame::GigLobbyLevels(engine::RectTransform& page) {
  Copy("DEINE SCHWIERIGKEIT", page, 23, 0, 0.28f, 1, 0.031f, true, TextAnchor::MiddleLeft)->SetColor(muted);
  // Buttons 0.32 wide start at 0, 0.34 and 0.68, so the last one ends at the page's right edge.
  for (int i = 0; i < 3; ++i) {
    engine::Button* level = ActionButton(
        difficultyNames[static_cast<std::size_t>(i)], page, [this, i] { ChooseLobbyLevel(i); },
        0.34f * static_cast<float>(i), 0.227f, 0.32f, 0.047f, false);
    level->Owner().SetName("Gig difficulty " + std::to_string(i));
    CaptionSize(*level, 26);
    lobbyLevels[static_cast<std::size_t>(i)] = level;
  }
}

bool TikoGame::LobbyLevelOpen(std::int32_t level) const {
  // Needed because all_of is true for an empty list, which would report a level as open without
  // any songs.
  if (lobbySongs.size() != 3) return false;
  // One song that is locked at this level closes it for the whole set.
  return std::all_of(lobbySongs.begin(), lobbySongs.end(),
                     [this, level](const Song& s) { return profile->CanPlay(s.id, level); });
}

// Switches to a level only if it is open and all three charts can be read. Each refusal leaves the
// previous choice in the members and explains itself in lobbyInfo.
void TikoGame::ChooseLobbyLevel(std::int32_t level) {
  if (level < 0 || level > 2 || lobbySongs.size() != 3) return;
  if (!LobbyLevelOpen(level)) {
    if (lobbyInfo != nullptr)
      lobbyInfo->SetText(level == 1 ? "Normal: zuerst 75 % auf Leicht in allen drei Songs."
                                    : "Schwer: zuerst 85 % auf Normal in allen drei Songs.");
    return;
  }
  // Built aside and taken over whole: a failed read leaves level, charts and plan as they were.
  std::vector<ChartData> charts;
  std::shared_ptr<const MedleyPlan> plan;
  try {
    for (const Song& song : lobbySongs) charts.push_back(ReadChart(song, level, true));
    plan = std::make_shared<const MedleyPlan>(charts, lobbyDay, difficultyKeys[static_cast<std::size_t>(level)]);
  } catch (const std::exception& error) {
    // The old plan is still held here, so the start is blocked until a level loads; ShowLobbyLevel
    // enables it again.
    if (lobbyStart != nullptr) lobbyStart->SetInteractable(false);
    if (lobbyInfo != nullptr) lobbyInfo->SetText("Setlist noch nicht bereit · bitte Songs erneut laden.");
    LogWarning(std::string("Tages-Gig-Vorschau: ") + error.what());
    return;
  }
  // All three are set before ShowLobbyLevel, which reads the level for colours and best score and
  // the plan for the hooks.
  lobbyDifficulty = level;
  lobbyCharts = std::move(charts);
  lobbyPlan = std::move(plan);
  ShowLobbyLevel();
}

// Brings the whole page in line with the current level and plan. It returns early if the page has
// no start button or no plan has been built yet.
void TikoGame::ShowLobbyLevel() {
  if (lobbyStart == nullptr || !lobbyPlan) return;
  const MedleyPlan& plan = *lobbyPlan;
  lobbyStart->SetInteractable(true);
  for (std::size_t j = 0; j < 3; ++j) {
    // The charts went into the plan in the order of lobbySongs, so index j is taken as the same
    // song in the plan, the songs and the widgets.
    const double from = plan.SourceStarts()[j], length = plan.Durations()[j];
    lobbyHooks[j]->SetText("HOOK " + Duration(from) + " – " + Duration(from + length) + " · " +
                           std::to_string(static_cast<long long>(std::nearbyint(length))) + " s");
    const Song& song = lobbySongs[j];
    // A missing duration becomes 1 so the strip does not get a length of zero to scale by.
    lobbyWaves[j]->SetWaveform(&song.waveform, song.duration > 0 ? song.duration : 1, from, from + length);
  }
  for (int i = 0; i < 3; ++i) {
    engine::Button* button = lobbyLevels[static_cast<std::size_t>(i)];
    const bool open = LobbyLevelOpen(i), chosen = i == lobbyDifficulty;
    // The chosen level wins over the open state, so its button is gold in any case.
    button->Owner().GetComponent<engine::Image>()->SetColor(chosen ? gold : open ? panelColor : kLockedColor);
    auto* caption = button->Owner().GetComponentInChildren<engine::Text>(true);
    caption->SetColor(chosen ? ink : open ? cream : muted);
    caption->SetText(difficultyNames[static_cast<std::size_t>(i)] + (open ? "" : " · gesperrt"));
    // The smaller size makes room for the longer caption of a locked level.
    caption->SetFontSize(open ? 26 : 21);
  }
  if (auto* caption = lobbyStart->Owner().GetComponentInChildren<engine::Text>(true))
    caption->SetText("Auftritt jetzt starten (" + Duration(plan.Chart().duration) + " Min.)");
  lobbyInfo->SetText(LobbyBonusLine());
  lobbyBest->SetText(LobbyBestLine());
}

std::string TikoGame::LobbyBonusLine() const {
  // The marks are filed under the profile's reward day, which need not be the day on the poster.
  const std::string day = profile->GigRewardDay(lobbyDay);
  // XP and V carry separate marks, so one can be collected while the other is still open. With
  // only the XP taken, the line offers just +20 V, and the ampersand appears only when both are
  // left.
  const bool xp = HasMark(*profile, "daily-gig:" + day), v = HasMark(*profile, "v:gig:" + day);
  if (xp && v) return "Tages-Bonus heute abgeholt · weitere Auftritte bringen XP";
  return std::string("Tages-Bonus: ") + (xp ? "" : "+100 XP") + (xp || v ? "" : " & ") + (v ? "" : "+20 V") +
         " · ab Bronze (50 %)";
}

// Searches the profile's records for the highest score of this day at the chosen level.
std::string TikoGame::LobbyBestLine() const {
  const std::string prefix = "tages-gig:" + difficultyKeys[static_cast<std::size_t>(lobbyDifficulty)] + ":";
  const std::string day = ":gig-2-" + lobbyDay;
  const TikoRecord* best = nullptr;
  for (const TikoRecord& record : profile->records) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The day may stand anywhere after it.
    if (record.key.rfind(prefix, 0) != 0 || record.key.find(day) == std::string::npos) continue;
    // Only a strictly higher score replaces the best, so the earlier record wins a tie.
    if (best == nullptr || record.score > best->score) best = &record;
  }
  const std::string& name = difficultyNames[static_cast<std::size_t>(lobbyDifficulty)];
  if (best == nullptr) return "Heute noch kein Bestwert · " + name;
  // The accuracy comes from the record with the highest score, which need not hold the highest
  // accuracy.
  return "Heute: " + Grouped(best->score) + " Pkt. · " + NumberFormat::German().Format(best->best_accuracy, "0.0") +
         " % · " + name;
}

// Checks again everything that may have changed while the page stood open: the day, the packages
// and the level locks.
void TikoGame::StartLobbyGig() {
  if (preparing || !lobbyPlan) return;
  // The page may have been left open past midnight UTC. The new set is then shown instead of
  // starting yesterday's; a custom setlist is not tied to a day and skips this.
  if (!customGigActive && lobbyDay != profile->TimeSource().UtcDayKeyNow()) {
    DailyGigLobbyScreen();
    // Null if the new day has no valid set, because that page has no info line.
    if (lobbyInfo != nullptr) lobbyInfo->SetText("Ein neuer Tag · hier ist deine aktualisierte Setlist.");
    return;
  }
  const bool ready = lobbySongs.size() == 3 &&
                     std::all_of(lobbySongs.begin(), lobbySongs.end(), [this](const Song& s) { return SongReady(s); });
  if (ready && LobbyLevelOpen(lobbyDifficulty)) return BeginDailyGig(true);
  // Draws the page again from the current state, which offers the download if a package is gone.
  ReopenGigLobby();
}

// Both refreshes finish before DailySongs runs again, so it compares the new setlist with the new
// catalog.
engine::Routine TikoGame::ReloadDailySetlist() {
  if (arenaClient != nullptr) co_await arenaClient->RefreshDaily();
  // A setlist naming a song the catalog lacks stays unplayable until the catalog knows it.
  co_await RefreshCatalog(true, std::nullopt);
  // The player may have left during the waits, and drawing now would pull them back to the lobby.
  if (shellPage == "gig-lobby") DailyGigLobbyScreen();
}

// Installs the missing packages one after another. Songs already installed are skipped, so a new
// attempt after a failure goes on where the last one stopped.
engine::Routine TikoGame::DownloadDailySetlist() {
  if (packages->Busy) co_return;
  // A copy, because lobbySongs can be replaced while this routine waits, and the loop and
  // InstallSong still use these songs.
  const std::vector<Song> songs = lobbySongs;
  if (lobbyStart != nullptr) lobbyStart->SetInteractable(false);
  for (std::size_t i = 0; i < songs.size() && shellPage == "gig-lobby"; ++i) {
    const Song& song = songs[i];
    if (lobbyInfo != nullptr) lobbyInfo->SetText("Setlist laden · " + std::to_string(i + 1) + " / 3 · " + song.title);
    if (SongReady(song)) continue;
    // Runs as its own routine instead of being awaited, so this one can wake each frame and show
    // the progress.
    engine::RoutineHandle install = StartRoutine(InstallSong(song));
    // The song's line shows for a frame before the progress takes it over.
    while (install.IsRunning()) {
      co_await engine::NextFrame{};
      if (packages->Busy && lobbyInfo != nullptr && shellPage == "gig-lobby")
        lobbyInfo->SetText(song.title + " · " +
                           std::to_string(static_cast<long long>(std::nearbyint(packages->Progress * 100))) + " %");
    }
    // Success is judged by whether the song is ready now, not by the routine having ended.
    if (SongReady(song)) continue;
    if (shellPage != "gig-lobby") co_return;
    if (lobbyInfo != nullptr) lobbyInfo->SetText(packages->Message);
    // Allows another attempt on the same page, next to the package error shown above it.
    if (lobbyStart != nullptr) lobbyStart->SetInteractable(true);
    co_return;
  }
  // Every song is ready here, so the rebuilt page can offer the levels and the start.
  if (shellPage == "gig-lobby") ReopenGigLobby();
}

TikoSongMap* TikoGame::SongWaveStrip(engine::RectTransform& parent, const std::string& name, const Song* song, float x,
                                     float y, float w, float h, double winStart, double winEnd) {
  // Position and size are fractions of the parent; the anchor call needs the far corner, hence x +
  // w and y + h.
  engine::Object* object = engine::Object::Create(name, &parent.Owner());
  Anchor(*engine::RectTransform::Of(*object), x, y, x + w, y + h);
  auto* map = object->AddComponent<TikoSongMap>();
  map->ShowPlayhead = false;
  // Lets touches pass through the strip to whatever lies beneath it.
  map->raycastTarget = false;
  const bool timed = song != nullptr && song->duration > 0;
  // The waveform goes on by address, so callers should pass a song that is stored somewhere, as
  // GigLobbySong does with lobbySongs. Without a song it is null and the length is 1.
  map->SetWaveform(song != nullptr ? &song->waveform : nullptr, timed ? song->duration : 1, winStart, winEnd);
  return map;
}

}  // namespace tiko
