// The collection page: every catalog song as a pooled card, narrowed by a search field, a status
// filter, a chapter and a genre, and the filter page that chooses them. The filter fields live in
// the game and outlive the pages; every choice rebuilds the page.

#include <array>

#include "base/Collation.h"
#include "base/Text.h"
#include "engine/scene/Object.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoPackages.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoVirtualCollection.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Turns search text, status, chapter and genre into a list of catalog indices and shows it through
// a virtual list. Collection builds the page and wires the list, then ApplyCollectionFilter
// computes the indices, hands them over and rewrites the count and the empty text. Typing repeats
// just that last step, while the filter page and its pickers go through ChooseCollectionFilters.
// Handlers of the search field keep a pointer to it and compare it with collectionSearch before
// they act.
struct StatusFilter {
  const char* key;
  const char* title;
  const char* description;
};

// The key is what collectionFilter stores. FilterCollection, ApplyCollectionFilter and
// CollectionSummary compare it with literals, and the summary shows it to the player, so a changed
// key must be changed there too. "Alle" has no branch of its own: it falls through to the result
// that passes every song.
constexpr std::array<StatusFilter, 4> kStatusFilters{{
    {"Alle", "Alle Songs", "Den gesamten Spielkatalog zeigen."},
    {"Bereit", "Offline bereit", "Freigespielte und bereits geladene Songs."},
    {"Favoriten", "Favoriten", "Deine mit dem Herz markierten Songs."},
    {"Offen", "Gold noch offen", "Freigespielte Songs ohne Gold oder Diamant."},
}};

constexpr const char* kOtherGenre = "Weitere Musik";

// Pads to two places: 7 gives "07" and 12 gives "12". It expects a value of zero or more, since a
// minus sign would end up behind the added zero.
std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

// Gives songs without a genre a name that can be listed and chosen. An empty name would not work
// as a choice, because an empty collectionGenre means that no genre is filtered.
std::string TikoGame::ListedGenre(const Song& song) { return song.genre.empty() ? kOtherGenre : song.genre; }

// The order of the calls matters. ApplyCollectionFilter returns at once unless shellPage is
// "collection" and the virtual list exists, and it writes to collectionCount and collectionEmpty
// without checking them, so the shell, both texts and the list have to come first.
void TikoGame::Collection() {
  StopGameplay();
  AutoCatalogCheck();
  engine::RectTransform* page = Shell("Deine Sammlung", "collection", true);
  // Both hold pointers to cards of the page before. BindCollectionCard fills them again as cards
  // are bound.
  collectionRows.clear();
  songListCovers.clear();
  CollectionSearchPanel(*page);
  // Starts empty, because the count is known once the filter has run.
  collectionCount = LibraryCopy("", *page, 26, 0, 0.727f, 0.72f, 0.071f, false);
  collectionCount->Owner().SetName("Collection active filters");
  collectionCount->SetColor(muted);
  ActionButton(
      "Filtern  ›", *page, [this] { CollectionFilterScreen(); }, 0.755f, 0.741f, 0.245f, 0.053f, false)
      ->Owner()
      .SetName("Collection filters");
  engine::RectTransform* list = Scroller(*page, 0.095f, 0.714f);
  engine::RectTransform* empty = Row(*list, "Collection empty state", 195);
  CalmLibrarySurface(*empty, true);
  collectionEmpty = LibraryCopy("", *empty, 28, 0.06f, 0.15f, 0.88f, 0.7f, true);
  engine::RectTransform* footer = Row(*list, "Full catalogue entry", 220);
  CalmLibrarySurface(*footer, true);
  LibraryCopy("MEHR MUSIK ENTDECKEN", *footer, 26, 0.045f, 0.72f, 0.91f, 0.23f, true)->SetColor(gold);
  LibraryCopy(std::to_string(DiscoveryCount()) + " OSTRABEL-Songs im gesamten Katalog.", *footer, 26, 0.045f, 0.43f,
              0.91f, 0.24f, false)
      ->SetColor(muted);
  ActionButton(
      "Zum Musikkatalog  ›", *footer, [this] { Discovery(); }, 0.045f, 0.055f, 0.91f, 0.31f, false);
  BuildVirtualCollection(*list, *empty, *footer);
  ApplyCollectionFilter();
  // Restored after the filter, which scrolls to the top and would undo it. The refresh and the
  // completion of the cover flight then work with the restored position.
  RestoreListPlace("collection");
  virtualCollection->Refresh();
  CompleteListCover();
}

