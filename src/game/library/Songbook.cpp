// The songbook: one song's lyrics line by line with their start times, the full song's rhythm map
// at the current level, listening from any line on the game's own audio clock (studio monitor mix
// and practice tempo) and a practice run of one passage. Every start carries a token, so a late
// load of an earlier tap never sounds; leaving the page ends everything and gives the sound back.

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/Errors.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "core/lyrics/LyricTimeline.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoAudioFocus.h"
#include "game/library/TikoPackages.h"
#include "game/library/TikoPreview.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStageLyrics.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoSongMap.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Shows a song's lyrics and rhythm map and plays the music from a chosen place. SongbookScreen
// fills the book state (bookSong, bookLyrics, the rows and the map); a tap goes through SeekBook
// and PlayBook to StartBookAudio, and TickSongbook then moves the map and lights the row. bookRows
// and bookPhrases run in parallel: the same position gives a row's face and its phrase number.
// StopBookListening and PauseSongbook end the sound but keep the page's state, while StopSongbook
// also restores mix and tempo and drops the page's pointers.
constexpr std::array<const char*, 3> kMixNames{"Voller Mix", "Drums-Fokus", "Musikbett"};
constexpr engine::Color kLitRow{0.25f, 0.2f, 0.12f, 0.97f};
constexpr double kTickSeconds = 0.08;
constexpr double kStartLead = 0.15;
// The latest start lies this many seconds before the end, so a tap at the very end still has some
// sound left to play.
constexpr double kEndMargin = 0.1;
constexpr double kShortestPassage = 4;
constexpr const char* kIdleHint = "Textzeile antippen: exakt hineinhören";
constexpr const char* kNotReady = "Musik nicht bereit · bitte erneut versuchen.";

}  // namespace

// The failures found here leave as InvalidData, and SongbookScreen prints their message on the
// page as it stands, so the texts are written for the player.
LyricData TikoGame::SongbookLyrics(const Song& song) {
  std::string json = engine::Resources::LoadText("Tiko/Lyrics/" + song.id).value_or("");
  std::string packaged = TikoStageLyrics::PackageLyrics(song);
  if (json.empty() && packaged.empty()) throw InvalidData("Songtext noch nicht geladen.");
  LyricData data;
  try {
    if (!json.empty()) data = JsonRead<LyricData>(json);
    // Built-in lyrics of another recording give way to the package's own file.
    if (!packaged.empty() && (json.empty() || data.recordingId != song.recordingId))
      data = JsonRead<LyricData>(packaged);
    data = LyricTimeline(std::move(data)).Data();
  } catch (const std::exception& error) {
    throw InvalidData(std::string("Songtext ungültig: ") + error.what());
  }
  // Checked for whichever source was used: a text with another recording's times would light and
  // play the wrong places.
  if (data.id != song.id || data.recordingId != song.recordingId)
    throw InvalidData("Songtext gehört zu einer anderen Aufnahme.");
  return data;
}

// Returns positions in phrasen, not row numbers, since playing and practising look the phrase up
// there. Of four phrases with an ad-lib at 1 the result is 0, 2, 3; hidden and blank ones are left
// out the same way.
std::vector<int> TikoGame::SongbookRows(const LyricData& lyrics) {
  std::vector<int> rows;
  if (!lyrics.phrasen) return rows;
  for (std::size_t i = 0; i < lyrics.phrasen->size(); ++i) {
    const LyricPhrase& phrase = (*lyrics.phrasen)[i];
    if (phrase.anzeige && !phrase.ist_adlib && !Trim(phrase.text).empty()) rows.push_back(static_cast<int>(i));
  }
  return rows;
}

float TikoGame::SongbookRowHeight(const std::string& text) {
  // Rounds up to lines of 44 UTF-16 units: 45 units make 2 lines and a height of 174, while a
  // single line gives 137 and is lifted to 145. It is an estimate; SongbookLine cuts off text that
  // needs more room.
  const auto lines = static_cast<float>((Utf16Length(text) + 43) / 44);
  return std::max(145.0f, lines * 37 + 100);
}

