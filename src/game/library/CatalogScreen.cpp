// The catalog page ("Neue Auftritte"): what the feed brings, the refresh button, a song update
// that waits for its package, and the app update hint.

#include "engine/app/App.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoPreview.h"
#include "game/shell/TikoGame.h"

namespace tiko {

// Lays out the page from the state it finds: the status text, the busy flag, a waiting song update
// and a newer app version each decide what is drawn. Play and the song preview are stopped before
// the page is built. The status text and the refresh button are kept in fields, so they stay
// reachable while a refresh runs.
void TikoGame::CaptionSize(engine::Button& button, int size) {
  if (auto* caption = button.Owner().GetComponentInChildren<engine::Text>(true)) caption->SetFontSize(size);
}

void TikoGame::CatalogScreen() {
  StopGameplay();
  if (songPreview != nullptr) songPreview->Stop(true);
  engine::RectTransform* page = Shell("Neue Auftritte", "catalog", false);
  Copy("DEIN SPIEL WÄCHST MIT", *page, 27, 0, 0.82f, 1, 0.055f, true, engine::TextAnchor::MiddleLeft)->SetColor(gold);
  Copy(
      "Neue Songs entdecken und Notenblätter automatisch aktuell halten. Musik lädst du einmal pro neuem Song "
      "herunter.",
      *page, 34, 0, 0.66f, 1, 0.13f, false, engine::TextAnchor::MiddleLeft);
  Copy(
      "Deine vorhandenen Songs, Medaillen und Freischaltungen bleiben erhalten. Geladene Songs sind auch offline "
      "spielbar.",
      *page, 29, 0, 0.48f, 1, 0.14f, false, engine::TextAnchor::MiddleLeft)
      ->SetColor(muted);
  catalogStatus = Copy(catalogMessage, *page, 28, 0, 0.36f, 1, 0.1f, false, engine::TextAnchor::MiddleCenter);
  catalogStatus->SetColor(gold);
  refreshCatalogButton = ActionButton(
      catalogBusy ? "Wird geprüft …" : "Spielkatalog aktualisieren", *page,
      [this] {
        // The press asks for catalogBusy again, because the caption and the interactable state
        // date from the moment the page was built.
        if (!catalogBusy) StartRoutine(RefreshCatalog(false, std::nullopt));
      },
      0, 0.27f, 1, 0.07f, true);
  refreshCatalogButton->SetInteractable(!catalogBusy);
  if (std::optional<Song> pending = PendingSongUpdate()) {
    // The handler keeps a copy of the id, not an index, and searches the catalog when pressed, so
    // a catalog that changed in between still gives the right song. If no song has the id,
    // songIndex keeps its value and PackageScreen opens with it.
    const std::string id = pending->id;
    engine::Button* update = ActionButton(
        "Song-Update laden · " + pending->title, *page,
        [this, id] {
          for (std::size_t i = 0; i < catalog.songs.size(); ++i)
            if (catalog.songs[i].id == id) songIndex = static_cast<std::int32_t>(i);
          PackageScreen();
        },
        0, 0.19f, 1, 0.06f, false);
    CaptionSize(*update, 26);
  }
  ActionButton(
      "Zur Sammlung · " + std::to_string(catalog.songs.size()) + " Songs", *page, [this] { Collection(); }, 0, 0.105f,
      1, 0.06f, false);
  // The version in the caption is fixed when the page is built, while updateUrl is read at the
  // press.
  if (HasAppUpdate())
    ActionButton(
        "App " + latestVersion + " · Update öffnen", *page, [this] { engine::App::Current()->OpenUrl(updateUrl); }, 0,
        0.025f, 1, 0.055f, false);
}

}  // namespace tiko
