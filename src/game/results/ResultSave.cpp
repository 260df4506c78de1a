// Crediting a finished run: one profile transaction under its record key, then the unlock flags,
// the leaderboard entry and the result page. A failed credit holds the player on "result-save"
// until a retry succeeds or a twice-confirmed discard drops the run.

#include <algorithm>
#include <exception>

#include "base/Errors.h"
#include "base/Log.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/results/ResultTexts.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// A finished run stays pending until it is either credited or discarded, and resultSavePending
// carries that state through these methods. StartResultSave first stores what the player had
// before the run, then SaveCompletedResult credits the run and compares the profile with that
// snapshot to find what is new. On failure ResultSaveScreen takes over, and its retry button
// enters SaveCompletedResult again with the same run and snapshot. The snapshot therefore has to
// be taken before the first credit, or nothing would look newly opened.
constexpr const char* SaveFailure = "Dein Ergebnis konnte noch nicht gespeichert werden.";
constexpr const char* BonusSong = "nakvedo";

// The pointer leads into catalog.songs, so it must not be kept across a change of that list. An
// unknown id gives null.
const Song* FindSong(const Catalog& catalog, const std::string& id) {
  auto found = std::find_if(catalog.songs.begin(), catalog.songs.end(), [&](const Song& s) { return s.id == id; });
  return found == catalog.songs.end() ? nullptr : &*found;
}

// The chapter counts only for a custom gig; a daily gig ignores it. Custom with chapter 4 gives
// "Kapitel-04-Show · 3 Songs", with 0 "Deine Setlist · 3 Songs".
std::string GigTitle(bool custom, std::int32_t chapter) {
  if (!custom) return "Tages-Gig · 3 Songs";
  if (chapter <= 0) return "Deine Setlist · 3 Songs";
  return "Kapitel-0" + std::to_string(chapter) + "-Show · 3 Songs";
}

}  // namespace

std::optional<Song> TikoGame::ResultSong() const {
  // A gig has no catalog song of its own, so one is put together from its first song and a gig
  // title. Fields not copied here, chapter among them, keep their defaults.
  if (gigResult) {
    if (gigSongs.empty()) return std::nullopt;
    const Song& first = gigSongs.front();
    Song song;
    song.id = first.id;
    song.webId = first.webId;
    song.cover = first.cover;
    song.accent = first.accent;
    song.title = GigTitle(customGigActive, customGigChapter);
    return song;
  }
  // A catalog refresh during the run may have moved or dropped the selected index: the run names
  // its song by id.
  if (lastRun) {
    if (const Song* song = FindSong(catalog, lastRun->song)) return *song;
  }
  // Reached without a run or when its id is no longer in the catalog. The selected index may be
  // stale then too, hence the check of both ends.
  if (songIndex < 0 || songIndex >= static_cast<std::int32_t>(catalog.songs.size())) return std::nullopt;
  return catalog.songs[static_cast<std::size_t>(songIndex)];
}

void TikoGame::StartResultSave(bool gig, std::int32_t oldRank, bool hadFull, bool hadNormal, bool hadHard,
                               bool hadChapter) {
  // The extreme flag has no argument: it stays as the finish set it just before this call.
  resultSaveGig = gig;
  // Must be set before the call below, which returns at once when nothing is pending.
  resultSavePending = true;
  saveOldRank = oldRank;
  saveHadFull = hadFull;
  saveHadNormal = hadNormal;
  saveHadHard = hadHard;
  saveHadChapter = hadChapter;
  SaveCompletedResult();
}

