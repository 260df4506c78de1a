// The song page: the cover, title and genre line, the player's medals in both modes, and the ways
// out of the game. Every outside address passes the song-link check before the platform opens it;
// a refused one never leaves the app.

#include <array>
#include <optional>

#include "base/Log.h"
#include "base/NumberFormat.h"
#include "base/Text.h"
#include "core/catalog/SongConnections.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoPreview.h"
#include "game/results/TikoMedals.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Builds the song page from the selected song, the player's records and the link data, and handles
// its taps. ShowSongDetails lays the page out from top to bottom; BuildDualRecords draws one panel
// per mode and MedalCell fills three cells in each, labelled here by difficulty number 0 to 2. The
// link buttons lead to OpenSongLink, which writes a refusal into externalStatus, the line
// ShowSongDetails put on the page. songDetailsFromResult remembers where the player came from,
// also for the way back from the songbook.
constexpr std::array<const char*, 3> kLevelLabels{"LEICHT", "NORMAL", "SCHWER"};
constexpr engine::Color kLockedLabel{0.52f, 0.57f, 0.6f, 0.75f};

}  // namespace

// Clears the discovery origin even when no song is selected; in that case no page is built.
void TikoGame::SongDetails(bool fromResult) {
  songDetailsFromDiscovery = false;
  if (const Song* song = SelectedSong()) ShowSongDetails(*song, fromResult);
}

// Points under 1000 are written in full; from there the integer division drops the rest and never
// rounds up: 999 stays 999, 1999 becomes 1k and 123456 becomes 123k.
std::string TikoGame::MedalPoints(std::int32_t points) {
  if (points < 1000) return NumberFormat::German().Format(static_cast<double>(points), "N0");
  return NumberFormat::German().Format(static_cast<double>(points / 1000), "N0") + "k";
}

// Looks the song up by its id first and by its web id second. Without a match the record gets just
// the song's own website and web id, so the page falls back to the artist pages and the general
// hint.
SongConnection TikoGame::ConnectionOf(const Song& song) const {
  if (const SongConnection* found = connections.Find(song.id)) return *found;
  if (const SongConnection* found = connections.FindByWeb(song.webId)) return *found;
  SongConnection plain;
  plain.website = song.website;
  plain.webId = song.webId;
  return plain;
}

void TikoGame::ShowSongDetails(const Song& song, bool fromResult) {
  songDetailsFromResult = fromResult;
  if (songPreview != nullptr) songPreview->Stop(true);
  const SongConnection link = ConnectionOf(song);
  engine::RectTransform* page = Shell("Dein Song", "song", false);
  RankBackdrop(*page, profile->SongMedal(song.id, difficulty));
  CoverArt(*page, song, 0.2f, 0.635f, 0.6f, 0.245f);
  Copy(song.title, *page, 42, 0, 0.53f, 1, 0.056f, true, engine::TextAnchor::MiddleCenter);
  std::string genre = ListedGenre(song);
  if (song.duration > 0) genre += "  ·  " + Duration(PlayDuration(song));
  Copy(genre, *page, 23, 0, 0.498f, 1, 0.032f, false, engine::TextAnchor::MiddleCenter)->SetColor(muted);
  BuildDualRecords(*page, song.id, 0.376f, 0.118f);
  engine::Button* book = ActionButton(
      "Songheft · Text & Partitur", *page, [this] { SongbookScreen(); }, 0, 0.312f, 1, 0.054f, false);
  book->Owner().SetName("Songseite öffnen");
  Glyph("external", *engine::RectTransform::Of(book->Owner()), ink, 0.89f, 0.29f, 0.055f, 0.42f);
  SongLinkButtons(*page, song, link);
  externalStatus = Copy(link.releaseNote.empty() ? "Öffnet die Website oder deine Musik-App." : link.releaseNote, *page,
                        22, 0, 0.065f, 1, 0.048f, false, engine::TextAnchor::MiddleCenter);
  externalStatus->SetColor(muted);
  ActionButton(
      fromResult ? "Zurück zum Ergebnis" : "Zurück zum Song", *page, [this] { BackFromSong(); }, 0, 0, 1, 0.052f,
      false);
}

