// The players' leaderboard of a song (with the artist's target row and the player's own record) or
// the shared day podium of the daily gig, as the arena server answers it.

#include <algorithm>

#include "engine/scene/Object.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/online/TikoArenaClient.h"
#include "game/results/ResultParts.h"
#include "game/results/ResultTexts.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoArtistChallenge.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;

// PlayerLeaderboard builds the page with an empty list, requests the board and returns; the answer
// arrives later in ShowBoard, which sets the status line and fills the rows. boardToken ties an
// answer to the page that asked for it, and boardIsDaily and boardReturnResult remember how the
// page was opened, for the row layout and the way back. A daily board prints the ranks the server
// sent, while a song board counts its own places because the artist's row is inserted among the
// players. The entries therefore have to arrive with the highest score first.
constexpr std::size_t MaxBoardRows = 100;

// Names and aliases come from other players: shown as written, never as markup.
engine::Text* Plain(engine::Text* text) {
  text->SetRichText(false);
  text->SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
  return text;
}

// For example, an accuracy of 97.5 with a combo of 210 gives one decimal, the percent sign and
// "210 Kombo" in a single line.
std::string EntryTag(const CompetitionEntry& entry) {
  return results::OneDecimal(entry.accuracy) + " % · " + std::to_string(entry.combo) + " Kombo";
}

}  // namespace

void TikoGame::PlayerLeaderboard(bool fromResult, bool daily) {
  CaptureSongOrigin();
  boardReturnResult = fromResult;
  boardIsDaily = daily;
  const Song* song = SelectedSong();
  RectTransform* body = Shell(daily ? "Tages-Podium" : "Spieler · Top 10", "leaderboard", false);
  // Shell can return no body; the page is then abandoned before the token is raised or a request
  // is sent.
  if (body == nullptr) return;
  // Each opened page takes a new number. If board 1 is still loading when board 2 opens, the
  // answer for 1 finds boardToken at 2 and is dropped instead of filling the wrong list.
  std::int32_t token = ++boardToken;
  // Clamping to 0 to 3 keeps the index valid for both difficultyNames and difficultyKeys.
  int level = std::clamp(difficulty, 0, 3);
  std::string mode = daily ? "daily" : profile->arcadeMode ? "arcade" : "full";

  Copy(daily             ? "DREI SONGS. EIN GEMEINSAMES PODIUM."
       : song != nullptr ? song->title
                         : "",
       *body, 32, 0, 0.79f, 1, 0.07f, true, TextAnchor::MiddleCenter)
      ->SetColor(gold);
  std::string line = difficultyNames[static_cast<std::size_t>(level)] + " · " +
                     (daily                 ? "Gemeinsame Tages-Setlist"
                      : profile->arcadeMode ? "Arcade"
                                            : "Voller Song");
  Copy(line, *body, 24, 0, 0.745f, 1, 0.035f, false, TextAnchor::MiddleCenter)->SetColor(muted);
  engine::Text* status =
      Copy("Rangliste wird geladen …", *body, 24, 0, 0.68f, 1, 0.04f, false, TextAnchor::MiddleCenter);
  status->Owner().SetName("Board status");
  RectTransform* list = Scroller(*body, 0.17f, 0.67f);
  if (!daily) {
    WidenSongBoard(*body);
    status->SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
  }

  // The page may be destroyed before the answer comes, so the callback holds Refs that test false
  // once their object is gone, not raw pointers. The song id is copied for the same reason.
  engine::Ref<engine::Text> statusRef(status);
  engine::Ref<RectTransform> listRef(list);
  std::string songId = song != nullptr ? song->id : "";
  StartRoutine(
      arenaClient->GetBoard(songId, difficultyKeys[static_cast<std::size_t>(level)], mode,
                            [this, token, statusRef, listRef, songId](const std::optional<CompetitionBoard>& board) {
                              if (token != boardToken || shellPage != "leaderboard" || !statusRef || !listRef) return;
                              ShowBoard(*statusRef, *listRef, songId, board);
                            }));

  Copy("Spielergebnisse werden auf Plausibilität geprüft. Keine zertifizierte Wettkampfwertung.", *body, 19, 0, 0.117f,
       1, 0.04f, false, TextAnchor::MiddleCenter)
      ->SetColor(muted);
  engine::Button* next =
      daily ? ActionButton(
                  "Zur Tages-Setlist", *body, [this] { OpenGigLobbyPage(); }, 0, 0.065f, 1, 0.046f, false)
            : ActionButton(
                  "Künstlerziel & mein Rekord", *body, [this, fromResult] { ArtistLeaderboard(fromResult); }, 0, 0.065f,
                  1, 0.046f, false);
  results::TextOf(*next)->SetFontSize(24);
  std::string back = fromResult ? "Zurück zum Ergebnis" : daily ? "Zur Tages-Setlist" : SongReturnLabel();
  ActionButton(
      back, *body, [this] { BackFromPlayerBoard(); }, 0, 0.005f, 1, 0.05f, true);
}