void TikoGame::SaveCompletedResult() {
  // A second call after a successful credit stops here, as does one made while a save is still
  // running. Everything below may rely on lastRun and profile.
  if (!resultSavePending || savingResult || !lastRun || profile == nullptr) return;
  savingResult = true;
  bool gig = resultSaveGig;
  std::int32_t chapter = 0;
  bool stageBefore = false, bossBefore = false;
  if (!gig) {
    // The claims are read before the award, because only the difference afterwards shows what this
    // run claimed. For a gig or an unknown song chapter stays 0, which switches both chapter
    // results off below.
    if (std::optional<Song> song = ResultSong()) {
      chapter = std::max(song->chapter, 1);
      stageBefore = profile->ChapterStageClaimed(chapter);
      bossBefore = profile->ChapterBossClaimed(chapter);
    }
  }
  try {
    if (gig)
      profile->AwardGig(*lastRun, true, &gigSongs);
    else
      profile->Award(*lastRun, true);
    // Award answers 0 for a run it skips as well as for one worth no XP: the ledger tells whether
    // this run is credited now.
    if (!profile->Marked(lastRun->id)) throw std::logic_error("Der Auftritt wurde nicht gutgeschrieben.");
    // Any exception above skips this line, so the run stays pending and can be credited by a
    // retry.
    resultSavePending = false;
    errorMessage.clear();
  } catch (const std::exception& error) {
    errorMessage = SaveFailure;
    LogWarning(std::string(SaveFailure) + " " + std::string(ErrorKind(error)));
  }
  // Cleared after success and failure alike; left set, it would make the guard at the top turn
  // every retry away.
  savingResult = false;
  if (resultSavePending) return ResultSaveScreen(false);
  const TikoRun& run = *lastRun;
  // Only a higher medal counts: with an old rank of 2, a run with medal 3 improves it and another
  // 2 does not.
  rankImproved = run.medal > saveOldRank;
  chapterJustOpened = !gig && !saveHadChapter && profile->SongOpen(BonusSong);
  // Holds the chapter number rather than a flag, with 0 for none: chapter 3, unclaimed before and
  // claimed now, gives 3.
  newlyClaimedChapterStage = !gig && chapter > 0 && !stageBefore && profile->ChapterStageClaimed(chapter) ? chapter : 0;
  newlyClaimedChapterBoss = !gig && chapter > 0 && !bossBefore && profile->ChapterBossClaimed(chapter) ? chapter : 0;
  openedFullSong = !gig && !saveHadFull && profile->CanPlayFull(run.song);
  openedNormal = !gig && !saveHadNormal && profile->CanPlay(run.song, 1);
  openedHard = !gig && !saveHadHard && profile->CanPlay(run.song, 2);
  // A gig or a song gone from the catalog leaves this null, and openedExtreme is then false.
  const Song* song = gig ? nullptr : FindSong(catalog, run.song);
  openedExtreme = song != nullptr && !saveHadExtreme && song->HasExtreme() && profile->CanPlay(run.song, 3);
  QueueCompetition();
  ResultScreen();
}

void TikoGame::ResultSaveScreen(bool discard) {
  engine::RectTransform* body = Shell(discard ? "Ergebnis verwerfen?" : "Ergebnis sichern", "result-save", false);
  if (body == nullptr) return;
  if (engine::RectTransform* title = NamedRect(*body, "Shell page title")) {
    auto* text = title->Owner().GetComponent<engine::Text>();
    text->SetFontSize(40);
    text->SetBestFit(true, 30, 40);
  }
  if (currencyHeader != nullptr && currencyHeader->Owner().Parent() != nullptr) {
    // The button around the currency header is switched off while the run's fate is still open.
    if (auto* button = currencyHeader->Owner().Parent()->GetComponent<engine::Button>()) button->SetInteractable(false);
  }
  std::optional<Song> song = ResultSong();
  if (song) CoverArt(*body, *song, 0.3f, 0.625f, 0.4f, 0.23f);
  // Without a run the page still draws, with the values of a default TikoRun.
  TikoRun run = lastRun.value_or(TikoRun{});
  Copy(results::Grouped(run.score) + " Punkte", *body, 45, 0, 0.525f, 1, 0.075f, true, engine::TextAnchor::MiddleCenter)
      ->SetColor(gold);
  Copy(results::OneDecimal(run.accuracy) + " % · Kombo " + std::to_string(run.combo), *body, 28, 0, 0.465f, 1, 0.045f,
       false, engine::TextAnchor::MiddleCenter)
      ->SetColor(muted);
  engine::RectTransform* panel = FixedPanel("Unsaved result explanation", *body, panelColor, 0, 0.255f, 1, 0.17f);
  FinishPanel(*panel, false);
  Copy(discard ? "Noch keine Gutschrift" : "Noch nicht gespeichert", *panel, 32, 0.055f, 0.66f, 0.89f, 0.25f, true,
       engine::TextAnchor::MiddleLeft)
      ->SetColor(gold);
  Copy(discard ? "Wenn du jetzt gehst, werden dieser Auftritt, XP und V nicht übernommen. Deine bisherigen Rekorde "
                 "bleiben erhalten."
               : "Punkte, XP und V sind noch nicht gutgeschrieben. Bleib hier und versuche es erneut. Deine bisherigen "
                 "Rekorde bleiben erhalten.",
       *panel, 26, 0.055f, 0.08f, 0.89f, 0.51f, false, engine::TextAnchor::UpperLeft);
  // Offered on both versions of the page, so a player already asked about discarding can still
  // save.
  ActionButton(
      "Erneut speichern", *body, [this] { SaveCompletedResult(); }, 0, 0.145f, 1, 0.075f, true)
      ->Owner()
      .SetName("Retry result save");
  engine::Button* leave = ActionButton(
      discard ? "Ohne Gutschrift weiter" : "Ergebnis nicht speichern …", *body,
      [this, discard] {
        // The first tap only rebuilds the page with discard set; the button of that second page is
        // the one that drops the run.
        if (!discard) return ResultSaveScreen(true);
        resultSavePending = false;
        errorMessage.clear();
        lastRun.reset();
        MainMenu();
      },
      0, 0.055f, 1, 0.06f, false);
  leave->Owner().SetName("Discard unsaved result");
  if (auto* caption = leave->Owner().GetComponentInChildren<engine::Text>()) caption->SetFontSize(27);
}

void TikoGame::ResultDetail() { CoachDetail(); }

}  // namespace tiko
