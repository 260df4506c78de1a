// The arena's "Wünsche & Kopfgeld" section and its radio song picker: any of the radio's tracks
// (up to 2,000) can be searched and picked, then wished on air for 20 V or, when a game song with a
// record stands behind it, published as a live bounty for 30 V. Both ask first and then become the
// profile's one pending arena action; the live wish and bounty on air are shown with them.

#include <algorithm>

#include "base/Collation.h"
#include "base/Text.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/online/TikoArenaClient.h"
#include "game/results/ResultParts.h"
#include "game/results/ResultTexts.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;

// One page of matches. It is the starting limit for each opening and each new query, and also the
// step that the "more" button adds.
constexpr std::int32_t kPageRows = 40;
// Each price is used twice, as the amount handed to the confirmation and as the balance needed to
// enable the button. The button captions and object names spell out 20 V and 30 V as plain text,
// so a price change has to touch those too.
constexpr std::int32_t kWishCost = 20, kBountyCost = 30;

}  // namespace

// ---- The section ----

void TikoGame::BuildArenaWishes(RectTransform& list, const ArenaState* state) {
  // The selection is read once as a local value and handed to both action builders, so the title
  // shown here and the one quoted in the two confirmations are the same. A new pick reaches this
  // section because PickRadioTrack rebuilds the arena.
  const ArenaTrack track = SelectedRadioTrack();
  bool tracks = !arenaClient->Tracks.empty();
  RectTransform* selection = ArenaCalmRow(list, "Arena song selection", 240);
  ArenaCopy("DEIN WUNSCH-SONG", *selection, 26, 0.045f, 0.8f, 0.91f, 0.14f, true)->SetColor(muted);
  ArenaReadable(*ArenaCopy(track.title, *selection, 32, 0.045f, 0.41f, 0.91f, 0.33f, true), 32);
  engine::Button* choose = ActionButton(
      "Song suchen & auswählen  ›", *selection, [this] { SelectRadioTrack(); }, 0.035f, 0.06f, 0.93f, 0.25f, false);
  choose->Owner().SetName("Choose any radio song");
  ArenaQuietButton(*choose, 28);
  choose->SetInteractable(tracks);
  if (!tracks) {
    RectTransform* status = ArenaCalmRow(list, "Arena radio catalogue status", 88);
    ArenaNote("Die Radio-Songliste wird geprüft. Bitte später erneut öffnen.", *status, 26, 0.045f, 0.1f, 0.91f, 0.8f);
  }
  // An empty wishTrack means no wish is on air, and then the row is left out. A null state skips
  // this row and the bounty row, while the selection and both action rows are still built.
  if (state != nullptr && !state->radio.wishTrack.empty()) {
    const ArenaRadio& radio = state->radio;
    RectTransform* wish = ArenaCalmRow(list, "Arena active wish", 170);
    ArenaCopy("Wunsch von " + radio.wishStageName, *wish, 26, 0.045f, 0.67f, 0.91f, 0.25f, false)->SetColor(muted);
    // Only the status "playing" reads as running now; every other value is shown as coming next.
    std::string onAir = radio.wishTrack + (radio.wishStatus == "playing" ? " · läuft" : " · als Nächstes");
    ArenaReadable(*ArenaCopy(onAir, *wish, 30, 0.045f, 0.08f, 0.91f, 0.5f, true), 30);
  }
  BuildArenaWishAction(list, track);
  BuildArenaBountyAction(list, track);
  // The bounty can arrive as a nested record or as flat fields on the radio state. Either score
  // above zero is enough to show the row.
  if (state != nullptr && (state->radio.bountyScore > 0 || state->radio.bounty.score > 0))
    BuildArenaLiveBounty(list, state->radio);
}