// Both parts are looked up by name and skipped when absent. Their upper edge must stay equal at
// 0.6807 so the position track matches the scroll area; the track keeps its lower edge and moves
// just outside the right border.
void TikoGame::WidenSongBoard(RectTransform& body) {
  // The song board spans the full width and reaches a little higher than the podium.
  if (RectTransform* area = NamedRect(body, "Scroll area")) area->SetAnchorMax({1, 0.6807f});
  if (RectTransform* track = NamedRect(body, "List position")) {
    track->SetAnchorMin({1.008f, track->AnchorMin().y});
    track->SetAnchorMax({1.017f, 0.6807f});
  }
}

void TikoGame::ShowBoard(engine::Text& status, RectTransform& list, const std::string& songId,
                         const std::optional<CompetitionBoard>& board) {
  // A static empty list gives the reference below something lasting to bind to when no board
  // arrived.
  static const std::vector<CompetitionEntry> none;
  const std::vector<CompetitionEntry>& entries = board ? board->entries : none;
  auto found = std::find_if(catalog.songs.begin(), catalog.songs.end(), [&](const Song& s) { return s.id == songId; });
  const Song* song = found != catalog.songs.end() ? &*found : nullptr;
  // The daily podium has no artist mark, as it covers a setlist and not a single song.
  const ArtistMark* mark = !boardIsDaily && song != nullptr ? ArtistMarkFor(*song) : nullptr;
  // No board at all means the request failed, which is told apart from a board that arrived empty.
  // An empty one invites the player to beat the artist only if a target exists.
  if (!board)
    status.SetText("Offline · später erneut versuchen");
  else if (!entries.empty())
    status.SetText("Echte Spieler · je ein Bestwert · aktuelle Partitur");
  else if (mark != nullptr)
    status.SetText("Noch kein Spieler · schlag OSTRABEL als Erste/r");
  else
    status.SetText("Noch kein Spieler-Ergebnis · die Bühne gehört dir");
  std::size_t shown = std::min(entries.size(), MaxBoardRows);
  if (boardIsDaily) {
    for (std::size_t i = 0; i < shown; ++i) PodiumRow(list, entries[i]);
    return;
  }
  // The player's best is read from the local profile, so the song board can show it even when the
  // server did not answer.
  SongBoardRows(list, std::span(entries.data(), shown), mark,
                profile->ScoreBest(ScoreKey(songId, std::clamp(difficulty, 0, 3))));
}

void TikoGame::PodiumRow(RectTransform& list, const CompetitionEntry& entry) {
  RectTransform* row = Row(list, "Player rank " + std::to_string(entry.rank), 112);
  Copy(results::TwoDigits(entry.rank), *row, 29, 0.025f, 0.3f, 0.1f, 0.45f, true, TextAnchor::MiddleLeft)
      ->SetColor(gold);
  Plain(Copy(entry.alias, *row, 29, 0.15f, 0.43f, 0.52f, 0.42f, true, TextAnchor::MiddleLeft));
  Copy(EntryTag(entry), *row, 21, 0.15f, 0.1f, 0.53f, 0.26f, false, TextAnchor::MiddleLeft)->SetColor(muted);
  Copy(results::Grouped(entry.score), *row, 29, 0.67f, 0.22f, 0.3f, 0.54f, true, TextAnchor::MiddleRight)
      ->SetColor(gold);
}