void TikoGame::SongLinkButtons(engine::RectTransform& page, const Song& song, const SongConnection& link) {
  const GameServer server = ConfiguredServer();
  engine::Button* website = ActionButton(
      ToUpperInvariant(server.host) + " · Offizielle Website & Radio", page,
      [this, address = server.Origin() + "/"] { OpenSongLink(address); }, 0, 0.25f, 1, 0.058f, true);
  website->Owner().SetName("Offizielle Website & Radio");
  website->Owner().GetComponentInChildren<engine::Text>()->SetFontSize(26);
  // Address and caption hang on the same test, so a song without its own Spotify link gets the
  // artist's address together with the artist's caption.
  const std::string spotify = link.spotify.empty() ? connections.spotifyArtist : link.spotify;
  LinkButton(page, "Spotify öffnen", link.spotify.empty() ? "OSTRABEL auf Spotify" : link.spotifyLabel, spotify,
             0.192f);
  // A locked song does not show its video, and a link that fails the check is treated as if there
  // were none: both cases get the artist's channel. OpenSongLink checks the address once more on
  // the tap.
  const bool hasVideo = SongOpen(song) && SongConnections::SafeUrl(link.youtube, server);
  LinkButton(page, "YouTube öffnen", hasVideo ? "Offizielles 4K-Musikvideo auf YouTube" : "OSTRABEL auf YouTube",
             hasVideo ? link.youtube : connections.youtubeArtist, 0.123f)
      ->SetBestFit(true, 22, 28);
}

// Copies the address into the tap handler, which runs after the caller's string is gone, and
// returns the caption so that a caller can restyle it, as the YouTube button does.
engine::Text* TikoGame::LinkButton(engine::RectTransform& page, const std::string& name, const std::string& caption,
                                   const std::string& address, float y) {
  engine::Button* button = ActionButton(
      caption, page, [this, address] { OpenSongLink(address); }, 0, y, 1, 0.055f, false);
  button->Owner().SetName(name);
  auto& rect = *engine::RectTransform::Of(button->Owner());
  Glyph("external", rect, muted, 0.91f, 0.28f, 0.045f, 0.44f);
  engine::Text* text = button->Owner().GetComponentInChildren<engine::Text>();
  text->SetFontSize(28);
  return text;
}

void TikoGame::OpenSongLink(const std::string& url) {
  if (SongConnections::SafeUrl(url, ConfiguredServer())) {
    // The preview ends only once the address has passed; a refused link leaves it playing.
    if (songPreview != nullptr) songPreview->Stop(true);
    engine::App::Current()->OpenUrl(url);
    return;
  }
  if (externalStatus != nullptr) externalStatus->SetText("Dieser Link ist gerade nicht verfügbar.");
  LogWarning("Rejected unsupported music link.");
}

void TikoGame::RankBackdrop(engine::RectTransform& body, std::int32_t rank) {
  if (rank <= 0) return;
  engine::Color accent = TikoRankStyle::Accent(rank);
  accent.a = 0.16f;
  engine::RectTransform* wash = FixedPanel("Rank atmosphere", body, accent, 0, 0, 1, 1);
  // Siblings are drawn in order, so as the first one the wash lies behind the page's other parts.
  wash->Owner().SetAsFirstSibling();
  wash->Owner().GetComponent<engine::Image>()->raycastTarget = false;
}