// The button only opens a confirmation; submitting happens in the callback handed to ConfirmV.
// Whether it can be pressed is worked out once while building, so a later change in balance or
// pending action shows only after the section is built again.
void TikoGame::BuildArenaWishAction(RectTransform& list, const ArenaTrack& track) {
  RectTransform* row = ArenaCalmRow(list, "Arena wish action", 160);
  // The title is copied because the click handler outlives this call, while track refers to a
  // local of BuildArenaWishes.
  std::string title = track.title;
  engine::Button* wish = ActionButton(
      "Wunsch ins Radio · 20 V", *row,
      [this, title] {
        ConfirmV("Song-Wunsch bestätigen", "„" + title + "“ als nächsten Song ins 24/7-Radio schicken?", kWishCost,
                 [this] { SubmitArena("wish"); });
      },
      0.035f, 0.47f, 0.93f, 0.44f, false);
  wish->Owner().SetName("Arena wish 20 V");
  ArenaQuietButton(*wish, 30);
  // The profile holds a single pending action, so a wish is blocked while a request runs or any
  // earlier action still waits. The balance test is inclusive: with exactly 20 V available the
  // wish can be made.
  bool free = !arenaClient->Busy && !profile->HasArenaPending();
  wish->SetInteractable(free && profile->ArenaAvailableV() >= kWishCost);
  ArenaNote(ArenaWishAvailability(kWishCost), *row, 26, 0.045f, 0.075f, 0.91f, 0.31f);
}

// Works like the wish row but adds two conditions: the track must map to a song in the game
// catalogue, and the player must have a record above zero on it.
void TikoGame::BuildArenaBountyAction(RectTransform& list, const ArenaTrack& track) {
  const Song* song = CatalogSongById(track.gameId);
  // A track without a catalogue song leaves best empty, which makes record false below. The
  // dereference in the hint is therefore reached only when a record exists.
  std::optional<TikoRecord> best = song != nullptr ? ArenaBest(song->id) : std::nullopt;
  bool record = best && best->score > 0;
  RectTransform* row = ArenaCalmRow(list, "Arena bounty action", 190);
  std::string title = track.title;
  engine::Button* bounty = ActionButton(
      "Live-Kopfgeld · 30 V", *row,
      [this, title] {
        ConfirmV("Kopfgeld bestätigen", "Deinen Rekord auf „" + title + "“ als Live-Herausforderung veröffentlichen?",
                 kBountyCost, [this] { SubmitArena("bounty"); });
      },
      0.035f, 0.52f, 0.93f, 0.39f, false);
  bounty->Owner().SetName("Arena bounty 30 V");
  ArenaQuietButton(*bounty, 30);
  bool free = !arenaClient->Busy && !profile->HasArenaPending();
  bounty->SetInteractable(record && free && profile->ArenaAvailableV() >= kBountyCost);
  // The first unmet condition picks the hint: no game song, then no record, and only then the
  // record with the availability text for 30 V. For a radio-only track the player reads that
  // another song is needed, whatever the balance is.
  std::string hint = song == nullptr ? "Wähle einen Song, der auch im Spiel verfügbar ist."
                     : !record       ? "Spiele diesen Song zuerst und stelle einen Rekord auf."
                               : results::Grouped(best->score) + " Punkte · " + ArenaWishAvailability(kBountyCost);
  ArenaNote(hint, *row, 26, 0.045f, 0.07f, 0.91f, 0.36f);
}

// Expects that the caller has found a positive score in at least one of the two sources. The
// nested record wins when its score is above zero; otherwise bounty is null and the flat fields
// supply everything.
void TikoGame::BuildArenaLiveBounty(RectTransform& list, const ArenaRadio& radio) {
  const ArenaBounty* bounty = radio.bounty.score > 0 ? &radio.bounty : nullptr;
  RectTransform* row = ArenaCalmRow(list, "Arena active bounty", 400);
  // Name and title fall back separately. A nested record with a score and a title but an empty
  // alias shows its own title beside the flat bountyStageName.
  const std::string& alias = bounty != nullptr && !bounty->alias.empty() ? bounty->alias : radio.bountyStageName;
  const std::string& title = bounty != nullptr && !bounty->title.empty() ? bounty->title : radio.bountySong;
  ArenaCopy("Kopfgeld von " + alias, *row, 26, 0.045f, 0.86f, 0.91f, 0.09f, false)->SetColor(muted);
  ArenaReadable(*ArenaCopy(title, *row, 30, 0.045f, 0.62f, 0.91f, 0.21f, true), 30);
  std::int32_t score = bounty != nullptr ? bounty->score : radio.bountyScore;
  ArenaCopy("Schlag " + results::Grouped(score) + " Punkte", *row, 26, 0.045f, 0.5f, 0.91f, 0.095f, false)
      ->SetColor(gold);
  engine::Button* join = ActionButton(
      "Live-Kopfgeld spielen  ›", *row, [this] { EnterArenaBounty(); }, 0.035f, 0.285f, 0.93f, 0.17f, false);
  join->Owner().SetName("Arena join active bounty");
  ArenaQuietButton(*join, 30);
  std::string explanation;
  // This call also fills explanation, so it has to run before the note below is made; otherwise
  // the note would be empty.
  join->SetInteractable(ArenaBountyAvailable(explanation));
  ArenaNote(explanation, *row, 26, 0.045f, 0.05f, 0.91f, 0.19f);
}