std::string TikoGame::SongbookHeading(const Song& song, std::int32_t level) const {
  // Songs without an extreme chart fall back from 3 to 2, as SongbookScreen does when it reads the
  // chart; both must agree, or the heading names another level than the map shows.
  const std::int32_t shown = level == 3 && !song.HasExtreme() ? 2 : level;
  return "PARTITUR · " + ToUpperInvariant(difficultyNames[static_cast<std::size_t>(std::clamp(shown, 0, 3))]) +
         " · VOLLER SONG";
}

void TikoGame::SongbookScreen() {
  const Song* selected = SelectedSong();
  if (selected == nullptr) return;
  const Song song = *selected;
  if (songPreview != nullptr) songPreview->Stop(true);
  engine::RectTransform* page = Shell("Dein Songheft", "songbook", false);
  // The page's taps and ticks work on this copy, whatever is selected later.
  bookSong = song;
  CoverArt(*page, song, 0, 0.72f, 0.2f, 0.13f);
  Copy(song.title, *page, 36, 0.24f, 0.78f, 0.76f, 0.07f, true, engine::TextAnchor::MiddleLeft);
  Copy(ListedGenre(song) + " · " + Duration(song.duration), *page, 23, 0.24f, 0.735f, 0.76f, 0.035f, false,
       engine::TextAnchor::MiddleLeft)
      ->SetColor(muted);
  if (!SongReady(song)) return SongbookDownloadOffer(*page, song);
  const std::int32_t level = difficulty == 3 && !song.HasExtreme() ? 2 : difficulty;
  ChartData chart;
  // Both are read before the map and the rows are built, so a failure leaves a plain page with the
  // message and the way back.
  try {
    bookLyrics = SongbookLyrics(song);
    chart = ReadChart(song, level, true);
  } catch (const std::exception& error) {
    LibraryCopy(error.what(), *page, 30, 0, 0.4f, 1, 0.2f, false)->Owner().SetName("Songbook error");
    SongbookBackButton(*page, "Zurück", 0.025f, 0.06f);
    return;
  }
  Copy(SongbookHeading(song, difficulty), *page, 22, 0, 0.683f, 1, 0.035f, true, engine::TextAnchor::MiddleLeft)
      ->SetColor(gold);
  engine::Object* mapObject = engine::Object::Create("Song rhythm map", &page->Owner());
  Anchor(*engine::RectTransform::Of(*mapObject), 0, 0.593f, 1, 0.677f);
  bookMap = mapObject->AddComponent<TikoSongMap>();
  bookMap->SetChart(chart, 0, song.duration, 72);
  bookMap->Duration = song.duration;
  bookMap->Seek = [this](double seconds) { SeekBook(seconds); };
  Copy("Höhe: Notendichte · obere Striche: Doppelanschläge · helle Striche: Halten", *page, 19, 0, 0.556f, 1, 0.035f,
       false, engine::TextAnchor::MiddleLeft)
      ->SetColor(muted);
  bookStatus = Copy("Textzeile antippen: exakt hineinhören · ▶ Üben: diese Passage spielen", *page, 22, 0, 0.51f, 1,
                    0.043f, false, engine::TextAnchor::MiddleLeft);
  bookStatus->Owner().SetName("Songbook status");
  bookStatus->SetColor(gold);
  engine::RectTransform* list = Scroller(*page, 0.125f, 0.505f);
  BuildSongbookStudioRow(*list);
  for (int i : SongbookRows(bookLyrics)) SongbookLine(*list, i);
  SongbookControls(*page, song);
}

// Takes the place of the book while the song's files are not ready. DownloadBook writes its
// progress into this bookStatus and builds the real page once the song can be used.
void TikoGame::SongbookDownloadOffer(engine::RectTransform& page, const Song& song) {
  bookStatus = LibraryCopy("Lade den Song für sein vollständiges Heft, die Partitur und das genaue Hineinhören.", page,
                           30, 0.03f, 0.43f, 0.94f, 0.2f, false);
  bookStatus->Owner().SetName("Songbook status");
  ActionButton(
      "Song & Heft laden", page, [this, song] { StartRoutine(DownloadBook(song)); }, 0, 0.3f, 1, 0.07f, true)
      ->Owner()
      .SetName("Song & Heft laden");
  SongbookBackButton(page, "Zurück", 0.025f, 0.06f);
}