// Typing reaches the list through onValueChanged. The two handlers that write the field themselves
// use SetTextWithoutNotify and then call ApplyCollectionFilter, so the filter runs once and not
// twice.
void TikoGame::CollectionSearchPanel(engine::RectTransform& page) {
  collectionSearch =
      PlainInput(page, "Song search", collectionQuery, "Song oder Genre suchen", 0, 0, 0.805f, 1, 0.071f);
  CalmLibrarySurface(*engine::RectTransform::Of(collectionSearch->Owner()), false);
  collectionSearch->textComponent->SetFontSize(30);
  engine::InputField* field = collectionSearch.Get();
  field->onValueChanged.Subscribe([this, field](const std::string& text) {
    // A page built later puts another field into collectionSearch. An event that still arrives
    // from the old field must not overwrite the query.
    if (field != collectionSearch) return;
    // Stored as typed, blanks included, so a rebuilt page shows the same text. FilterCollection
    // trims it for the comparison.
    collectionQuery = text;
    ApplyCollectionFilter();
  });
  // A cancelled edit puts the text from before the edit back silently; the typed query is what
  // the player searched for, so it shows again and the list follows it.
  field->onEndEdit.Subscribe([this, field](const std::string&, bool cancelled) {
    if (!cancelled || field != collectionSearch) return;
    field->SetTextWithoutNotify(collectionQuery);
    ApplyCollectionFilter();
  });
  engine::Button* clear = ActionButton(
      "×", *engine::RectTransform::Of(field->Owner()),
      [this, field] {
        if (field != collectionSearch) return;
        field->SetTextWithoutNotify("");
        collectionQuery.clear();
        ApplyCollectionFilter();
      },
      0.85f, 0.08f, 0.13f, 0.84f, false);
  clear->Owner().SetName("Clear song search");
  clear->Owner().GetComponentInChildren<engine::Text>()->SetFontSize(34);
}

// Turns the plain scroller list into a virtual one. Collection creates the empty row and the
// footer beforehand, and the virtual list gets them as rows apart from the pooled cards.
void TikoGame::BuildVirtualCollection(engine::RectTransform& list, engine::RectTransform& empty,
                                      engine::RectTransform& footer) {
  // The keys are row pointers of the page before. They have to go before Create adds the rows of
  // this page.
  pooledCards.clear();
  // A layout group and a size fitter write the positions of the children and the size of the
  // content themselves, which would work against a list that places pooled rows. Both are switched
  // off before the virtual list is added.
  if (auto* layout = list.Owner().GetComponent<engine::VerticalLayoutGroup>()) layout->SetEnabled(false);
  if (auto* fitter = list.Owner().GetComponent<engine::ContentSizeFitter>()) fitter->SetEnabled(false);
  virtualCollection = list.Owner().AddComponent<TikoVirtualCollection>();
  virtualCollection->Scroll = shellScroll;
  virtualCollection->Empty = &empty;
  virtualCollection->Footer = &footer;
  // Create can run after this method has returned, so the callback takes the parent as a pointer
  // by value.
  engine::RectTransform* content = &list;
  virtualCollection->Create = [this, content] { return CreateCollectionCard(*content); };
  virtualCollection->Bind = [this](engine::RectTransform& row, int index) { BindCollectionCard(row, index); };
}

// Recomputes what the open page shows without rebuilding it. It can be called when another page is
// open and then does nothing.
void TikoGame::ApplyCollectionFilter() {
  if (shellPage != "collection" || virtualCollection == nullptr) return;
  std::vector<std::int32_t> items = FilterCollection();
  virtualCollection->SetItems(std::vector<int>(items.begin(), items.end()));
  collectionCount->SetText(std::to_string(items.size()) + " von " + std::to_string(catalog.songs.size()) + " Songs · " +
                           CollectionSummary());
  // The two special texts explain an empty status filter, so they need a query without content.
  // "Favoriten" with two blanks in the field gives the hint about the heart; "Favoriten" with
  // "rock" gives the general text, because there the search may be the cause.
  const bool blankQuery = Trim(collectionQuery).empty();
  if (collectionFilter == "Favoriten" && blankQuery)
    collectionEmpty->SetText("Deine Lieblingssongs warten hier.\nMarkiere einen Song mit dem Herz.");
  else if (collectionFilter == "Offen" && blankQuery)
    collectionEmpty->SetText("Alle freigespielten Songs hier\nhaben bereits Gold oder Diamant!");
  else
    collectionEmpty->SetText("Kein passender Song.\nÄndere die Suche oder den Filter.");
  // A new result is read from its start; 1 is the top of the scroll range and 0 the bottom.
  if (shellScroll != nullptr) shellScroll->SetVerticalNormalizedPosition(1);
}