// ---- The picker ----

void TikoGame::SelectRadioTrack() {
  // A non-null radioPicker marks the picker as open, so a second tap cannot stack another panel on
  // top.
  if (radioPicker != nullptr || arenaClient->Tracks.empty()) return;
  radioQuery.clear();
  radioShown = kPageRows;
  radioPicker =
      FixedPanel("Radio song picker", *RectTransform::Of(canvas->Owner()), {0.014f, 0.022f, 0.028f, 0.96f}, 0, 0, 1, 1);
  AddBackdrop(*radioPicker, ArenaSong(), 0.22f);
  ArenaCopy("DEIN RADIO-WUNSCH", *radioPicker, 37, 0.06f, 0.91f, 0.88f, 0.05f, true)->SetColor(gold);
  ArenaCopy(std::to_string(arenaClient->Tracks.size()) + " Songs · Suche nach Titel oder Genre", *radioPicker, 24,
            0.06f, 0.862f, 0.88f, 0.035f, false)
      ->SetColor(muted);
  radioSearch =
      PlainInput(*radioPicker, "Radio song search", "", "Song oder Genre suchen", 80, 0.06f, 0.797f, 0.88f, 0.055f);
  // Each edit returns to the first page. Otherwise a limit raised to 120 under one query would
  // carry over and build up to 120 rows for the next.
  radioSearch->onValueChanged.Subscribe([this](const std::string& text) {
    radioQuery = text;
    radioShown = kPageRows;
    FilterRadioPicker();
  });
  // A cancelled edit puts the earlier text back without a change: the list follows the field.
  radioSearch->onEndEdit.Subscribe([this](const std::string& text, bool cancelled) {
    if (!cancelled || text == radioQuery) return;
    radioQuery = text;
    radioShown = kPageRows;
    FilterRadioPicker();
  });
  radioPickerList = Scroller(*radioPicker, 0.14f, 0.78f);
  // Rows are made the first time the filter shows them: 2,000 at once would stall the opening frame.
  radioPickerRows.clear();
  // Keys and rows are parallel vectors: entry i of one belongs to entry i of the other, so they
  // must be filled and cleared together. Title and genre share one key, which lets a single
  // substring search cover both.
  radioPickerKeys.clear();
  for (const ArenaTrack& track : arenaClient->Tracks) {
    radioPickerRows.emplace_back(track, nullptr);
    radioPickerKeys.push_back(Collation::Fold(track.title + " " + track.genre));
  }
  // Created before any track row and before the first filter call, since FilterRadioPicker uses
  // radioMoreRow without a null check.
  radioMoreRow = Row(*radioPickerList, "More radio matches", 90);
  ActionButton(
      "Weitere Treffer anzeigen", *radioMoreRow,
      [this] {
        radioShown += kPageRows;
        FilterRadioPicker();
      },
      0.04f, 0.1f, 0.92f, 0.8f, false)
      ->Owner()
      .SetName("More radio songs");
  ActionButton(
      "Abbrechen · bisherigen Song behalten", *radioPicker, [this] { CloseRadioPicker(); }, 0.06f, 0.055f, 0.88f, 0.06f,
      false)
      ->Owner()
      .SetName("Cancel radio selection");
  // With the empty query every track matches, so this first pass builds up to 40 rows.
  FilterRadioPicker();
}