void TikoGame::SongbookBackButton(engine::RectTransform& page, const std::string& caption, float y, float h) {
  ActionButton(
      caption, page, [this] { SongDetails(songDetailsFromResult); }, 0, y, 1, h, false)
      ->Owner()
      .SetName("Songbook back");
}

void TikoGame::SongbookLine(engine::RectTransform& list, int index) {
  const LyricPhrase& phrase = (*bookLyrics.phrasen)[static_cast<std::size_t>(index)];
  engine::RectTransform* row = Row(list, "Songtext " + std::to_string(index), SongbookRowHeight(phrase.text));
  auto* face = row->Owner().GetComponent<engine::Image>();
  bookRows.emplace_back(face);
  bookPhrases.push_back(index);
  auto* press = row->Owner().AddComponent<engine::Button>();
  press->SetTargetGraphic(face);
  press->onClick.Subscribe([this, start = phrase.start] { SeekBook(start); });
  Copy(Duration(phrase.start), *row, 22, 0.035f, 0.68f, 0.16f, 0.24f, true, engine::TextAnchor::MiddleLeft)
      ->SetColor(gold);
  engine::Text* text = Copy(phrase.text, *row, 29, 0.035f, 0.08f, 0.75f, 0.61f, false, engine::TextAnchor::UpperLeft);
  text->SetBestFit(false, 29, 29);
  text->SetHorizontalOverflow(engine::HorizontalWrapMode::Wrap);
  text->SetVerticalOverflow(engine::VerticalWrapMode::Truncate);
  engine::Button* practise = ActionButton(
      "▶ Üben", *row, [this, index] { PracticeBook(index); }, 0.8f, 0.16f, 0.18f, 0.65f, false);
  practise->Owner().SetName("Practice lyric " + std::to_string(index));
  CaptionSize(*practise, 21);
}

void TikoGame::SongbookControls(engine::RectTransform& page, const Song& song) {
  engine::Button* stop = ActionButton(
      "Hörprobe stoppen", page, [this] { StopBookListening(); }, 0, 0.067f, 0.48f, 0.046f, false);
  stop->Owner().SetName("Hörprobe stoppen");
  CaptionSize(*stop, 22);
  engine::Button* story = ActionButton(
      "Song & Geschichte ↗", page,
      [this, website = ConnectionOf(song).website] {
        OpenSongLink(website);
        // A refused address is told where the page's news go.
        if (!SongConnections::SafeUrl(website, ConfiguredServer()) && bookStatus)
          bookStatus->SetText("Dieser Link ist gerade nicht verfügbar.");
      },
      0.52f, 0.067f, 0.48f, 0.046f, false);
  story->Owner().SetName("Song & Geschichte");
  CaptionSize(*story, 22);
  SongbookBackButton(page, "Zurück zum Song", 0.008f, 0.052f);
}

void TikoGame::BuildSongbookStudioRow(engine::RectTransform& list) {
  engine::RectTransform* row = Row(list, "Songbook studio monitor", 100);
  bookStudioLabel = Copy("", *row, 19, 0.035f, 0.62f, 0.93f, 0.28f, true, engine::TextAnchor::MiddleLeft);
  bookStudioLabel->SetColor(gold);
  for (std::size_t i = 0; i < kMixNames.size(); ++i) {
    engine::Button* mix = ActionButton(
        kMixNames[i], *row,
        [this, i] {
          SetBookMix(static_cast<std::int32_t>(i));
          // Marks the monitor as changed, so StopSongbook puts mix and tempo back even if nothing
          // was played.
          bookSetMonitor = true;
          RefreshSongbookStudioRow();
        },
        0.035f + 0.23f * static_cast<float>(i), 0.1f, 0.218f, 0.46f, false);
    mix->Owner().SetName("Songbook mix " + std::to_string(i));
    CaptionSize(*mix, 19);
    bookMixButtons[i] = mix;
  }
  bookTempoButton = ActionButton(
      "", *row, [this] { CyclePracticeTempo([this] { ChangeBookTempo(); }); }, 0.735f, 0.1f, 0.23f, 0.46f, false);
  bookTempoButton->Owner().SetName("Songbook tempo cycle");
  CaptionSize(*bookTempoButton, 19);
  RefreshSongbookStudioRow();
}

