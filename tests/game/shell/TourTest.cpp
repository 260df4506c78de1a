// A new player's tour of the real headless game with scripted taps: every destination of home,
// every tab of the navigation bar and every row that opens a page. Each door must build its page's
// own element (not only set the page key), and the back key must lead where the back table says.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/library/LibraryGame.h"
#include "profile/TikoProfile.h"

namespace tiko::test {
namespace {

struct Door {
  const char* from;     // the page the door is on
  const char* door;     // the object the player taps
  const char* page;     // the page key it opens
  const char* element;  // an object name or a text that page builds itself
  const char* back;     // where the back key leads from there
};

// Overlays keep the page below: a door to one names the page it lies over.
constexpr Door kDoors[] = {
    {"home", "Home help", "help", "Zwei Daumen", "home"},
    {"home", "Home studio", "backstage", "Studio saving goal", "home"},
    {"home", "Home level", "progress", "Progress tab 0", "home"},
    {"home", "Einstellungen", "settings", "Settings introduction", "home"},
    {"home", "Song & Links", "song", "Songseite öffnen", "home"},
    {"home", "Hero practice", "practice", "Kurzübung", "home"},
    {"home", "V account", "wallet", "Wallet balance", "home"},
    {"home", "Home radio teaser", "radio-lobby", "DEIN LIVE-MOMENT", "home"},
    {"home", "Home play setup", "home", "Play setup sheet", "home"},
    {"home", "Home more modes", "home", "More play modes sheet", "home"},
    {"home", "Sammlung", "collection", "Full catalogue entry", "home"},
    {"home", "Live-Arena", "arena", "Live-Arena content", "home"},
    {"home", "Fortschritt", "progress", "Progress tab 0", "home"},
    {"collection", "Spielen", "home", "Hero play", "home"},
    {"settings", "Open stage 3D preview", "backstage", "Studio saving goal", "home"},
    {"settings", "Spielprinzip & Gesten ansehen", "help", "Zwei Daumen", "settings"},
    {"settings", "Bildzeiten & Messbericht", "graphics", "Bildzeiten", "settings"},
    {"settings", "Spielstand sichern & übertragen", "save-transfer", "Export save backup", "settings"},
    {"settings", "Offline-Songs & Speicher verwalten", "storage", "Offline overview", "collection"},
    {"settings", "Open app update", "settings", "Update card", "settings"},
    {"settings", "Konzert & Studio · Klangquellen", "credits", "Sound credits", "home"},
    {"progress", "Progress weekly", "weekly", "Weekly end", "progress"},
    {"progress", "Progress wallet", "wallet", "Wallet balance", "progress"},
    {"progress", "Progress streak", "streak", "Streak message", "progress"},
    {"progress", "Progress studio", "backstage", "Studio saving goal", "progress"},
    {"progress", "Progress tab 2", "progress", "Progress trophies", "home"},
    {"collection", "Collection filters", "collection-filters", "Collection filter sheet", "collection"},
    {"collection", "Zum Musikkatalog  ›", "discovery", "Discovery status", "collection"},
    {"collection-filters", "Collection genre filter", "collection-genres", "Alle Genres", "collection"},
    {"collection-filters", "Collection chapter filter", "collection-chapters", "Alle Kapitel", "collection"},
    {"collection-filters", "Collection storage", "storage", "Offline overview", "collection"},
    {"collection-filters", "Collection explore", "explore", "Explore collection link", "collection"},
    {"collection-filters", "Collection full catalogue", "discovery", "Discovery status", "collection"},
};

class TourTest : public LibraryGame {
 protected:
  void SetUp() override {
    BootWithOpenFeedSongs();
    game->profile->tutorialSeen = true;
    game->profile->statsConsent = 2;
    Frame(70);  // past the boot screen's fade
    Select("ketra-lom");
  }
  void Open(const std::string& page) {
    const std::map<std::string, std::function<void()>> openers{
        {"home", [this] { game->MainMenu(); }},
        {"settings", [this] { game->BuildStudioSettings(); }},
        {"progress",
         [this] {
           game->progressTab = 0;
           game->ProgressScreen();
         }},
        {"collection", [this] { game->Collection(); }},
        {"collection-filters", [this] { game->CollectionFilterScreen(); }},
    };
    openers.at(page)();
    Frame(3);
  }
  // Over the whole interface, overlays included.
  engine::Object* Anywhere(const std::string& name) const { return FindBelow(game->canvas->Owner(), name); }
  bool Built(const std::string& element) const {
    if (Anywhere(element) != nullptr) return true;
    auto texts = game->canvas->Owner().GetComponentsInChildren<engine::Text>();
    return std::any_of(texts.begin(), texts.end(), [&](engine::Text* t) { return t->GetText() == element; });
  }
  static bool Below(engine::Object& object, engine::Object& root) {
    for (engine::Object* at = object.Parent(); at != nullptr; at = at->Parent())
      if (at == &root) return true;
    return false;
  }
  // Scrolls the page's list until the door's middle lies inside its view.
  void Reach(engine::Object& door) {
    engine::ScrollRect* list = game->shellScroll;
    if (list == nullptr || !Below(door, list->Owner())) return;
    auto& view = *engine::RectTransform::Of(list->Owner());
    for (int step = 0; step <= 40; ++step) {
      list->SetVerticalNormalizedPosition(1 - static_cast<float>(step) / 40);
      list->StopMovement();
      Frame();
      engine::Vector2 at = Centre(door);
      float low = view.LocalToWorld(view.GetRect().Min()).y, high = view.LocalToWorld(view.GetRect().Max()).y;
      if (at.y > low + 20 && at.y < high - 20) return;
    }
  }
  bool OverlayOpen() const {
    return game->playSetupOverlay != nullptr || game->updateNotice != nullptr || game->ArenaOpen();
  }
};

TEST_F(TourTest, EveryDoorBuildsItsOwnPageAndBackLeadsOn) {
  for (const Door& d : kDoors) {
    SCOPED_TRACE(std::string(d.from) + " → " + d.door);
    Open(d.from);
    ASSERT_EQ(game->shellPage, d.from);
    engine::Object* door = Anywhere(d.door);
    ASSERT_NE(door, nullptr);
    ASSERT_TRUE(door->ActiveInHierarchy());
    Reach(*door);
    Tap(*door);
    Frame(6);
    EXPECT_EQ(game->shellPage, d.page);
    EXPECT_TRUE(Built(d.element)) << "the page's own " << d.element;
    PressEscape();
    Frame(6);
    EXPECT_FALSE(OverlayOpen());
    EXPECT_EQ(game->shellPage, d.back);
    game->StopGameplay();
  }
}

}  // namespace
}  // namespace tiko::test