// Returns catalog indices in catalog order, and a song must pass all four tests.
// BindCollectionCard uses the numbers directly as positions in catalog.songs, so a result is valid
// just as long as that list stays unchanged.
std::vector<std::int32_t> TikoGame::FilterCollection() {
  // The view points into collectionQuery, which nothing in this method changes.
  const std::string_view query = Trim(collectionQuery);
  auto statusPasses = [&](const Song& song) {
    if (collectionFilter == "Bereit") return SongOpen(song) && SongReady(song);
    if (collectionFilter == "Favoriten") return profile->Favourite(song.id);
    if (collectionFilter == "Offen") return SongOpen(song) && !profile->Mastered(song.id);
    return true;
  };
  std::vector<std::int32_t> items;
  for (std::size_t i = 0; i < catalog.songs.size(); ++i) {
    const Song& song = catalog.songs[i];
    if (!statusPasses(song)) continue;
    // Chapter 0 stands for no chapter filter.
    if (collectionChapter != 0 && collectionChapter != SongChapter(song)) continue;
    // The genre picker merges genres that differ only in case, so the filter must too.
    if (!collectionGenre.empty() && !Collation::EqualsIgnoringCase(collectionGenre, ListedGenre(song))) continue;
    // Title and genre are searched as one text, so a query may run across both: "flug pop" finds
    // the title "Nachtflug" with the genre "Pop". The song's own genre is used here and not
    // ListedGenre, so the substitute name for a missing genre is not searched.
    if (!query.empty() && !Collation::Contains(song.title + " " + song.genre, query)) continue;
    items.push_back(static_cast<std::int32_t>(i));
  }
  return items;
}

// Status "Offen", chapter 3 and genre "Rock" give "Gold offen · Kapitel 03 · Rock". The search
// text is left out, as the field above the list already shows it.
std::string TikoGame::CollectionSummary() const {
  std::string summary = collectionFilter == "Offen" ? "Gold offen" : collectionFilter;
  if (collectionChapter > 0) summary += " · Kapitel " + TwoDigits(collectionChapter);
  if (!collectionGenre.empty()) summary += " · " + collectionGenre;
  return summary;
}

// The change has to come first, because Collection reads the filter fields while it builds. The
// remembered place belongs to the old result and is dropped before Collection would restore it.
void TikoGame::ChooseCollectionFilters(const std::function<void()>& change) {
  change();
  ForgetListPlace("collection");
  Collection();
}

void TikoGame::CollectionFilterScreen() {
  PauseSongbook();
  engine::RectTransform* page = Shell("Sammlung filtern", "collection-filters", false);
  page->Owner().SetName("Collection filter sheet");
  engine::RectTransform* list = Scroller(*page, 0.105f, 0.88f);
  for (const StatusFilter& filter : kStatusFilters) {
    // A string of its own serves the names and the comparison, and the press handler keeps a copy
    // after the loop has moved on.
    const std::string key = filter.key;
    const bool current = key == collectionFilter;
    engine::RectTransform* row = Row(*list, "Collection filter " + key, 112);
    CalmLibrarySurface(*row, true);
    LibraryRoute(
        *row, "Collection filter choice " + key, (current ? "✓ " : "") + std::string(filter.title), filter.description,
        [this, key] { ChooseCollectionFilters([this, key] { collectionFilter = key; }); }, 0.03f, 0.94f, current);
  }
  engine::RectTransform* categories = Row(*list, "Collection categories", 175);
  CalmLibrarySurface(*categories, true);
  // Heights count from the bottom of the row: genre takes 0.51 to 0.97 and chapter 0.02 to 0.48,
  // so genre stands above although both share one row.
  LibraryRoute(
      *categories, "Collection genre filter", "Genre wählen  ›",
      collectionGenre.empty() ? "Alle Musikstile" : collectionGenre, [this] { CollectionGenres(); }, 0.51f, 0.46f,
      false);
  LibraryRoute(
      *categories, "Collection chapter filter", "Kapitel wählen  ›",
      collectionChapter <= 0 ? "Alle Kapitel" : "Kapitel " + TwoDigits(collectionChapter),
      [this] { CollectionChapters(); }, 0.02f, 0.46f, false);
  engine::RectTransform* offline = Row(*list, "Collection offline tools", 300);
  CalmLibrarySurface(*offline, true);
  // The button and the status text below are kept in fields. UpdateAccessButtons runs at the end
  // of this method, when both belong to the new page.
  batchButton = LibraryRoute(
      *offline, "Download all open songs", "Freigespielte Songs laden",
      "Alle verfügbaren Songs für offline vorbereiten.", [this] { DownloadAllOpen(); }, 0.67f, 0.28f, false);
  LibraryRoute(
      *offline, "Collection storage", "Speicher verwalten  ›", "Geladene Songs und freien Speicher ansehen.",
      [this] { StorageScreen(); }, 0.37f, 0.28f, false);
  batchStatus = LibraryCopy("", *offline, 26, 0.055f, 0.025f, 0.89f, 0.3f, false);
  batchStatus->SetColor(gold);
  engine::RectTransform* discovery = Row(*list, "Collection discovery tools", 180);
  CalmLibrarySurface(*discovery, true);
  LibraryRoute(
      *discovery, "Collection explore", "Empfehlungen entdecken  ›", "Passende Songs und persönliche Ziele.",
      [this] { OpenExplore(); }, 0.51f, 0.46f, false);
  LibraryRoute(
      *discovery, "Collection full catalogue", "Gesamter Musikkatalog  ›",
      std::to_string(DiscoveryCount()) + " Songs auf OSTRABEL.", [this] { Discovery(); }, 0.02f, 0.46f, false);
  engine::RectTransform* reset = Row(*list, "Collection reset filters", 100);
  CalmLibrarySurface(*reset, true);
  LibraryRoute(
      *reset, "Reset collection filters", "Alle Filter zurücksetzen", "",
      [this] {
        // All four fields are reset in one change, so the page is rebuilt once. This clears the
        // search text as well, which the other choices on this page leave alone.
        ChooseCollectionFilters([this] {
          collectionFilter = "Alle";
          collectionGenre.clear();
          collectionChapter = 0;
          collectionQuery.clear();
        });
      },
      0.03f, 0.94f, false);
  engine::Button* back = ActionButton(
      "Zur Sammlung", *page, [this] { Collection(); }, 0, 0.025f, 1, 0.065f, true);
  back->Owner().GetComponentInChildren<engine::Text>()->SetFontSize(30);
  UpdateAccessButtons();
}