std::string TikoGame::BookTempoPercent() const {
  // Rounding matters: a tempo of 0.7 is stored as slightly less, and plain truncation would show
  // 69.
  return std::to_string(static_cast<int>(RoundHalfEven(static_cast<double>(practiceTempo) * 100)));
}

// While music sounds, the new rate is set and playback starts again from the current place;
// otherwise only the labels change, and StartBookAudio picks the tempo up at the next start.
void TikoGame::ChangeBookTempo() {
  if (bookAudible && bookSong) {
    audioClock->SetPlaybackRate(practiceTempo);
    bookSetMonitor = true;
    // In a 200 s song the restart lies at 199.9 at the latest. The inner maximum keeps the upper
    // bound from falling below 0 for a song shorter than the margin.
    const double at = std::clamp(audioClock->AudioNow(), 0.0, std::max(0.0, bookSong->duration - kEndMargin));
    audioClock->StartAt(at, kStartLead, false);
  }
  RefreshSongbookStudioRow();
}

void TikoGame::RefreshSongbookStudioRow() {
  if (bookStudioLabel)
    bookStudioLabel->SetText("STUDIO-MONITOR · " +
                             ToUpperInvariant(kMixNames[static_cast<std::size_t>(std::clamp(bookMix, 0, 2))]) + " · " +
                             BookTempoPercent() + " % TEMPO");
  auto paint = [this](engine::Button* button, bool on) {
    if (button == nullptr) return;
    button->Owner().GetComponent<engine::Image>()->SetColor(on ? gold : panelColor);
    button->Owner().GetComponentInChildren<engine::Text>()->SetColor(on ? ink : cream);
  };
  for (std::size_t i = 0; i < bookMixButtons.size(); ++i)
    paint(bookMixButtons[i].Get(), static_cast<std::int32_t>(i) == bookMix);
  if (bookTempoButton) {
    paint(bookTempoButton.Get(), practiceTempo < 0.99f);
    bookTempoButton->Owner().GetComponentInChildren<engine::Text>()->SetText(BookTempoPercent() + " % Tempo ›");
  }
}

void TikoGame::SeekBook(double seconds) {
  if (shellPage != "songbook" || !bookSong) return;
  StopRoutine(bookLoading);
  ++bookToken;
  bookLoading = StartRoutine(PlayBook(seconds, bookToken));
}

engine::Routine TikoGame::PlayBook(double seconds, std::int32_t token) {
  if (bookStatus) bookStatus->SetText("Musik wird geöffnet …");
  // A stem that cannot be loaded is told in the status line: the player stays in the book.
  if (loadedSong != bookSong->id || !audioClock->AudioReady()) co_await LoadAudio(prepareToken, false);
  // Much can have changed during the wait: a newer tap, another page, a closed book. The routine
  // then leaves without touching the status or bookLoading, which may belong to a newer start by
  // now.
  if (token != bookToken || shellPage != "songbook" || !bookSong) co_return;
  if (!audioClock->AudioReady()) {
    if (bookStatus) bookStatus->SetText(kNotReady);
    bookLoading = {};
    co_return;
  }
  // Nothing sounds when the audio focus is refused; where there is no focus object, playback goes
  // on without asking.
  if (audioFocus != nullptr && !audioFocus->Acquire()) {
    if (bookStatus) bookStatus->SetText("Audio wird gerade vom System verwendet.");
    bookLoading = {};
    co_return;
  }
  bookHeldFocus = true;
  try {
    StartBookAudio(seconds);
  } catch (const std::exception& error) {
    LogWarning(std::string("Songheft-Wiedergabe nicht gestartet: ") + error.what());
    if (bookStatus) bookStatus->SetText(kNotReady);
  }
  bookLoading = {};
}