// Merges the artist's target into the players' list. With a target of 5000 and scores of 7000,
// 5000 and 3000, the rows are 7000 on place 1, the artist on 2, then 5000 on 3 and 3000 on 4: on a
// tie the artist stands first, so a player has to exceed the target to pass.
void TikoGame::SongBoardRows(RectTransform& list, std::span<const CompetitionEntry> entries, const ArtistMark* mark,
                             std::int32_t best) {
  int place = 0;
  // Without a mark the artist counts as already placed, so artistRow, which dereferences mark, is
  // not called.
  bool artistPlaced = mark == nullptr, ownShown = false;
  auto artistRow = [&] {
    BoardRow(list, "Player rank OSTRABEL", results::TwoDigits(++place), "OSTRABEL [Artist]",
             "Künstlerziel · " + results::OneDecimal(mark->accuracy) + " %", mark->target, true);
    artistPlaced = true;
  };
  for (const CompetitionEntry& entry : entries) {
    if (!artistPlaced && mark->target >= entry.score) artistRow();
    ++place;
    BoardRow(list, "Player rank " + std::to_string(place), results::TwoDigits(place), entry.alias, EntryTag(entry),
             entry.score, false);
    // Alias and score must both match. If the server still lists 4000 while the device holds 4200,
    // the player's own row is added at the end as well.
    if (best > 0 && entry.alias == profile->arenaAlias && entry.score == best) ownShown = true;
  }
  // Reached with the artist unplaced when every listed player beat the target, or when the list is
  // empty and the artist takes place 1.
  if (!artistPlaced) artistRow();
  if (mark == nullptr || ownShown) return;
  bool played = best > 0;
  // The own row has a dash for its place, because a local record has no confirmed rank. With no
  // result yet it shows a score of 0 and a different text.
  BoardRow(list, "Player rank DU", "–", played ? "DU · Dein Rekord" : "DU · noch kein Ergebnis",
           played ? "Auf diesem Gerät" : "Dein Platz wartet", best, false);
}

// Shared by players, artist and own row; the artist flag changes only fill, outline and text
// colour. The place is passed as text so that the own row can use a dash.
RectTransform* TikoGame::BoardRow(RectTransform& list, const std::string& name, const std::string& place,
                                  const std::string& title, const std::string& tag, std::int32_t score, bool artist) {
  RectTransform* row = Row(list, name, 94.4f);
  FlatSketchSurface(*row, (artist ? boardHighlight : boardFill).ToColor());
  Outline(*row, artist ? gold : boardEdge.ToColor(), artist ? 2.4f : 1.6f, 14.4f);
  engine::Color tone = artist ? gold : boardCream.ToColor();
  Plain(Copy(place, *row, 27, 0.028f, 0.25f, 0.08f, 0.5f, true, TextAnchor::MiddleLeft))->SetColor(gold);
  Plain(Copy(title, *row, 29, 0.112f, 0.407f, 0.5f, 0.42f, true, TextAnchor::MiddleLeft))->SetColor(tone);
  Plain(Copy(tag, *row, 18, 0.113f, 0.1585f, 0.5f, 0.26f, false, TextAnchor::MiddleLeft))
      ->SetColor(boardMuted.ToColor());
  Plain(Copy(results::Grouped(score), *row, 29, 0.62f, 0.2585f, 0.352f, 0.5f, true, TextAnchor::MiddleRight))
      ->SetColor(tone);
  return row;
}

// The result page takes priority, so a daily board opened from a result returns there and not to
// the gig lobby.
void TikoGame::BackFromPlayerBoard() {
  if (boardReturnResult) return ResultScreen();
  if (boardIsDaily) return OpenGigLobbyPage();
  ReturnToSongOrigin();
}

void TikoGame::OpenGigLobbyPage() { DailyGigLobbyScreen(); }

}  // namespace tiko
