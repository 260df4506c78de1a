// Sharing a result through the desktop share class: the payload on the wire, the cover path, the
// button's captions by the class's faults, the preview of the exported picture and its hand-over.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/Files.h"
#include "base/TempFolder.h"
#include "core/catalog/Song.h"
#include "engine/app/App.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/platform/Bridge.h"
#include "game/platform/desktop/DesktopShare.h"
#include "game/results/BootedGameTest.h"
#include "game/results/TikoShareCard.h"
#include "game/results/TikoVinylFrame.h"
#include "profile/TikoRun.h"

namespace tiko {
namespace {

// Follows a finished run into the picture that is shared and into the concert poster. The share
// tests open the result screen, which starts preparing a card; a painter thread makes it, later
// frames take up its report, and the button's caption shows the state reached. From there a share
// goes through the preview to the desktop share class, or a failure turns the button into a retry.
// The poster tests build the overlay directly from a run and read its texts and bars. The sample
// run and song supply the values that the expected strings repeat.
TikoRun SampleRun() {
  TikoRun run;
  run.id = "run-1";
  run.song = "ketra-lom";
  run.title = "Ketra Lom";
  run.score = 123456;
  // 98.25 lies exactly between two tenths, and the payload is expected to show it as 98,2 with a
  // decimal comma.
  run.accuracy = 98.25;
  run.combo = 180;
  run.medal = 3;
  run.perfectPlus = 150;
  run.perfect = 20;
  run.good = 8;
  run.misses = 2;
  return run;
}

Song SampleSong() {
  Song song;
  song.id = "ketra-lom";
  song.title = "Ketra Lom";
  return song;
}

TEST(SharePayload, IsTheGoldenJsonInItsOrder) {
  TikoShareCard::Payload p = TikoShareCard::BuildPayload(SampleSong(), SampleRun(), "Leicht", "Voller Song", false, "");
  std::string json = p.Json();
  // The comparison stops before skinName, so the text up to there must match in content and order.
  // If that key were missing, find would give npos, the whole JSON would be compared and the test
  // would fail.
  EXPECT_EQ(json.substr(0, json.find(R"("skinName")")),
            R"({"branding":"OSTRABEL ZELM","run":"run-1","song":"ketra-lom","coverPath":"","title":"Ketra Lom",)"
            R"("difficulty":"Leicht","mode":"Voller Song","accuracy":"98,2 %","score":"123.456","combo":"180",)"
            R"("rankName":"Gold",)");
  // The closing brace is part of the search text, so these fields must also be the last ones.
  EXPECT_NE(json.find(R"("rank":3,"plus":150,"perfect":20,"good":8,"misses":2,"practice":false,"encore":false})"),
            std::string::npos)
      << json;
  // The colour's value is left open; only its form is fixed, a # and six more characters.
  EXPECT_EQ(p.styleColor.size(), 7u);
  EXPECT_EQ(p.styleColor[0], '#');
  // The practice flag outranks the medal: the same run with medal 3 reads Gold without it and
  // Training with it.
  EXPECT_EQ(TikoShareCard::BuildPayload(SampleSong(), SampleRun(), "Leicht", "Arcade", true, "").rankName, "Training");
}

class ShareCard : public test::GameTest {
 protected:
  // Puts the game on the result page as after a played song. The last run must be set before
  // ResultScreen, and its song is replaced by the catalogue's first so that it agrees with
  // songIndex.
  void Boot(std::vector<std::string> flags = {}) {
    Start(std::move(flags));
    Frame(3);
    game->songIndex = 0;
    TikoRun run = SampleRun();
    run.song = game->catalog.songs[0].id;
    game->lastRun = run;
    game->ResultScreen();
    Frame();
  }
  // The button is found by its object name, which stays the same while the caption changes with
  // the state.
  std::string Caption() { return Find("Ergebnis teilen")->GetComponentInChildren<engine::Text>(true)->GetText(); }
  DesktopShare& Stand() { return *DesktopBridges::Current()->share; }
};

TEST_F(ShareCard, CoverPathIsOnlyACachedDownloadOfASafeWebId) {
  Start();
  Frame(3);
  const std::string data = app->DataPath();
  CreateFolders(data + "/covers");
  WriteText(data + "/covers/0123456789abcdef.jpg", "jpeg");
  // This song has a cached cover too, but its id belongs to the catalogue, and that alone must
  // give an empty path.
  Song builtIn = game->catalog.songs[0];
  builtIn.webId = "0123456789abcdef";
  Song downloaded = SampleSong();
  downloaded.id = "not-built-in";
  downloaded.webId = "0123456789abcdef";
  // The web id becomes part of a file path, so one with a step to the parent folder must give no
  // path.
  Song unsafe = downloaded;
  unsafe.webId = "../0123456789abcdef";
  Song uncached = downloaded;
  uncached.webId = "fedcba9876543210";
  EXPECT_EQ(TikoShareCard::CoverPath(builtIn, data), "");
  EXPECT_EQ(TikoShareCard::CoverPath(downloaded, data),
            (std::filesystem::path(data) / "covers" / "0123456789abcdef.jpg").string());
  EXPECT_EQ(TikoShareCard::CoverPath(unsafe, data), "");
  EXPECT_EQ(TikoShareCard::CoverPath(uncached, data), "");
}

TEST_F(ShareCard, TheButtonLoadsThenSharesThroughThePreview) {
  Boot();
  EXPECT_EQ(Caption(), "Bild lädt …");
  // Waiting for the painter is not enough: the caption changes only in the frames that follow,
  // when the game takes up the report.
  Stand().AwaitPainted();
  Frame(20);
  EXPECT_EQ(Caption(), "Bild teilen");
  // The tap only opens the preview; the picture is sent once the confirm button there is clicked.
  Tap(*Find("Ergebnis teilen"));
  Frame(3);
  ASSERT_NE(game->concertPosterOverlay, nullptr);
  ASSERT_NE(FindBelow(game->concertPosterOverlay->Owner(), "Exactly the exported PNG"), nullptr);
  Screenshot("share-preview.png");
  FindBelow(game->concertPosterOverlay->Owner(), "Confirm poster share")
      ->GetComponent<engine::Button>()
      ->onClick.Raise();
  ASSERT_EQ(Stand().sent.size(), 1u);
  EXPECT_TRUE(FileExists(Stand().sent[0]));
  // Escape closes the overlay alone and leaves the result page open beneath it.
  PressEscape();
  Frame(2);
  EXPECT_EQ(game->concertPosterOverlay, nullptr);
  EXPECT_EQ(game->shellPage, "result");
}

TEST_F(ShareCard, AForeignReportKeepsLoadingAndAnUndecodablePictureOpensThePoster) {
  Boot({"--share-fault", "foreign-report"});
  Stand().AwaitPainted();
  Frame(20);
  EXPECT_EQ(Caption(), "Bild lädt …");
  // The fault is changed on the running share class, so a second Prepare is needed to produce a
  // picture under it. The button still offers sharing; only the overlay shows the difference, as
  // it lacks the exported picture.
  Stand().fault = "undecodable";
  game->shareCard->Prepare(game->catalog.songs[0], *game->lastRun, "Leicht", "Arcade", false,
                           Find("Ergebnis teilen")->GetComponent<engine::Button>(), nullptr);
  Stand().AwaitPainted();
  Frame(20);
  EXPECT_EQ(Caption(), "Bild teilen");
  game->OpenConcertPoster(nullptr, nullptr);
  Frame();
  ASSERT_NE(game->concertPosterOverlay, nullptr);
  EXPECT_EQ(FindBelow(game->concertPosterOverlay->Owner(), "Exactly the exported PNG"), nullptr);
}

TEST_F(ShareCard, AFailedShareOffersARetryThatPreparesAgain) {
  Boot();
  Stand().AwaitPainted();
  Frame(20);
  // The failure is set after the picture is ready, so it hits the share call and not the
  // preparation.
  Bridge::SetFailing(PlatformClasses::Share, "share", true);
  game->shareCard->Share();
  EXPECT_EQ(Caption(), "Bild erneut teilen");
  EXPECT_EQ(Find("Share status")->GetComponent<engine::Text>()->GetText(), TikoShareCard::FailureText);
  Bridge::SetFailing(PlatformClasses::Share, "share", false);
  // After a failure Share does not send again but prepares a new picture, so the caption goes back
  // to loading and the status line is emptied.
  game->shareCard->Share();
  EXPECT_EQ(Caption(), "Bild lädt …");
  EXPECT_EQ(Find("Share status")->GetComponent<engine::Text>()->GetText(), "");
  Stand().AwaitPainted();
  Frame(20);
  EXPECT_EQ(Caption(), "Bild teilen");
}

// The card is painted on a thread of its own; one that cannot be written reads as a failure with
// the painter's reason, and the retry paints it again.
TEST_F(ShareCard, ACardThePainterCannotWriteOffersARetry) {
  // Boot is not used here because the blocking folder must exist before the result screen starts
  // painting.
  Start();
  Frame(3);
  CreateFolders(app->DataPath() + "/share/card-1.png.part");  // a folder where the picture goes
  game->songIndex = 0;
  TikoRun run = SampleRun();
  run.song = game->catalog.songs[0].id;
  game->lastRun = run;
  game->ResultScreen();
  Stand().AwaitPainted();
  Frame(20);
  EXPECT_EQ(Caption(), "Bild erneut teilen");
  // Only the beginning is compared, since the painter's own reason follows it.
  EXPECT_TRUE(Find("Share status")
                  ->GetComponent<engine::Text>()
                  ->GetText()
                  .starts_with("Das Bild konnte nicht erstellt werden"));
  // The retry paints under the next number, card-2, so the folder that blocked card-1 is no longer
  // in its way.
  game->shareCard->Share();
  Stand().AwaitPainted();
  Frame(20);
  EXPECT_EQ(Caption(), "Bild teilen");
  EXPECT_TRUE(FileExists(app->DataPath() + "/share/card-2.png"));
}

TEST_F(ShareCard, ARefusalWithoutAReasonReadsTheGenericText) {
  // Under this fault the picture is still prepared; it is the share call that fails.
  Boot({"--share-fault", "refuse"});
  Stand().AwaitPainted();
  Frame(20);
  game->shareCard->Share();
  EXPECT_EQ(game->shareCard->failure, TikoShareCard::FailureText);
  EXPECT_EQ(Caption(), "Bild erneut teilen");
}

}  // namespace
}  // namespace tiko