void TikoGame::StartBookAudio(double seconds) {
  // The shorter of the listed and the real length counts: with 200 and 198.5 a tap at 199 starts
  // at 198.4.
  const double duration = std::min(bookSong->duration, audioClock->BackingLength());
  // Set before the clock is touched, so after a throw further down StopSongbook still restores mix
  // and tempo.
  bookSetMonitor = true;
  audioClock->SetMonitorMix(bookMix);
  audioClock->SetPlaybackRate(practiceTempo);
  audioClock->SetWindow(0, duration);
  audioClock->StartAt(std::clamp(seconds, 0.0, std::max(0.0, duration - kEndMargin)), kStartLead, false);
  bookAudible = true;
  bookNext = 0;
}

void TikoGame::TickSongbook() {
  if (shellPage != "songbook" || !bookAudible || !bookSong || playing || preparing) return;
  // Unscaled time keeps the interval independent of the game's time scale; the page is refreshed
  // at most every 0.08 s.
  const double now = engine::Time::UnscaledTimeDouble();
  if (now < bookNext) return;
  bookNext = now + kTickSeconds;
  const double seconds = audioClock->AudioNow();
  // The clock runs on past the song's window: the end is where listening stops.
  if (seconds >= bookSong->duration) return StopBookListening();
  if (bookMap) {
    bookMap->Position = seconds;
    bookMap->SetVerticesDirty();
  }
  if (bookStatus)
    bookStatus->SetText(Duration(seconds) + " / " + Duration(bookSong->duration) +
                        " · Tippe eine Zeile oder spiele sie auf der Bühne");
  const std::int32_t current = BookRowAt(seconds);
  // Repaints only on a change, since lighting a row recolours the whole list.
  if (current != bookPhrase) LightBookRow(current);
}

// Gives the row's place in the list, not the phrase number, or -1 between lines. Where lines
// overlap the later row wins: with 10 to 14 and 13 to 17, the time 13.5 gives the second.
std::int32_t TikoGame::BookRowAt(double seconds) const {
  std::int32_t current = -1;
  for (std::size_t row = 0; row < bookPhrases.size(); ++row) {
    const LyricPhrase& phrase = (*bookLyrics.phrasen)[static_cast<std::size_t>(bookPhrases[row])];
    if (phrase.start <= seconds && seconds <= phrase.ende) current = static_cast<std::int32_t>(row);
  }
  return current;
}

// A row of -1 clears the marking: the map's window goes to -1 and all rows take the plain colour.
void TikoGame::LightBookRow(std::int32_t row) {
  bookPhrase = row;
  if (bookMap) {
    const LyricPhrase* phrase =
        row >= 0 ? &(*bookLyrics.phrasen)[static_cast<std::size_t>(bookPhrases[static_cast<std::size_t>(row)])]
                 : nullptr;
    bookMap->WindowStart = phrase != nullptr ? phrase->start : -1;
    bookMap->WindowEnd = phrase != nullptr ? phrase->ende : -1;
    bookMap->SetVerticesDirty();
  }
  for (std::size_t i = 0; i < bookRows.size(); ++i)
    if (bookRows[i]) bookRows[i]->SetColor(static_cast<std::int32_t>(i) == row ? kLitRow : panelColor);
}

// Raises the token first, so that a load still under way cannot start the music afterwards. Mix
// and tempo stay set for the next line; StopSongbook resets them.
void TikoGame::StopBookListening() {
  ++bookToken;
  StopRoutine(bookLoading);
  bookLoading = {};
  audioClock->Stop();
  bookAudible = false;
  ReleaseBookFocus();
  if (bookStatus) bookStatus->SetText(kIdleHint);
}

