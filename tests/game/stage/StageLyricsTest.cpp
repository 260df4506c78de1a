/*
 * Checks the lyric band above the track: which text is bound to a song, what it shows at a song
 * time, when passing cards hide it, and how judged hits light it up. Texts come from the built
 * assets or from a package that a test writes into the temporary folder. Bind connects a song and
 * a session to the band, and Tick then moves it to a song time. Where cards matter, the stage
 * renders before Tick, because the band looks for cards as the stage last placed them. Judged hits
 * are passed on separately through Judged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/TempFolder.h"
#include "core/catalog/Catalog.h"
#include "core/catalog/SongPackage.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/text/Font.h"
#include "game/Allocations.h"
#include "game/stage/StageTestApp.h"
#include "game/stage/TikoStage.h"
#include "game/stage/TikoStageLyrics.h"

namespace tiko::test {
namespace {

std::string LyricText(const std::string& recording, const std::vector<std::string>& words, double start = 1) {
  LyricData data;
  data.schema = 1;
  data.id = "probe";
  data.recordingId = recording;
  data.woerter.emplace();
  data.phrasen.emplace();
  LyricPhrase phrase;
  phrase.start = start;
  for (std::size_t i = 0; i < words.size(); ++i) {
    double at = start + 0.5 * static_cast<double>(i);
    data.woerter->push_back({words[i], at, at + 0.45, false});
    phrase.woerter.push_back(static_cast<int>(i));
    phrase.text += (i ? " " : "") + words[i];
  }
  phrase.ende = start + 0.5 * static_cast<double>(words.size());
  data.phrasen->push_back(phrase);
  return JsonWrite(data);
}

// Sets up a canvas, a header and the band on top of the stage app. Sessions belong to the tests
// and are bound by plain pointer, so a session has to outlive the ticks that follow its Bind.
class StageLyricsTest : public StageTestApp {
 protected:
  void SetUp() override {
    Open("StageLyrics", 540, 960);
    engine::Object* canvasObject = engine::Object::Create("Canvas");
    canvasObject->AddComponent<engine::Canvas>();
    canvas = engine::RectTransform::Of(*canvasObject);
    header = engine::RectTransform::Of(*engine::Object::Create("Header", canvasObject));
    // The header takes the top tenth of the canvas and is passed to Build along with the stage.
    header->SetAnchors({0, 0.9f}, {1, 1});
    lyrics = engine::Object::Create("Lyrics")->AddComponent<TikoStageLyrics>();
    lyrics->Build(*canvas, engine::Font::Load("Tiko/Fonts/Barlow-Medium"), stage, header, nullptr);
    app->RunFrame();
  }

  // Looks a song up in the built catalog and returns a copy, as the catalog ends with the call. An
  // unreadable catalog counts as an empty one. An unknown id fails the test but does not stop it,
  // and gives a default song.
  Song Catalogued(const std::string& id) {
    auto catalog = JsonRead<Catalog>(engine::Resources::LoadText("Tiko/catalog").value_or("{}"));
    for (const Song& song : catalog.songs)
      if (song.id == id) return song;
    ADD_FAILURE() << id;
    return {};
  }

  // Stores the text as it is, without checking it, so tests can also plant broken files. The
  // folder comes from SongPackage, the same rule that names package folders elsewhere.
  void Package(const std::string& revision, const std::string& text) {
    std::string folderPath = SongPackage::PackageFolder(folder.Path(), revision);
    std::filesystem::create_directories(folderPath);
    WriteText(folderPath + "/lyrics.json", text);
  }

  // The chart must be among the built assets, since its text is used without a check.
  std::unique_ptr<RhythmSession> Session(const std::string& chart) {
    return std::make_unique<RhythmSession>(JsonRead<ChartData>(*engine::Resources::LoadText(chart)),
                                           TikoStage::DefaultLateGood, RhythmSession::EarlyGood);
  }

  // A session of 30 s whose note list exists but is empty, so no card can cover the band.
  std::unique_ptr<RhythmSession> Plain() {
    ChartData chart;
    chart.duration = 30;
    chart.notes.emplace();
    return std::make_unique<RhythmSession>(chart, TikoStage::DefaultLateGood, RhythmSession::EarlyGood);
  }

  // The scene holds these objects; the fixture merely points to them, so they are usable only
  // while the app lives.
  engine::RectTransform* canvas = nullptr;
  engine::RectTransform* header = nullptr;
  TikoStageLyrics* lyrics = nullptr;
};

TEST_F(StageLyricsTest, BindingFaults) {
  // Valid JSON with an unsupported schema; the next package is cut off in the middle instead. Both
  // must end in the same kind of warning.
  Package("r-bad", R"({"schema": 2, "woerter": [], "phrasen": []})");
  Package("r-syntax", "{\"schema\": 1, ");
  Package("r-other", LyricText("other-recording", {"Anders", "gesungen"}));
  Package("r-new", LyricText("newer-recording", {"Neu", "gesungen"}));
  Song builtIn = Catalogued("ketra-lom");
  auto session = Plain();
  // A text is bound only if its recording matches the song's. The built-in text of ketra-lom does
  // not fit "other-recording", so the package decides: r-other carries that recording and is
  // bound, while r-none was not written and leaves the band without a text. A revision that climbs
  // out of the package folder is refused as invalid, even though r-other exists.
  struct Case {
    const char* name;
    std::string id, recording, revision;
    bool bound;
    std::string recordingBound, warning;
  } cases[] = {
      {"built-in", "ketra-lom", builtIn.recordingId, "", true, builtIn.recordingId, ""},
      {"malformed", "probe", "x", "r-bad", false, "", "Songtext ungültig: probe: "},
      {"syntax error", "probe", "x", "r-syntax", false, "", "Songtext ungültig: probe: "},
      {"mismatch, no package file", "ketra-lom", "other-recording", "r-none", false, "",
       "Songtext gehört zu einer anderen Aufnahme: ketra-lom"},
      {"mismatch, package file", "ketra-lom", "other-recording", "r-other", true, "other-recording", ""},
      {"updated package", "ketra-lom", "newer-recording", "r-new", true, "newer-recording", ""},
      {"unsafe revision", "probe", "x", "../r-other", false, "", "Songtext ungültig: probe: "},
      {"missing", "probe", "x", "", false, "", "Songtext nicht vorhanden: probe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Song song;
    song.id = c.id;
    song.recordingId = c.recording;
    song.packageRevision = c.revision;
    // A new capture per case, so a warning from an earlier row cannot satisfy a later one.
    LogCapture log;
    // A faulty text must not stop the run: Bind logs a warning and leaves Timeline null.
    EXPECT_NO_THROW(lyrics->Bind(&song, session.get(), 0, 0, 30));
    EXPECT_EQ(lyrics->Timeline() != nullptr, c.bound);
    if (c.bound) {
      EXPECT_EQ(lyrics->Timeline()->Data().recordingId, c.recordingBound);
    }
    // Rows without a warning are not checked for silence.
    if (!c.warning.empty()) {
      EXPECT_TRUE(log.Contains(c.warning));
    }
  }
}

TEST_F(StageLyricsTest, SungWordInGoldOnABuiltInSong) {
  Song song = Catalogued("ketra-lom");
  auto session = Session("Tiko/Charts/ketra-lom-normal");
  lyrics->Bind(&song, session.get(), 0, 0, 90);
  ASSERT_NE(lyrics->Timeline(), nullptr);
  EXPECT_GT(lyrics->LinesFit(), 0);
  // Twenty ticks from 10.45 end at about 10.767, just after the second word starts at 10.71.
  double t = 10.45;
  for (int frame = 0; frame < 20; ++frame, t += 1.0 / 60) {
    stage->Render(*session, t);
    lyrics->Tick(t, true, false);
    app->RunFrame();
  }
  EXPECT_EQ(lyrics->ActiveWord(), 1) << "\"bauen\" at 10.71 s";
  EXPECT_EQ(lyrics->CurrentText(), "Wir bauen Brücken aus Musik");
  EXPECT_EQ(lyrics->PreviewText(), "Ein Echo kommt von weit her");
  EXPECT_NEAR(lyrics->Opacity(), 1, 1e-6) << "no card behind the band";
  // Index 1 is the active word checked above.
  const auto& view = lyrics->Views()[1];
  EXPECT_EQ(view.text->GetColor(), TikoStageLyrics::Gold);
  EXPECT_GT(lyrics->ActiveScale(), 1.0f);
  Frame("lyric-band-gold.png");
  // Steady frames allocate nothing.
  lyrics->Tick(t, true, false);
  // Counting starts after one more Tick at the reached time. The two counted ticks cover full and
  // reduced effects, and no check stands between them, since it could allocate memory itself.
  long long before = ThreadAllocations();
  lyrics->Tick(t + 0.01, true, false);
  lyrics->Tick(t + 0.02, true, true);
  EXPECT_EQ(ThreadAllocations(), before);
  // With reduced effects the sung word settles back to its plain size.
  for (int frame = 0; frame < 30; ++frame) lyrics->Tick(t, true, true), app->RunFrame();
  EXPECT_NEAR(lyrics->ActiveScale(), 1, 1e-3);
}

TEST_F(StageLyricsTest, CardsBehindTheBandHideIt) {
  Song song = Catalogued("ketra-lom");
  auto session = Session("Tiko/Charts/ketra-lom-normal");
  auto empty = Plain();
  lyrics->Bind(&song, session.get(), 0, 0, 90);
  // A band over the deck, where cards always pass.
  engine::RectTransform* slot = engine::RectTransform::Of(*engine::Object::Create("Deck slot", &canvas->Owner()));
  // Spans 5 to 45 percent of the canvas height, low on the screen where the deck is.
  slot->SetAnchors({0, 0.05f}, {1, 0.45f});
  // Runs a frame so that the new slot has its place before the band is laid out in it.
  app->RunFrame();
  lyrics->Slot = slot;
  lyrics->Relayout();
  double t = 10.45;
  for (int frame = 0; frame < 20; ++frame, t += 1.0 / 60) {
    // Cards are placed before the band looks for them; the other order would test against the
    // previous frame.
    stage->Render(*session, t);
    lyrics->Tick(t, true, false);
    app->RunFrame();
  }
  EXPECT_FALSE(stage->LyricsClear(lyrics->ScreenBand()));
  EXPECT_EQ(lyrics->Opacity(), 0) << "hidden at once";
  // Rendering an empty session clears the cards. A single Tick then brings the band back in full,
  // so being hidden did not reset its easing.
  stage->Render(*empty, t);
  lyrics->Tick(t, true, false);
  EXPECT_TRUE(stage->LyricsClear(lyrics->ScreenBand()));
  EXPECT_NEAR(lyrics->Opacity(), 1, 1e-6) << "back at its eased opacity";
  // A tiny box at z -30 lies on the far side of the strike line from the approaching cards.
  EXPECT_FALSE(stage->IntersectsLyricBand({{0, 0, -30}, {0.1f, 0.1f, 0.1f}}, lyrics->ScreenBand()));
}

TEST_F(StageLyricsTest, WideLinesShowInChunks) {
  std::vector<std::string> words = {"Donaudampfschifffahrt",     "und",   "Kapitänsmütze", "tragen", "wir",
                                    "Überschallgeschwindigkeit", "heute", "Nacht"};
  Package("r-wide", LyricText("wide", words));
  Song song;
  song.id = "probe";
  song.recordingId = "wide";
  song.packageRevision = "r-wide";
  auto session = Plain();
  lyrics->Bind(&song, session.get(), 0, 0, 30);
  ASSERT_NE(lyrics->Timeline(), nullptr);
  lyrics->Tick(1.1, true, false);
  std::string first = lyrics->CurrentText();
  EXPECT_NE(first, lyrics->Timeline()->Phrases()[0].text) << "too wide for one line";
  // rfind with position 0 asks whether the text starts with the word.
  EXPECT_EQ(first.rfind("Donaudampfschifffahrt", 0), 0u);
  // There is just one phrase, so the preview must come from its next chunk.
  EXPECT_FALSE(lyrics->PreviewText().empty());
  // This is 3.6 s: the word with index 5 starts at 3.5 and is sung until 3.95.
  lyrics->Tick(1.0 + 0.5 * 5 + 0.1, true, false);
  EXPECT_NE(lyrics->CurrentText().find("Überschallgeschwindigkeit"), std::string::npos) << "the next chunk";
  EXPECT_TRUE(lyrics->PreviewFits());
}

TEST_F(StageLyricsTest, FlawlessLinePopsInGold) {
  Package("r-flow", LyricText("flow", {"Eins", "Zwei", "Drei"}));
  Song song;
  song.id = "probe";
  song.recordingId = "flow";
  song.packageRevision = "r-flow";
  ChartData chart;
  chart.duration = 30;
  chart.notes.emplace();
  // The taps fall exactly on the three word starts, 1.0, 1.5 and 2.0, and are marked vocal, so
  // each hit belongs to one word. Lane and index are the same, which lets the loop below tap lane
  // i.
  for (int i = 0; i < 3; ++i) {
    NoteData note;
    note.id = note.event_id = i;
    note.lane = i;
    note.time = 1 + 0.5 * i;
    note.kind = "tap";
    note.voice = "vocal";
    chart.notes->push_back(note);
  }
  RhythmSession session(chart, TikoStage::DefaultLateGood, RhythmSession::EarlyGood);
  lyrics->Bind(&song, &session, 0, 0, 30);
  double t = 0.9;
  for (int i = 0; i < 3; ++i) {
    // Stops before the note's time, so the session is not moved past the note before the tap.
    for (; t < session.TimeAt(i); t += 1.0 / 60) lyrics->Tick(t, true, false), session.AdvanceFrame(t);
    Judgement hit = session.Tap(i, session.TimeAt(i));
    EXPECT_EQ(hit.Grade, Grade::PerfectPlus);
    lyrics->Judged(hit);
  }
  EXPECT_EQ(lyrics->HitFlashes(), 3);
  // The phrase ends at 2.5. The limit of 4 ends the loop if the line is not counted as flawless,
  // and the ASSERT below then reports it.
  for (; lyrics->FlawlessLines() == 0 && t < 4; t += 1.0 / 60) {
    session.AdvanceFrame(t);
    lyrics->Tick(t, true, false);
  }
  ASSERT_EQ(lyrics->FlawlessLines(), 1);
  EXPECT_GT(lyrics->OutgoingOpacity(), 0.9f);
  EXPECT_EQ(lyrics->IncomingOpacity(), 0) << "the new line waits for the pop";
  // Song time t stands still, so the pop runs on the app's frame time. Sixteen frames are about
  // 0.27 s, just over the quarter second.
  for (int frame = 0; frame < 16; ++frame) app->RunFrame(), lyrics->Tick(t, true, false);
  EXPECT_EQ(lyrics->OutgoingOpacity(), 0) << "gone after a quarter second";
  EXPECT_GT(lyrics->IncomingOpacity(), 0);
  // Eight more frames are about 0.13 s, enough for the 0.12 s fade.
  for (int frame = 0; frame < 8; ++frame) app->RunFrame(), lyrics->Tick(t, true, false);
  EXPECT_EQ(lyrics->IncomingOpacity(), 1) << "faded in within 0.12 s";
}

TEST_F(StageLyricsTest, RadioLinesAndDirections) {
  struct Case {
    std::optional<std::string> line;
    float opacity;
    bool empty;
  } cases[] = {
      {"  Hallo Welt  ", 0.78f, false}, {", palm-muted", 0, true}, {"TEMPO: 120", 0, true}, {std::nullopt, 0, true}};
  for (const Case& c : cases) {
    // The first row leaves a line on show, so the later rows also prove that a stage direction, a
    // tempo mark or no line at all clears it.
    lyrics->ShowLiveLine(c.line, true);
    EXPECT_FLOAT_EQ(lyrics->Opacity(), c.opacity) << c.line.value_or("none");
    EXPECT_EQ(lyrics->PreviewText().empty(), c.empty);
  }
  // With no space in it, the line offers no word break to shorten it at.
  lyrics->ShowLiveLine(std::string(400, 'W'), true);
  // The ellipsis takes three bytes in UTF-8, so the last three bytes are exactly that one
  // character.
  EXPECT_EQ(lyrics->PreviewText().substr(lyrics->PreviewText().size() - 3), "…");
  EXPECT_TRUE(lyrics->PreviewFits()) << "the first word alone is cut to fit";
}

TEST_F(StageLyricsTest, OnlyPerfectVocalHitsFlash) {
  Song song = Catalogued("ketra-lom");
  auto session = Session("Tiko/Charts/ketra-lom-normal");
  lyrics->Bind(&song, session.get(), 0, 0, 90);
  int vocal = -1;
  // Finds the first vocal note. The index stays at -1 if there is none, which the ASSERT catches
  // before it is used.
  for (int i = 0; i < session->Count() && vocal < 0; ++i)
    if (session->VoiceAt(i) && *session->VoiceAt(i) == "vocal") vocal = i;
  ASSERT_GE(vocal, 0);
  // These judgements are made by hand instead of tapped, so the band's reaction is tested apart
  // from the session's timing.
  lyrics->Judged({vocal, session->LaneAt(vocal), Grade::Good, 0});
  EXPECT_EQ(lyrics->HitFlashes(), 0);
  lyrics->Judged({vocal, session->LaneAt(vocal), Grade::PerfectPlus, -0.9});
  EXPECT_EQ(lyrics->HitFlashes(), 1) << "outside every word: the note's own time";
}

}  // namespace
}  // namespace tiko::test