namespace tiko {
namespace {

class ConcertPoster : public test::BootedGameTest {
 protected:
  // Inactive texts are collected too, so a match proves that the poster holds the text, not that
  // it is visible.
  std::vector<std::string> PosterTexts() {
    std::vector<std::string> texts;
    for (engine::Text* t : game->concertPosterOverlay->Owner().GetComponentsInChildren<engine::Text>(true))
      texts.push_back(t->GetText());
    return texts;
  }
  bool Shows(const std::string& text) {
    std::vector<std::string> texts = PosterTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

TEST_F(ConcertPoster, NamesTheSealFlowAndScoreAndDrawsEmptyBarsForNoNotes) {
  // In the first case practice hides the gold medal behind TRAINING, and a peak of 0 is shown as
  // 1× FLOW. The second has no misses and a peak of 5, which reads as flawless and as OVERDRIVE.
  struct Case {
    bool practice;
    int medal, misses, peak;
    const char* seal;
    const char* flow;
    const char* combo;
  } cases[] = {
      {true, 3, 2, 0, "TRAINING", "GENAUIGKEIT", "180× KOMBO  ·  1× FLOW"},
      {false, 3, 0, 5, "GOLD-SIEGEL", "FEHLERFREI · VOLLER FLOW", "180× KOMBO  ·  5× OVERDRIVE"},
  };
  for (const Case& c : cases) {
    game->practice = c.practice;
    TikoRun run = SampleRun();
    run.medal = c.medal;
    run.misses = c.misses;
    run.peakMultiplier = c.peak;
    game->BuildConcertPoster(&game->catalog.songs[0], run);
    EXPECT_TRUE(Shows(c.seal)) << c.seal;
    EXPECT_TRUE(Shows(c.flow)) << c.flow;
    EXPECT_TRUE(Shows(c.combo)) << c.combo;
    EXPECT_TRUE(Shows("123.456 PKT."));
    // Each poster is closed before the next is built, so the texts searched belong to one run
    // only.
    game->CloseConcertPoster();
  }
  // A default run has no notes to divide by, so each bar must end at 0 instead of at an undefined
  // share.
  TikoRun silent;
  game->BuildConcertPoster(&game->catalog.songs[0], silent);
  for (int i = 0; i < 4; ++i) {
    engine::Object* fill = FindBelow(game->concertPosterOverlay->Owner(), "Poster fill " + std::to_string(i));
    ASSERT_NE(fill, nullptr);
    EXPECT_FLOAT_EQ(engine::RectTransform::Of(*fill)->AnchorMax().x, 0);
  }
  engine::Object* grooves = FindBelow(game->concertPosterOverlay->Owner(), "Poster vinyl gold grooves");
  ASSERT_NE(grooves, nullptr);
  EXPECT_EQ(grooves->GetComponent<TikoVinylFrame>()->Mesh().CurrentVertCount(), 216 * 4);
  game->CloseConcertPoster();
  game->BuildConcertPoster(&game->catalog.songs[0], SampleRun());
  // 200 frames pass before the picture is taken, so it shows the poster at rest and not while it
  // opens.
  for (int i = 0; i < 200; ++i) Frame();
  Screenshot("concert-poster.png");
}

}  // namespace
}  // namespace tiko
