// The settings page's last row on a game whose feed announces a newer app: the row grows to hold
// the button that opens the announced page, and that button opens exactly that page.

#include <gtest/gtest.h>

#include "base/Json.h"
#include "engine/app/App.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/library/LibraryGame.h"

namespace tiko::test {
namespace {

class StudioLinks : public LibraryGame {};

TEST_F(StudioLinks, ANewerAppInTheFeedAddsItsButtonWhichOpensTheAnnouncedPage) {
  SongFeed feed = JsonRead<SongFeed>(FeedText(kFeedFile));
  feed.latestVersion = "99.0";
  feed.updateUrl = server->BaseAddress() + "/tiko/";
  ScriptFeed(JsonWrite(feed));
  Boot();
  ASSERT_TRUE(game->HasAppUpdate()) << game->latestVersion << " " << game->updateUrl;
  game->BuildStudioSettings();
  Frame(40);
  engine::Object* row = Find("Studio links");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetComponent<engine::LayoutElement>()->preferredHeight, 210);
  engine::Object* open = nullptr;
  for (engine::Button* button : row->GetComponentsInChildren<engine::Button>())
    if (button->Owner().GetComponentInChildren<engine::Text>()->GetText() == "Neue App-Version 99.0 öffnen")
      open = &button->Owner();
  ASSERT_NE(open, nullptr);
  engine::ScrollRect* list = game->shellScroll;
  list->SetVerticalNormalizedPosition(0);
  list->StopMovement();
  Frame(2);
  Tap(*open);
  EXPECT_EQ(app->OpenedUrls(), std::vector<std::string>{feed.updateUrl});
}

}  // namespace
}  // namespace tiko::test
