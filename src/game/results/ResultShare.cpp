// The result page's share button, the full-screen preview of the exported picture and the way to
// the concert poster when there is no picture to show.

#include <algorithm>

#include "base/Files.h"
#include "base/Log.h"
#include "core/catalog/Song.h"
#include "engine/app/App.h"
#include "engine/assets/ImageCodec.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/results/ResultParts.h"
#include "game/results/TikoShareCard.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;

// A result page gets its share button here, and pressing it opens a full-screen overlay.
// BuildResultShare hands the button, a status text and the run to shareCard. A later press goes
// through OpenConcertPoster, which closes the current overlay, tries ShowPreparedShareCard and
// builds the concert poster only if that returns false. The two sides meet in shareCard->Last,
// which names the exported picture and says whether it is ready.
constexpr std::uint64_t MaxPreviewBytes = 16ull << 20;
// A small compressed file can still unpack to a huge picture, so the sides are limited separately
// from the byte count.
constexpr int MaxPreviewSide = 4096;

// The exported picture, read only from inside the data folder and within size limits.
std::shared_ptr<engine::Texture2D> LoadPreview(const std::string& dataFolder, const std::string& path) {
  // The folder test comes before the file is looked up or read. Null means "no picture" and sends
  // the caller to the poster.
  if (dataFolder.empty() || !IsInsideFolder(dataFolder, path) || !FileExists(path)) return nullptr;
  std::vector<std::uint8_t> bytes = ReadBytes(path, MaxPreviewBytes);
  engine::DecodedImage image = engine::ImageCodec::Decode(bytes);
  if (image.width > MaxPreviewSide || image.height > MaxPreviewSide) return nullptr;
  return engine::Texture2D::FromImage(bytes);
}

}  // namespace

std::string TikoGame::ShareModeText(const Song* song, const TikoRun& run) const {
  std::string mode;
  // Encore is tested first, so a run that is both encore and gig is named after the encore.
  if (run.encore) {
    mode = "Encore-Master";
  } else if (gigResult) {
    mode = "Tages-Gig";
  } else {
    int level = std::clamp(run.difficulty, 0, 3);
    std::optional<std::string> full = song != nullptr ? song->Revision(level, false) : std::nullopt;
    // It counts as the full song only when the run's key carries the song's own non-empty revision
    // for that level. A missing song or revision falls back to Arcade.
    mode = full && !full->empty() && *full == KeyRevision(run.key) ? "Voller Song" : "Arcade";
  }
  // This is independent of the branch above: an encore run with gigResult set still gets the three
  // titles appended. Without exactly three gig songs the subtitle is empty and the mode stands
  // alone.
  std::string subtitle = gigResult ? GigSongsSubtitle() : "";
  return subtitle.empty() ? mode : mode + " · " + subtitle;
}

engine::Button* TikoGame::BuildResultShare(RectTransform& body, const Song* song, TikoRun& run) {
  // noteSkin stands for all four cosmetics: if it is set, the run keeps its own look, otherwise
  // all four come from the profile. They are written into the caller's run, so they must be filled
  // in before Prepare reads it.
  if (run.noteSkin.empty()) {
    run.noteSkin = profile->equippedNoteSkin;
    run.padSkin = profile->equippedPadSkin;
    run.hitEffect = profile->equippedHitEffect;
    run.finish = profile->equippedFinish;
  }
  if (run.theme.empty()) run.theme = profile->stageTheme;
  // The action passes nulls instead of capturing song and run, so OpenConcertPoster looks both up
  // when the button is pressed and no reference outlives this call.
  engine::Button* button = ActionButton(
      "Bild teilen", body, [this] { OpenConcertPoster(nullptr, nullptr); }, 0.59f, 0.905f, 0.255f, 0.041f, false);
  button->Owner().SetName("Ergebnis teilen");
  results::TextOf(*button)->SetFontSize(24);
  engine::Text* status = Copy("", body, 18, 0.46f, 0.887f, 0.54f, 0.032f, false, TextAnchor::MiddleRight);
  status->Owner().SetName("Share status");
  status->SetColor(muted);
  if (shareCard != nullptr && song != nullptr) {
    int level = std::clamp(difficulty, 0, 3);
    shareCard->Prepare(*song, run, difficultyNames[static_cast<std::size_t>(level)], ShareModeText(song, run), practice,
                       button, status);
  }
  return button;
}