void TikoGame::BuildDualRecords(engine::RectTransform& parent, const std::string& song, float y, float height) {
  for (int mode = 0; mode < 2; ++mode) {
    const bool arcade = mode == 0;
    const std::string label = arcade ? "ARCADE" : "VOLLER SONG";
    const int medals = profile->ModeSummary(song, arcade).Medals;
    engine::RectTransform* panel = FixedPanel(label + " record", parent, {0.045f, 0.065f, 0.078f, 0.96f}, 0,
                                              arcade ? y + 0.51f * height : y, 1, 0.47f * height);
    FinishPanel(*panel, medals > 0);
    // The full song has to be earned in Arcade first; until then its panel shows that condition in
    // place of the medal count, and its cells without a medal read as locked.
    const bool playable = arcade || profile->CanPlayFull(song);
    engine::Text* title = Copy(label, *panel, 17, 0.022f, 0.48f, 0.21f, 0.44f, true, engine::TextAnchor::MiddleLeft);
    title->SetBestFit(true, 13, 20);
    title->SetColor(playable ? gold : muted);
    engine::Text* count = Copy(playable ? std::to_string(medals) + "/3 Medaillen" : "Ab 50 % Arcade", *panel, 14,
                               0.022f, 0.08f, 0.21f, 0.38f, false, engine::TextAnchor::MiddleLeft);
    count->SetBestFit(true, 11, 18);
    count->SetColor(medals == 3 ? gold : muted);
    for (int level = 0; level < 3; ++level) MedalCell(*panel, song, level, arcade, playable);
  }
}

void TikoGame::MedalCell(engine::RectTransform& panel, const std::string& song, int level, bool arcade, bool playable) {
  const std::string label = kLevelLabels[static_cast<std::size_t>(level)];
  // No record and a record without a medal both give rank 0. A medal outranks the lock: a cell
  // with one shows its result even when the level cannot be played now.
  const std::optional<TikoRecord> record = profile->ModeBest(song, level, arcade);
  const int rank = record ? record->medal : 0;
  const bool open = playable && profile->CanPlay(song, level);
  engine::Color face{0.032f, 0.048f, 0.058f, 0.92f};
  if (rank > 0) {
    const engine::Color accent = TikoRankStyle::Accent(rank);
    face = {0.025f + 0.2f * accent.r, 0.035f + 0.2f * accent.g, 0.045f + 0.2f * accent.b, 0.96f};
  }
  engine::RectTransform* cell =
      FixedPanel(label + " medal cell", panel, face, 0.24f + 0.25f * static_cast<float>(level), 0.09f, 0.24f, 0.82f);
  FinishPanel(*cell, rank >= 3);
  RankBadge(*cell, rank, 0.03f, 0.1f, 0.26f, 0.8f);
  const std::string name = rank > 0 ? label + " · " + ShortRankTag(rank) : label;
  engine::Text* title = Copy(name, *cell, 12, 0.31f, 0.5f, 0.66f, 0.42f, true, engine::TextAnchor::MiddleLeft);
  title->SetBestFit(true, 11, 17);
  title->SetColor(rank > 0 ? TikoRankStyle::Accent(rank) : open ? cream : kLockedLabel);
  // The record is read only with a rank above 0, which proves that it exists. An accuracy of 98.5
  // and 123456 points read 98,5 % · 123k.
  const std::string status =
      rank > 0 ? NumberFormat::German().Format(record->best_accuracy, "0.0") + " % · " + MedalPoints(record->score)
      : open   ? "Noch offen"
               : "Gesperrt";
  engine::Text* line = Copy(status, *cell, 12, 0.31f, 0.08f, 0.66f, 0.4f, false, engine::TextAnchor::MiddleLeft);
  line->SetBestFit(true, 11, 17);
  line->SetColor(rank > 0 ? cream : muted);
}

void TikoGame::SoundCredits() {
  engine::RectTransform* page = Shell("Klangquellen", "credits", false);
  engine::RectTransform* list = Scroller(*page, 0.1f, 0.86f);
  // The row's height is fixed, whatever the length of the text. The list ends at 0.1, which leaves
  // the strip below it for the back button.
  engine::RectTransform* row = Row(*list, "Sound credits", 1240);
  const std::string credits =
      engine::Resources::LoadText("Tiko/Celebration/Credits").value_or("Quellennachweise fehlen.");
  engine::Text* text = Copy(credits, *row, 26, 0.04f, 0.025f, 0.92f, 0.95f, false, engine::TextAnchor::UpperLeft);
  text->SetHorizontalOverflow(engine::HorizontalWrapMode::Wrap);
  ActionButton(
      "Zurück", *page, [this] { Settings(); }, 0, 0.025f, 1, 0.065f, true);
}

}  // namespace tiko