void TikoGame::PracticeBook(int index) {
  if (!bookSong || !bookLyrics.phrasen || index < 0 || index >= static_cast<int>(bookLyrics.phrasen->size())) return;
  const LyricPhrase& phrase = (*bookLyrics.phrasen)[static_cast<std::size_t>(index)];
  const auto [from, until] = PracticePassage(phrase.start, phrase.ende, bookSong->duration);
  StopBookListening();
  // The passage's times are those of the full song, so the run leaves Arcade; the training flag
  // below keeps RequestSelectedStart from switching back to Arcade or lowering the level by the
  // unlock rules.
  profile->arcadeMode = false;
  practiceFrom = from;
  practiceUntil = until;
  RequestSelectedStart(true, false);
}

// Stretches a short line to at least 4 s but not past the song's end: 10 to 12 becomes 10 to 14,
// 10 to 17 stays, and 198 to 199 in a 200 s song becomes 198 to 200.
std::pair<double, double> TikoGame::PracticePassage(double start, double end, double duration) {
  return {start, std::min(duration, std::max(end, start + kShortestPassage))};
}

// Takes the song by value because the routine outlives the tap that started it. A tap during a
// running install does nothing.
engine::Routine TikoGame::DownloadBook(Song song) {
  if (packages == nullptr || packages->Busy) co_return;
  StartRoutine(packages->Install(song, InstallMayActivate(), PlayableSong(song)));
  while (packages->Busy) {
    if (bookStatus) bookStatus->SetText(packages->Message);
    co_await engine::NextFrame{};
  }
  // Selection and readiness are read again, as both may have changed during the download; the book
  // is rebuilt only if the player is still on this page with the same song.
  const Song* now = SelectedSong();
  if (shellPage == "songbook" && now != nullptr && now->id == song.id && SongReady(*now)) co_return SongbookScreen();
  if (bookStatus) bookStatus->SetText(packages->Message);
}

void TikoGame::PauseSongbook() {
  // A run started from the book keeps the stale page key: its music is not the book's.
  if (shellPage != "songbook" || playing || preparing) return;
  // A refused focus request is reported as a loss too: the refusal's text stays.
  const bool listening = bookAudible || bookLoading.IsRunning();
  ++bookToken;
  StopRoutine(bookLoading);
  bookLoading = {};
  if (audioClock != nullptr) audioClock->Stop();
  bookAudible = false;
  // A paused songbook gives the sound back: the system or a call holds it now.
  ReleaseBookFocus();
  if (listening && bookStatus) bookStatus->SetText("Hörprobe pausiert · Textzeile zum Weiterhören antippen");
}

// Gives the focus back once per hold: the flag is cleared, so stopping, pausing and leaving can
// each call it.
void TikoGame::ReleaseBookFocus() {
  if (bookHeldFocus && audioFocus != nullptr) audioFocus->Release();
  bookHeldFocus = false;
}

void TikoGame::StopSongbook() {
  ++bookToken;
  StopRoutine(bookLoading);
  bookLoading = {};
  // The clock is stopped only while the book itself is sounding, so music started elsewhere plays
  // on.
  if (bookAudible && audioClock != nullptr) audioClock->Stop();
  bookAudible = false;
  // Mix and rate go back whenever the songbook set them, also after a pause.
  if (bookSetMonitor && audioClock != nullptr) {
    audioClock->SetMonitorMix(0);
    audioClock->SetPlaybackRate(1);
  }
  bookSetMonitor = false;
  ReleaseBookFocus();
  // Drops the pointers to the page's parts, so later calls find none; with bookSong empty,
  // SeekBook, TickSongbook and PracticeBook return at once.
  bookRows.clear();
  bookPhrases.clear();
  bookMap = nullptr;
  bookStatus = nullptr;
  bookStudioLabel = nullptr;
  bookTempoButton = nullptr;
  bookMixButtons = {};
  bookSong.reset();
  bookPhrase = -1;
}

}  // namespace tiko