bool TikoGame::ShowPreparedShareCard() {
  if (shareCard == nullptr || !shareCard->Last || !shareCard->Last->ready || shareCard->Last->path.empty())
    return false;
  std::shared_ptr<engine::Texture2D> texture;
  // A read or decode error is only logged. The texture stays null and the player gets the poster
  // instead.
  try {
    texture = LoadPreview(shareCard->dataFolder, shareCard->Last->path);
  } catch (const std::exception& error) {
    LogWarning(std::string("Share-Vorschau konnte nicht gelesen werden: ") + error.what());
  }
  // Nothing has been built up to here, so returning false leaves no half-made overlay under the
  // poster.
  if (!texture) return false;
  concertPosterTexture = texture;
  RectTransform* overlay = FixedPanel("Actual story card preview", *RectTransform::Of(canvas->Owner()),
                                      {0.006f, 0.01f, 0.015f, 0.98f}, 0, 0, 1, 1);
  concertPosterOverlay = overlay;
  RectTransform* frame = FixedPanel("Story safe frame", *overlay, {0, 0, 0, 0}, 0, 0, 1, 1);
  results::IgnoreTouches(*frame);
  Box bounds = CurrentMenuBounds();
  // Anchor takes two corners, not a size, hence the sums. The overlay still covers the whole
  // canvas; only its content keeps to the menu bounds.
  Anchor(*frame, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height);
  Copy("DEINE STORY-CARD", *frame, 25, 0.03f, 0.94f, 0.94f, 0.04f, true, TextAnchor::MiddleCenter)->SetColor(gold);
  std::string subtitle = gigResult ? GigSongsSubtitle() : "";
  if (!subtitle.empty()) {
    engine::Text* line = Copy(subtitle, *frame, 17, 0.03f, 0.906f, 0.94f, 0.03f, true, TextAnchor::MiddleCenter);
    line->SetColor(cream);
    line->Owner().SetName("Poster gig setlist");
  }
  // The mount spans 0.2 to 0.9 of the frame, between the share button, which ends at 0.173, and
  // the setlist line, which starts at 0.906.
  RectTransform* mount = FixedPanel("Story card mount", *frame, {0, 0, 0, 0}, 0.04f, 0.2f, 0.92f, 0.7f);
  results::IgnoreTouches(*mount);
  RectTransform* picture = RectTransform::Of(*engine::Object::Create("Exactly the exported PNG", &mount->Owner()));
  Anchor(*picture, 0, 0, 1, 1);
  auto* image = picture->Owner().AddComponent<engine::RawImage>();
  image->SetTexture(texture);
  image->raycastTarget = false;
  auto* fitter = picture->Owner().AddComponent<engine::AspectRatioFitter>();
  fitter->SetAspectMode(engine::AspectMode::FitInParent);
  // A 1080 by 1920 picture gives 0.5625. The lower limit of 1 prevents a division by zero.
  fitter->SetAspectRatio(static_cast<float>(texture->Width()) / static_cast<float>(std::max(texture->Height(), 1)));
  ActionButton(
      "Jetzt als Bild teilen", *frame, [this] { shareCard->Share(); }, 0.04f, 0.108f, 0.92f, 0.065f, true)
      ->Owner()
      .SetName("Confirm poster share");
  ActionButton(
      "Zurück zum Ergebnis", *frame, [this] { CloseConcertPoster(); }, 0.04f, 0.028f, 0.92f, 0.06f, false)
      ->Owner()
      .SetName("Close concert poster");
  return true;
}

void TikoGame::OpenConcertPoster(const Song* song, const TikoRun* run) {
  CloseConcertPoster();
  // A prepared card wins even when the caller passed a song and run.
  if (ShowPreparedShareCard()) return;
  // The local copy keeps the song alive for the pointer passed to BuildConcertPoster below.
  std::optional<Song> resultSong = song != nullptr ? std::optional<Song>(*song) : ResultSong();
  const TikoRun* shown = run != nullptr ? run : lastRun ? &*lastRun : nullptr;
  if (shown == nullptr) return;
  BuildConcertPoster(resultSong ? &*resultSong : nullptr, *shown);
}

}  // namespace tiko