// Text of a fixed size: it wraps within its box, and what does not fit in height is cut off
// instead of shrunk. A caller that wants shrinking switches best fit on again, as the card title
// does.
engine::Text* TikoGame::LibraryCopy(const std::string& text, engine::RectTransform& parent, int size, float x, float y,
                                    float w, float h, bool emphasis) {
  engine::Text* copy = Copy(text, parent, size, x, y, w, h, emphasis, engine::TextAnchor::MiddleLeft);
  copy->SetBestFit(false, size, size);
  copy->SetHorizontalOverflow(engine::HorizontalWrapMode::Wrap);
  copy->SetVerticalOverflow(engine::VerticalWrapMode::Truncate);
  return copy;
}

// A wide button whose single caption holds title and description on separate lines. Without a
// description the line break is left out too, so the title stays centred in height. The button
// made by ActionButton must carry an Image and a Text child, as both are used without a check.
engine::Button* TikoGame::LibraryRoute(engine::RectTransform& parent, const std::string& name, const std::string& title,
                                       const std::string& description, std::function<void()> action, float y, float h,
                                       bool selected) {
  engine::Button* route = ActionButton(description.empty() ? title : title + "\n" + description, parent,
                                       std::move(action), 0.035f, y, 0.93f, h, selected);
  route->Owner().SetName(name);
  // Colours are set after ActionButton has made the button, in pairs that stay readable: ink on
  // gold when selected, cream on the dark surface otherwise.
  route->Owner().GetComponent<engine::Image>()->SetColor(selected ? gold : TikoMenuDesign::Surface);
  engine::Text* caption = route->Owner().GetComponentInChildren<engine::Text>();
  caption->SetFontSize(28);
  caption->SetBestFit(false, 28, 28);
  caption->SetAlignment(engine::TextAnchor::MiddleLeft);
  caption->SetHorizontalOverflow(engine::HorizontalWrapMode::Wrap);
  caption->SetVerticalOverflow(engine::VerticalWrapMode::Truncate);
  caption->SetColor(selected ? ink : cream);
  Anchor(caption->GetRectTransform(), 0.025f, 0.06f, 0.975f, 0.94f);
  return route;
}

// Gives a row one of two looks. Transparent switches off the panel finishes, inactive children
// included, and makes the image fully clear; the other look leaves the finishes alone and sets a
// nearly opaque dark colour. The image is kept in both, so a button can still use it as its target
// graphic. A surface without an image is left without a colour.
void TikoGame::CalmLibrarySurface(engine::RectTransform& surface, bool transparent) {
  if (transparent)
    for (TikoPanelFinish* finish : surface.Owner().GetComponentsInChildren<TikoPanelFinish>(true))
      finish->SetEnabled(false);
  if (auto* face = surface.Owner().GetComponent<engine::Image>())
    face->SetColor(transparent ? engine::Color{0, 0, 0, 0} : engine::Color{0.035f, 0.044f, 0.049f, 0.96f});
}

}  // namespace tiko