// Builds the row for one catalogue entry but does not store it or place it; FilterRadioPicker does
// both. A non-empty gameId marks a song that is also in the game, which gets the finished panel
// and the gold tag.
RectTransform* TikoGame::BuildRadioRow(std::size_t index) {
  const ArenaTrack& track = radioPickerRows[index].first;
  bool playable = !track.gameId.empty();
  RectTransform* row = Row(*radioPickerList, "Radio track " + track.id, 125);
  if (playable) FinishPanel(*row, true);
  // Rich text is off so that markup characters in a catalogue title are displayed as they are.
  Copy(track.title, *row, 29, 0.045f, 0.47f, 0.68f, 0.42f, true, engine::TextAnchor::MiddleLeft)->SetRichText(false);
  ArenaCopy(track.genre, *row, 21, 0.045f, 0.09f, 0.68f, 0.28f, false)->SetColor(muted);
  engine::Text* tag = Copy(playable ? "★ IM SPIEL" : "24/7 RADIO", *row, 19, 0.73f, 0.32f, 0.225f, 0.36f, true,
                           engine::TextAnchor::MiddleRight);
  tag->SetColor(playable ? gold : muted);
  auto* button = row->Owner().AddComponent<engine::Button>();
  button->SetTargetGraphic(row->Owner().GetComponent<engine::Image>());
  engine::Ref<engine::Button> self(button);
  // The handler keeps the index instead of a reference to the track and checks it against the
  // current size, because closing the picker empties radioPickerRows.
  button->onClick.Subscribe([this, self, index] {
    if (self) MenuClick(*self);
    if (index < radioPickerRows.size()) PickRadioTrack(radioPickerRows[index].first);
  });
  return row;
}

// Walks the whole catalogue in order, building missing rows and switching existing ones on or off.
// Rows are never destroyed here, so a track that matches again later reuses its row.
void TikoGame::FilterRadioPicker() {
  if (radioPicker == nullptr) return;
  // The query is folded once per keystroke; each row's text was folded when the picker opened.
  const std::string query = Collation::Fold(Trim(radioQuery));
  std::int32_t matches = 0;
  int built = 0;  // rows made so far before this one: where a new row goes in the list
  for (std::size_t i = 0; i < radioPickerRows.size(); ++i) {
    bool match = query.empty() || radioPickerKeys[i].find(query) != std::string::npos;
    // matches rises for each matching track, including those beyond the limit, because the "more"
    // row needs the full count. With 95 matches and a limit of 40, 40 rows show and the button
    // stays; two presses raise the limit to 80 and then 120, and the button goes.
    bool show = match && ++matches <= radioShown;
    RectTransform*& row = radioPickerRows[i].second;
    if (show && row == nullptr) {
      row = BuildRadioRow(i);
      // Hidden rows count as well, since they still hold a place among the siblings. If tracks 3
      // and 10 have rows and track 7 is built now, built is 1, so it lands between them. This
      // keeps catalogue order and leaves the "more" row last.
      row->Owner().SetSiblingIndex(built);
    }
    if (row == nullptr) continue;
    ++built;
    if (row->Owner().ActiveSelf() != show) row->Owner().SetActive(show);
  }
  radioMoreRow->Owner().SetActive(matches > radioShown);
}

void TikoGame::PickRadioTrack(const ArenaTrack& track) {
  // The copy must come first: track refers to an element of radioPickerRows, and closing the
  // picker clears that vector.
  wishedTrack = track;
  CloseRadioPicker();
  BuildArena();
}

// Serves both picking and cancelling, and works when nothing is open. All pointers into the
// destroyed panel are reset, which also lets SelectRadioTrack open a new one.
void TikoGame::CloseRadioPicker() {
  if (radioPicker != nullptr) engine::Object::Destroy(&radioPicker->Owner());
  radioPicker = nullptr;
  radioSearch = nullptr;
  radioPickerList = radioMoreRow = nullptr;
  radioPickerRows.clear();
  radioPickerKeys.clear();
  // Hands shellScroll back to the arena's own scroll area, so that it does not stay on the list
  // that was just destroyed.
  if (arenaScroll != nullptr) shellScroll = arenaScroll;
}

}  // namespace tiko
