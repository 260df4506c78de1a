// The settings, graphics and help pages on the real game with a temporary data folder: every
// control sets its profile field and its service and saves once, a restart brings the values
// back, a slider gesture saves once, and a failed save leaves the old value in force.

#include <gtest/gtest.h>

#include <algorithm>

#include "base/Errors.h"
#include "base/Files.h"
#include "core/progression/Progression.h"
#include "engine/input/Input.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/library/TikoPreview.h"
#include "game/platform/TikoAppUpdates.h"
#include "game/shell/TikoPerformance.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuAudio.h"
#include "game/ui/TikoSettingsSlider.h"
#include "game/ui/TikoThemeScrollRect.h"
#include "profile/TikoProfile.h"
#include "profile/TikoStageThemes.h"

namespace tiko {
namespace {

// Shows compares the whole text of an element, so this must equal the page's message character for
// character.
constexpr const char* kNotSaved = "Nicht gespeichert · deine bisherige Einstellung bleibt aktiv.";

// The cases close a ring: full volume wraps to 0, then four quarter steps lead back to 1, for
// example 0.75 to 1 and from there to 0 again.
TEST(SettingsText, VolumeStepsCycle) {
  struct Case {
    float from, to;
  };
  for (Case c : {Case{1, 0}, Case{0, 0.25f}, Case{0.25f, 0.5f}, Case{0.5f, 0.75f}, Case{0.75f, 1}})
    EXPECT_FLOAT_EQ(TikoGame::StepVolume(c.from), c.to) << c.from;
}

// Boot starts the game, hooks the save counter into its profile and opens the settings page, so it
// has to run before the other helpers, which all read the game. Press then finds a control by its
// object name, scrolls it into view through Reach and taps it. A test compares the saves counter
// before and after an action and sets failSaves to make the next writes fail.
class SettingsPage : public test::GameTest {
 protected:
  void Boot() {
    Start();
    Frame(70);  // past the boot screen's fade
    // One save reports several write steps, so the observer reacts to a single one and a save
    // counts once. It is attached after the boot frames, which keeps saves made during the start
    // out of the count.
    game->profile->ObserveSaves([this](AtomicWriteStep step) {
      if (step != AtomicWriteStep::NextWritten) return;
      // Throwing inside the write makes the save itself fail. It comes before the increment, so
      // saves counts successful writes only.
      if (failSaves) throw IoError("profile", "No space left on device");
      ++saves;
    });
    game->BuildStudioSettings();
    Frame(40);
  }
  // Scrolls the list until the control's centre lies inside its viewport, then taps it.
  void Press(const std::string& name) {
    engine::Object* control = Find(name);
    ASSERT_NE(control, nullptr) << name;
    Reach(*control);
    Tap(*control);
  }
  // Walks the list from top (1) to bottom (0) in steps of 1/40 and stops at the first place where
  // the control fits. If none fits, the list stays at the bottom and nothing fails here; a page
  // without a list is left as it is.
  void Reach(engine::Object& control) {
    engine::ScrollRect* list = game->shellScroll;
    if (list == nullptr) return;
    auto& view = *engine::RectTransform::Of(list->Owner());
    for (int step = 0; step <= 40; ++step) {
      list->SetVerticalNormalizedPosition(1 - step / 40.0f);
      // Ends any glide left from an earlier gesture, which would otherwise move the list during
      // the next frame and shift the control after it was measured.
      list->StopMovement();
      Frame();
      engine::Vector2 at = Centre(control);
      engine::Vector3 low = view.LocalToWorld(view.GetRect().Min()), high = view.LocalToWorld(view.GetRect().Max());
      // The centre must lie more than 20 units inside both edges, so a tap does not land on the
      // border of the viewport.
      if (at.y > low.y + 20 && at.y < high.y - 20) return;
    }
  }
  bool Shows(const std::string& text) const {
    auto texts = game->menu->Owner().GetComponentsInChildren<engine::Text>();
    return std::any_of(texts.begin(), texts.end(), [&](engine::Text* t) { return t->GetText() == text; });
  }
  // Reads the first text below the control; the control must exist, because the result of Find is
  // used without a check.
  std::string Caption(const std::string& name) { return Find(name)->GetComponentInChildren<engine::Text>()->GetText(); }
  // Tests that compare this text before and after a failed save call FinishSaves first, so that an
  // earlier write cannot change the file between the two reads.
  std::string ProfileFile() const { return ReadText(game->profile->PathName(), 1 << 24); }
  // One finger from a point through a path of moves to its lift, a frame between events.
  void Drag(engine::Vector2 from, const std::vector<engine::Vector2>& moves) {
    auto event = [&](engine::InputKind kind, engine::Vector2 at) {
      app->Script().Add({.kind = kind, .finger = 3, .x = at.x, .y = at.y, .timestamp = engine::Time::RealTime()});
      Frame(2);
    };
    event(engine::InputKind::TouchDown, from);
    for (engine::Vector2 at : moves) event(engine::InputKind::TouchMove, at);
    event(engine::InputKind::TouchUp, moves.empty() ? from : moves.back());
  }
  // The slider's object is named after its label, so "Musiklautstärke" looks for "Musiklautstärke
  // slider".
  TikoSettingsSlider& Slider(const std::string& name) {
    return *Find(name + " slider")->GetComponent<TikoSettingsSlider>();
  }
  int saves = 0;
  // Read at the moment of each write, so a test can switch it on and off between two presses.
  bool failSaves = false;
};

// The cases run one after another on the same page and keep their values, so the restart at the
// end can check several of them together. Services such as the clock and the stage are checked
// beside the profile field, since a control that only changed the field would have no effect until
// the next start.
TEST_F(SettingsPage, EachControlSetsItsFieldAndServiceAndSavesOnce) {
  Boot();
  Screenshot("settings-top.png");
  struct Case {
    const char* control;
    std::function<bool(TikoGame&)> holds;
  };
  std::vector<Case> cases{
      {"Offset plus",
       [](TikoGame& g) { return g.profile->offset == 0.01f && g.audioClock->Clock.OffsetSeconds == 0.01f; }},
      {"Hörproben im Menü toggle", [](TikoGame& g) { return !g.profile->previews; }},
      {"Menu clicks 1",
       [](TikoGame& g) { return g.profile->menuClicks == 1 && g.menuAudio->Gain == g.MenuClickGain(); }},
      {"Approach 0", [](TikoGame& g) { return g.profile->approach == 1.45f && g.stage->ApproachSeconds == 1.45f; }},
      {"Haptics 0", [](TikoGame& g) { return !g.profile->haptics && g.profile->hapticStyle == 0; }},
      {"Run rule 1", [](TikoGame& g) { return g.profile->freeRun; }},
      {"Live-Songtext auf der Bühne toggle", [](TikoGame& g) { return !g.profile->stageLyrics; }},
      {"Frame limit 0", [](TikoGame& g) { return g.profile->limitTo60; }},
      {"Quality 2", [](TikoGame& g) { return g.profile->graphicsQuality == 2; }},
      {"FPS-Anzeige toggle", [](TikoGame& g) { return g.profile->showPerformance; }},
      {"Effekte reduzieren toggle", [](TikoGame& g) { return g.profile->reducedEffects && g.stage->ReducedEffects; }},
      {"Branding 1", [](TikoGame& g) { return g.profile->branding == "gosk"; }},
      {"Anonyme Spielmessung toggle", [](TikoGame& g) { return g.profile->statsConsent == 1; }},
      {"Updates automatisch im WLAN laden toggle", [](TikoGame& g) { return !g.profile->autoUpdateDownload; }},
  };
  for (const Case& c : cases) {
    // Taken anew for each control, so one that saves twice or not at all is reported under its own
    // name.
    int before = saves;
    Press(c.control);
    EXPECT_TRUE(c.holds(*game)) << c.control;
    EXPECT_EQ(saves, before + 1) << c.control;
  }
  // The loop left the consent at 1. The second press must give 2, because a third state stands for
  // a player who was never asked.
  Press("Anonyme Spielmessung toggle");
  EXPECT_EQ(game->profile->statsConsent, 2) << "off is a refusal, never 'not asked'";
  Screenshot("settings-bottom.png");
  // Waits for the writes before the game goes away; the second start reads its values from that
  // file.
  TikoProfile::FinishSaves();
  app.reset();
  Start();
  Frame(70);
  // The new game has not built the settings page yet, so these values must have been applied by
  // the start itself and not by the page's controls.
  EXPECT_EQ(game->profile->offset, 0.01f);
  EXPECT_EQ(game->audioClock->Clock.OffsetSeconds, 0.01f);
  EXPECT_FLOAT_EQ(game->stage->ApproachSeconds, 1.45f);
  EXPECT_TRUE(game->stage->ReducedEffects);
  EXPECT_EQ(game->profile->branding, "gosk");
  EXPECT_TRUE(game->profile->limitTo60);
  // Built only now, to check that the labels also follow the loaded profile: 0.01 s becomes "+10
  // ms".
  game->BuildStudioSettings();
  Frame(2);
  EXPECT_TRUE(Shows("+10 ms"));
  EXPECT_EQ(Caption("FPS-Anzeige toggle"), "Ein  ●");
}

TEST_F(SettingsPage, OffsetLabels) {
  Boot();
  struct Case {
    float offset;
    const char* label;
  };
  // The tiny negative value is -0.0001 ms. It rounds to zero and must not appear as "-0 ms".
  for (Case c :
       {Case{0.02f, "+20 ms"}, Case{0, "0 ms"}, Case{-0.02f, "-20 ms"}, Case{-1e-7f, "0 ms"}, Case{0.3f, "+300 ms"}}) {
    game->profile->offset = c.offset;
    EXPECT_EQ(game->OffsetLabel(), c.label) << c.offset;
  }
}

TEST_F(SettingsPage, OffsetStepsLandOnWholeMillisecondsAndStopAtTheLimit) {
  Boot();
  // Thirty steps of 0.01 must give exactly 0.3f. The comparison is exact, so a rounding error that
  // builds up from step to step would fail it.
  for (int i = 0; i < 30; ++i) game->ChangeOffset(0.01);
  EXPECT_EQ(game->profile->offset, 0.3f);
  // One step past the limit changes nothing, so the way back below needs thirty steps and not
  // thirty-one.
  game->ChangeOffset(0.01);
  EXPECT_EQ(game->profile->offset, 0.3f);
  EXPECT_EQ(game->OffsetLabel(), "+300 ms");
  for (int i = 0; i < 30; ++i) game->ChangeOffset(-0.01);
  EXPECT_EQ(game->profile->offset, 0.0f);
  EXPECT_EQ(game->OffsetLabel(), "0 ms");
}

// One row of three choices drives two fields: 0 switches haptics off, 1 and 2 switch them on with
// style 0 and style 1.
TEST_F(SettingsPage, HapticChoicesAndStyles) {
  Boot();
  struct Case {
    const char* control;
    bool on;
    int style;
  };
  for (Case c : {Case{"Haptics 0", false, 0}, Case{"Haptics 1", true, 0}, Case{"Haptics 2", true, 1}}) {
    Press(c.control);
    EXPECT_EQ(game->profile->haptics, c.on) << c.control;
    EXPECT_EQ(game->profile->hapticStyle, c.style) << c.control;
  }
}

TEST_F(SettingsPage, MenuClickChoicePlaysOneClickAtTheNewGain) {
  Boot();
  Frame(12);  // past the click throttle
  int before = game->menuAudio->Plays;
  Press("Menu clicks 1");
  // Exactly one click: neither the old choice's click nor a second one from the tap may be added.
  EXPECT_EQ(game->menuAudio->Plays, before + 1);
  // The choice scales the master volume, so at full volume the gain is 0.45.
  EXPECT_FLOAT_EQ(game->menuAudio->Gain, 0.45f * game->profile->volume);
  before = game->menuAudio->Plays;
  Press("Menu clicks 2");
  EXPECT_EQ(game->menuAudio->Plays, before) << "'Aus' stays silent";
}

TEST_F(SettingsPage, AFailedSaveKeepsTheOldValueAndSaysSo) {
  Boot();
  TikoProfile::FinishSaves();
  // The reference text for the comparison after all the failed saves below.
  std::string file = ProfileFile();
  failSaves = true;
  Press("FPS-Anzeige toggle");
  EXPECT_FALSE(game->profile->showPerformance);
  EXPECT_EQ(Caption("FPS-Anzeige toggle"), "Aus  ○");
  EXPECT_TRUE(Shows(kNotSaved));
  Press("Approach 0");
  // 1.75 is the value in force before the press. The profile and the stage must both still hold
  // it, or the run would differ from what the page shows.
  EXPECT_FLOAT_EQ(game->profile->approach, 1.75f);
  EXPECT_FLOAT_EQ(game->stage->ApproachSeconds, 1.75f);
  Press("Offset plus");
  EXPECT_EQ(game->profile->offset, 0.0f);
  EXPECT_EQ(game->audioClock->Clock.OffsetSeconds, 0.0);
  TikoSettingsSlider& volume = Slider("Musiklautstärke");
  Reach(volume.Owner());
  engine::Vector2 centre = Centre(volume.Owner());
  // A drag changes the sound while the finger moves and saves at the end, so a failure there has
  // to bring back the profile field, the master gain and the slider's own value.
  Drag(centre, {{centre.x + 15, centre.y}, {centre.x + 40, centre.y}});
  EXPECT_FLOAT_EQ(game->profile->volume, 1);
  EXPECT_FLOAT_EQ(game->audioClock->MasterGain, 1);
  EXPECT_FLOAT_EQ(volume.Value(), 1);
  EXPECT_EQ(ProfileFile(), file) << "the save on disk is untouched";
  Frame(40);
  Screenshot("settings-failed-save.png");
  // The same switch is pressed again, so the change that was refused before now goes through.
  failSaves = false;
  Press("FPS-Anzeige toggle");
  EXPECT_TRUE(game->profile->showPerformance);
  EXPECT_FALSE(Shows(kNotSaved)) << "the next success clears the message";
}

TEST_F(SettingsPage, SliderGesturesSaveOnceAndVerticalFingersScrollThePage) {
  Boot();
  // Writing the field directly saves nothing. The page is rebuilt so that the slider takes the new
  // value over, and from 0.65 it can move both ways.
  game->profile->volume = 0.65f;
  game->BuildStudioSettings();
  Frame(40);
  TikoSettingsSlider& volume = Slider("Musiklautstärke");
  Reach(volume.Owner());
  engine::Vector2 centre = Centre(volume.Owner());
  float value = volume.Value();
  // The first move goes 5 across and 15 down the axis of the page, so the vertical part is larger
  // and the list takes the gesture.
  Drag(centre, {{centre.x + 5, centre.y - 15}, {centre.x + 10, centre.y - 30}});
  EXPECT_FLOAT_EQ(volume.Value(), value) << "a vertical finger scrolls the page";
  EXPECT_EQ(saves, 0);
  EXPECT_FALSE(game->shellScroll->Dragging()) << "the page is let go and glides";
  // The first gesture moved the page, so the slider has to be brought back and its centre measured
  // again before the next touch.
  Reach(volume.Owner());
  centre = Centre(volume.Owner());
  // The first move is 20 in both directions, which is the tie.
  Drag(centre, {{centre.x + 20, centre.y + 20}, {centre.x + 30, centre.y + 20}});
  EXPECT_NE(volume.Value(), value) << "a tie goes to the slider";
  EXPECT_FLOAT_EQ(game->audioClock->MasterGain, game->profile->volume);
  EXPECT_EQ(saves, 1);
  // No moves: down and up at the centre.
  Drag(centre, {});
  EXPECT_EQ(saves, 2) << "a tap moves the value and saves once";
  Drag(centre, {{centre.x + 15, centre.y}});
  Drag(centre, {{centre.x + 15, centre.y}, {centre.x - 20, centre.y}});
  int before = saves;
  // Sent by hand because Drag would lift the finger, and this gesture has to be still open when
  // the pause comes.
  app->Script().Add({.kind = engine::InputKind::TouchDown,
                     .finger = 4,
                     .x = centre.x,
                     .y = centre.y,
                     .timestamp = engine::Time::RealTime()});
  Frame(2);
  app->Script().Add({.kind = engine::InputKind::TouchMove,
                     .finger = 4,
                     .x = centre.x + 30,
                     .y = centre.y,
                     .timestamp = engine::Time::RealTime()});
  Frame(2);
  volume.OnApplicationPause(true);
  EXPECT_EQ(saves, before + 1) << "a pause mid-drag saves what was reached";
  // Rebuilding the page destroys the slider while finger 4 is still down. The pause already saved
  // this value, so the teardown finds nothing to write.
  game->Settings();  // teardown mid-drag with nothing new: no second save
  EXPECT_EQ(saves, before + 1);
}

TEST_F(SettingsPage, PreviewsSwitchedOnPlayTheSelectedSongAndTheUpdateRowChecksAtOnce) {
  Boot();
  const Song& selected = game->catalog.songs[static_cast<std::size_t>(game->songIndex)];
  // Previews start switched on, so the first press turns them off and drops the request; only then
  // can the second press show that a new one is made.
  Press("Hörproben im Menü toggle");
  ASSERT_FALSE(game->profile->previews);
  EXPECT_FALSE(game->songPreview->Requested());
  Press("Hörproben im Menü toggle");
  ASSERT_TRUE(game->profile->previews);
  EXPECT_TRUE(game->songPreview->Requested()) << "switching on plays the selected song's preview";
  EXPECT_EQ(game->songPreview->selected, game->PreviewResource(selected));
  // A check that is still running from earlier would blur the count, so the test waits for an idle
  // updater.
  ASSERT_TRUE(RunUntil([&] { return !game->appUpdates->Checking; }, 3000));
  int checks = 0;
  TikoAppUpdates& updates = *game->appUpdates;
  auto changed = updates.Changed;
  // Wraps the existing callback instead of replacing it, so the page keeps getting its updates.
  // Only calls made while a check is running are counted.
  updates.Changed = [&checks, &updates, changed] {
    checks += updates.Checking ? 1 : 0;
    if (changed) changed();
  };
  Press("Open app update");
  EXPECT_NE(game->updateNotice, nullptr);
  EXPECT_EQ(checks, 1) << "the row starts a check after showing the notice";
  ASSERT_TRUE(RunUntil([&] { return !updates.Checking; }, 3000));
  // The wrapper holds a reference to the local counter, and the game outlives this function, so
  // the old callback must be back before the return.
  updates.Changed = changed;
}

TEST_F(SettingsPage, AnUpdateCheckAfterLeavingThePageWritesNoStatusLineOfIt) {
  Boot();
  ASSERT_TRUE(game->updateSettingsStatus);
  // Leaving the page removes the status line, and the stored way to write to it must be dropped
  // too, or a later check would reach for a destroyed object.
  game->MainMenu();
  Frame(2);
  EXPECT_FALSE(game->updateSettingsStatus) << "the page's status line went with the page";
  ASSERT_TRUE(RunUntil([&] { return !game->appUpdates->Checking; }, 3000));
  // A full check from start to end while home is open; it must neither write to the old line nor
  // change the page.
  game->appUpdates->CheckNow();
  ASSERT_TRUE(RunUntil([&] { return !game->appUpdates->Checking; }, 3000));
  EXPECT_EQ(game->shellPage, "home");
}

TEST_F(SettingsPage, StudioLinksRowWithoutAnUpdate) {
  Boot();
  auto* row = Find("Studio links")->GetComponent<engine::LayoutElement>();
  EXPECT_EQ(row->preferredHeight, 110);
  EXPECT_TRUE(Shows("Konzert & Studio · Klangquellen"));
}

TEST_F(SettingsPage, GraphicsPageStepsAndCopiesReports) {
  Boot();
  // A value above the highest choice, written past the controls. The page shows it as "Hoch", and
  // the next step wraps to 0 instead of counting on to 6.
  game->profile->graphicsQuality = 5;
  game->GraphicsSettings();
  Frame(2);
  EXPECT_TRUE(Shows("Hoch"));
  EXPECT_TRUE(Shows("Spiele einen Song, um deine Bildrate zu messen."));
  Press("Darstellung");
  EXPECT_EQ(game->profile->graphicsQuality, 0);
  EXPECT_TRUE(Shows("Automatisch"));
  Press("Messbericht");
  Press("Messbericht");
  int reports = 0;
  // Looks at direct children of the list only, so each press must have added its own row.
  for (engine::Object* row : game->shellScroll->content->Owner().Children()) reports += row->Name() == "Bericht";
  EXPECT_EQ(reports, 2);
  Frame(40);
  Screenshot("graphics.png");
}

TEST_F(SettingsPage, HelpReturnsToWhereItWasOpened) {
  Boot();
  game->OpenHelp("settings");
  Frame(40);
  EXPECT_TRUE(Shows("30 Sekunden im Takt ankommen"));
  EXPECT_TRUE(Shows("Gleitnote"));
  Screenshot("help.png");
  game->CloseHelp();
  EXPECT_EQ(game->shellPage, "settings");
  // Help opened from a pause that no longer exists cannot return there, so closing it leads to the
  // settings.
  game->OpenHelp("pause");  // the run has ended: neither pause nor home
  game->CloseHelp();
  EXPECT_EQ(game->shellPage, "settings");
  game->OpenHelp("home");
  game->CloseHelp();
  EXPECT_EQ(game->shellPage, "home");
}

// Adds the strip of stage designs to the fixture. The strip is built from the profile, so a test
// sets xp and the chosen design first, then calls Place, and only then measures or presses.
class ThemeStrip : public SettingsPage {
 protected:
  // The settings page with the strip on a test card at the end of its list.
  TikoThemeScrollRect& Place() {
    // Starts from a fresh page, so the card is added to a list that holds no earlier copy of it.
    game->BuildStudioSettings();
    engine::RectTransform& card = *game->StudioCard(*game->shellScroll->content, "Test designs", "T", 300);
    game->StudioThemes(*game->StudioLine(card, "Stage themes", 100, 180));
    Frame(40);
    return *Find("Unlocked stage designs")->GetComponent<TikoThemeScrollRect>();
  }
  engine::Color Edge(const std::string& design) {
    return Find(design)->GetComponentInChildren<TikoPanelFinish>(true)->GetColor();
  }
  // Converts the profile's colour into the engine's type, so that it can be compared directly with
  // what Edge returns.
  static engine::Color Tone(std::string_view design) {
    Rgba tone = TikoStageThemes::Find(design).Tone();
    return {tone.r, tone.g, tone.b, tone.a};
  }
};

TEST_F(ThemeStrip, OneOpenDesignStaysAtItsStart) {
  Boot();
  // A new profile has one open design, so there is nothing to scroll to.
  EXPECT_FLOAT_EQ(Place().HorizontalNormalizedPosition(), 0);
}

TEST_F(ThemeStrip, TheLastOfFiveOpenDesignsStartsScrolledToTheRight) {
  Boot();
  // The experience at the start of level 20 opens all five designs. It is set before Place, like
  // the chosen design, because the strip picks its scroll position when it is built.
  game->profile->xp = Progression::LevelStart(20);
  game->profile->stageTheme = "platinum";
  TikoThemeScrollRect& strip = Place();
  EXPECT_FLOAT_EQ(strip.HorizontalNormalizedPosition(), 1);
  Screenshot("settings-theme-strip.png");
}

TEST_F(ThemeStrip, AVerticalDragOnTheStripScrollsThePage) {
  Boot();
  game->profile->xp = Progression::LevelStart(20);
  TikoThemeScrollRect& strip = Place();
  Reach(strip.Owner());
  float page = game->shellScroll->VerticalNormalizedPosition();
  float across = strip.HorizontalNormalizedPosition();
  engine::Vector2 at = Centre(strip.Owner());
  // The path ends 2 across and 40 along the page, so the strip must pass the gesture on to the
  // list around it and stay where it is.
  Drag(at, {{at.x, at.y + 15}, {at.x + 2, at.y + 40}});
  EXPECT_NE(game->shellScroll->VerticalNormalizedPosition(), page);
  EXPECT_FLOAT_EQ(strip.HorizontalNormalizedPosition(), across);
  // The flag lasts for one gesture; left set, it would send the next sideways drag to the page as
  // well.
  EXPECT_FALSE(strip.verticalGesture);
}

TEST_F(ThemeStrip, APressSetsTheDesignAndSavesOnceAFailedOneKeepsTheOld) {
  Boot();
  game->profile->xp = Progression::LevelStart(20);
  Place();
  TikoProfile::FinishSaves();
  std::string file = ProfileFile();
  failSaves = true;
  // "amber" is the design in force before the press. The profile, the stage and the lit edge must
  // all still agree on it afterwards.
  Press("Stage theme night");
  EXPECT_EQ(game->profile->stageTheme, "amber");
  EXPECT_EQ(game->stage->ThemeId, "amber");
  EXPECT_EQ(Edge("Stage theme amber"), Tone("amber")) << "the old design stays lit";
  EXPECT_TRUE(Shows(kNotSaved));
  EXPECT_EQ(ProfileFile(), file) << "the save on disk is untouched";
  failSaves = false;
  int before = saves;
  Press("Stage theme night");
  EXPECT_EQ(game->profile->stageTheme, "night");
  EXPECT_EQ(game->stage->ThemeId, "night");
  EXPECT_EQ(saves, before + 1);
  EXPECT_FALSE(Shows(kNotSaved));
  EXPECT_EQ(Edge("Stage theme night"), Tone("night"));
  // The old design falls back to the plain edge colour, so exactly the chosen one of the two
  // carries its own tone.
  EXPECT_EQ(Edge("Stage theme amber"), engine::Color(0.5f, 0.6f, 0.65f, 0.25f));
}

}  // namespace
}  // namespace tiko
