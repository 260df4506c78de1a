// What the radio plays, as a catalog song and as a picture: the title is matched against the
// catalog (exact title keys first, then a catalog title standing as whole words inside a longer
// radio title), the cover comes from the song, the status's cover path or the discovery list, and
// lands on the stage only while the radio owns it. Covers load through the song library's cache.

#include <algorithm>

#include "base/Text.h"
#include "core/catalog/CatalogRules.h"
#include "engine/assets/Resources.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "game/library/LoadingMark.h"
#include "game/online/radio/TikoLiveRadio.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoVirtualCollection.h"

namespace tiko {
namespace {

// Falls in when the radio title matches no catalog song, or the matched song has no accent of its
// own.
constexpr const char* kRadioAccent = "#E8BA75";
constexpr std::string_view kCoverFolder = "assets/covers/";
constexpr std::string_view kCoverExtension = ".jpg";

// The straight and typographic quotes a radio title may carry around or inside a song title.
bool IsQuote(char32_t c) {
  switch (c) {
    case U'"':
    case U'\'':
    case U'\u201E':  // „
    case U'\u201C':  // “
    case U'\u201D':  // ”
    case U'\u201A':  // ‚
    case U'\u2018':  // ‘
    case U'\u2019':  // ’
    case U'\u00AB':  // «
    case U'\u00BB':  // »
      return true;
    default:
      return false;
  }
}

// Letters and digits, so that a title found inside another stands as whole words ("Ode" is no
// word of "Melodie"): ASCII letters and digits, and every character from the Latin-1 letters on
// except the multiplication and division signs, white space and general punctuation.
bool IsWordCharacter(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x206F) return false;
  return !IsWhiteSpace(c);
}

// Steps back over the UTF-8 continuation bytes (10xxxxxx), then once more onto the lead byte, and
// decodes from there: for "é" (C3 A9) it passes A9 and lands on C3. Empty text yields a space, so
// that the start of a title counts as a word boundary.
char32_t LastCharacter(std::string_view text) {
  std::size_t at = text.size();
  while (at > 0 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) --at;
  if (at > 0) --at;
  return at < text.size() ? DecodeUtf8(text, at) : U' ';
}

// Empty text yields a space here too, which makes the end of a title a word boundary in
// ContainsWholeWords.
char32_t FirstCharacter(std::string_view text) {
  std::size_t at = 0;
  return text.empty() ? U' ' : DecodeUtf8(text, at);
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  // The length test has to come first: with a suffix longer than the text the unsigned subtraction
  // would wrap around.
  return text.size() >= suffix.size() && EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

// Brings a title into the form in which titles are compared: quotes dropped, each run of white
// space made one space, both ends trimmed. `  „Ode“   an die ` becomes `Ode an die`. Case is kept,
// so callers must compare without regard to it. A title of nothing but quotes and blanks gives an
// empty key.
std::string TikoGame::RadioTitleKey(std::string_view title) {
  std::string key;
  bool blank = false;
  for (std::size_t at = 0; at < title.size();) {
    // DecodeUtf8 moves `at` past the character it reads, which is why the loop header has no step
    // of its own.
    char32_t c = DecodeUtf8(title, at);
    if (IsQuote(c)) continue;
    if (IsWhiteSpace(c)) {
      // The blank is only noted here and written before the next kept character. Leading blanks
      // are not noted because the key is still empty, and trailing ones are not written because
      // nothing follows them.
      blank = !key.empty();
      continue;
    }
    if (blank) key += ' ';
    blank = false;
    AppendUtf8(key, c);
  }
  return key;
}

bool TikoGame::ContainsWholeWords(std::string_view text, std::string_view part) {
  // An empty part would be found at position 0 of every text. Keys made from a title of quotes
  // alone are empty, so this case can arise from the catalog.
  if (part.empty()) return false;
  const std::string haystack = ToUpperInvariant(text), needle = ToUpperInvariant(part);
  // One occurrence inside a word does not settle it, so the search goes on: "Rose" in "Roses Rose"
  // fails at 0, where an S follows, and succeeds at 6. Moving on by one byte also tries
  // occurrences that overlap.
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
    std::string_view before = std::string_view(haystack).substr(0, at);
    std::string_view after = std::string_view(haystack).substr(at + needle.size());
    // A boundary is demanded only where the part itself begins or ends with a word character. A
    // part ending in "!" may therefore be followed directly by a letter.
    bool openStart = !IsWordCharacter(FirstCharacter(needle)) || !IsWordCharacter(LastCharacter(before));
    bool openEnd = !IsWordCharacter(LastCharacter(needle)) || !IsWordCharacter(FirstCharacter(after));
    if (openStart && openEnd) return true;
  }
  return false;
}

// Takes the first title there is: the one given, the live source's current one, then the last one
// UpdateRadio stored. A given but empty string counts as given and does not fall back to the live
// title.
std::string TikoGame::RadioCleanTitle(const std::optional<std::string>& rawTitle) const {
  if (rawTitle) return TikoLiveRadio::CleanTitle(*rawTitle);
  if (liveRadio != nullptr && !liveRadio->Title().empty()) return TikoLiveRadio::CleanTitle(liveRadio->Title());
  return TikoLiveRadio::CleanTitle(radioLastTitle);
}

// Returns the index of the first matching song in catalog order, or -1. The exact pass runs over
// the whole catalog before the looser one starts: with "Rose" at 0 and "Rose Garden" at 1, the
// radio title "Rose Garden" gives 1, where the whole-word pass alone would stop at 0.
std::int32_t TikoGame::CatalogSongTitled(const std::string& title) const {
  const std::string key = RadioTitleKey(title);
  const auto count = static_cast<std::int32_t>(catalog.songs.size());
  for (std::int32_t i = 0; i < count; ++i) {
    const Song& song = catalog.songs[static_cast<std::size_t>(i)];
    if (EqualsIgnoreCase(RadioTitleKey(song.title), key) || EqualsIgnoreCase(song.id, title)) return i;
  }
  for (std::int32_t i = 0; i < count; ++i)
    if (ContainsWholeWords(key, RadioTitleKey(catalog.songs[static_cast<std::size_t>(i)].title))) return i;
  return -1;
}

// With no title the song whose lyrics are bound goes first, because its cue names it by id and
// needs no matching. After that the title is looked up, and the last playable song is the final
// resort. Null and an empty string are both untitled; they differ in RadioCleanTitle, which
// consults the live title only for null.
std::int32_t TikoGame::FindRadioPlayableSongIndex(const std::optional<std::string>& rawTitle) const {
  const bool untitled = !rawTitle || rawTitle->empty();
  if (untitled && radioLyricCue) {
    const std::int32_t bound = CatalogIndexOf(radioLyricCue->Song.id);
    if (bound >= 0) return bound;
  }
  const std::string title = RadioCleanTitle(rawTitle);
  if (!title.empty() && !catalog.songs.empty()) {
    const std::int32_t found = CatalogSongTitled(title);
    if (found >= 0) return found;
  }
  // A title that names nothing playable stays unmatched; only no title at all offers the last one.
  if (!untitled) return -1;
  // The remembered index is checked against the catalog's present size, since callers use the
  // result as a subscript.
  const bool valid =
      radioLastPlayableIndex >= 0 && radioLastPlayableIndex < static_cast<std::int32_t>(catalog.songs.size());
  return valid ? radioLastPlayableIndex : -1;
}

std::string TikoGame::ResolveRadioCoverWebId(const std::string& rawTitle, const std::string& coverPath) {
  // The path must be longer than folder and extension together, so "assets/covers/.jpg", which
  // holds no id, is refused.
  if (StartsWithIgnoreCase(coverPath, kCoverFolder) && EndsWithIgnoreCase(coverPath, kCoverExtension) &&
      coverPath.size() > kCoverFolder.size() + kCoverExtension.size()) {
    // Cuts out what stands between folder and extension: "assets/covers/abc.jpg" has 21
    // characters, less 14 and 4 leaves the 3 of "abc". An id that SafeWebId refuses does not end
    // the search; the catalog song and then the discovery list are tried.
    std::string id =
        coverPath.substr(kCoverFolder.size(), coverPath.size() - kCoverFolder.size() - kCoverExtension.size());
    if (CatalogRules::SafeWebId(id)) return id;
  }
  const std::int32_t index = FindRadioPlayableSongIndex(rawTitle);
  if (index >= 0) {
    const std::string& webId = catalog.songs[static_cast<std::size_t>(index)].webId;
    if (CatalogRules::SafeWebId(webId)) return webId;
  }
  const std::string title = RadioCleanTitle(rawTitle);
  return title.empty() ? std::string() : DiscoveryWebIdTitled(title);
}

// As in the catalog, an equal title anywhere in the list beats a whole-word match further up. Here
// the titles are compared without RadioTitleKey, so differing quotes or spacing prevent a match.
std::string TikoGame::DiscoveryWebIdTitled(const std::string& cleanTitle) {
  if (DiscoveryCount() == 0) return {};
  const DiscoveryTrack* found = nullptr;
  for (const DiscoveryTrack& track : discovery->tracks)
    if (EqualsIgnoreCase(track.title, cleanTitle)) {
      found = &track;
      break;
    }
  if (found == nullptr)
    for (const DiscoveryTrack& track : discovery->tracks)
      if (ContainsWholeWords(cleanTitle, track.title)) {
        found = &track;
        break;
      }
  return found != nullptr && CatalogRules::SafeWebId(found->id) ? found->id : std::string();
}

// Shows a cover that is at hand, from the song's resource or from songCovers, and starts no load.
// False tells UpdateRadioCover to look for a web id instead. The index must be valid, and
// radioActiveAccent must already be set, as it is shown along with the picture.
bool TikoGame::ShowSongRadioCover(std::int32_t index) {
  const Song& song = catalog.songs[static_cast<std::size_t>(index)];
  std::shared_ptr<engine::Texture> texture;
  if (std::optional<std::string> resource = CoverResource(song)) texture = engine::Resources::LoadTexture(*resource);
  if (!texture) {
    auto held = songCovers.find(song.id);
    if (held != songCovers.end()) texture = held->second;
  }
  if (!texture) return false;
  radioActiveCover = texture;
  // Also turns away late loads: a LoadRadioCover still running for a different id sees the change
  // and leaves the stage alone.
  radioActiveWebId = song.webId;
  ShowRadioCover(texture, radioActiveAccent);
  return true;
}

void TikoGame::UpdateRadioCover(const std::string& rawTitle, const std::string& coverPath) {
  const std::int32_t index = FindRadioPlayableSongIndex(rawTitle);
  const Song* song = index >= 0 ? &catalog.songs[static_cast<std::size_t>(index)] : nullptr;
  const std::string accent = song != nullptr && !song->accent.empty() ? song->accent : kRadioAccent;
  if (song != nullptr) {
    radioActiveAccent = accent;
    if (ShowSongRadioCover(index)) return;
  }
  const std::string webId = ResolveRadioCoverWebId(rawTitle, coverPath);
  // Without an id there is nothing to load, so the cover that was active stays and is shown again.
  if (webId.empty()) return ShowRadioCover(radioActiveCover, radioActiveAccent);
  // A catalog song's cover is cached under the song's id, where ShowSongRadioCover finds it next
  // time. The prefix keeps covers known by web id alone apart from those.
  const std::string key = song != nullptr ? song->id : "radio:" + webId;
  radioActiveAccent = accent;
  // Must be set before the routine starts, because LoadRadioCover compares it with its own id to
  // tell whether its cover is still wanted.
  radioActiveWebId = webId;
  if (auto held = songCovers.find(key); held != songCovers.end() && held->second) {
    radioActiveCover = held->second;
    return ShowRadioCover(radioActiveCover, accent);
  }
  StartRoutine(LoadRadioCover(key, webId, accent));
}

bool TikoGame::RadioCoverOwnsStage() const {
  return radioActive || shellPage == "radio-lobby" || shellPage == "radio-loading" || shellPage == "radio-result";
}

// Away from the radio this does nothing, but callers have stored the picture in radioActiveCover
// by then, so it can be shown later.
void TikoGame::ShowRadioCover(const std::shared_ptr<engine::Texture>& texture, const std::string& accent) {
  if (!texture || !RadioCoverOwnsStage()) return;
  if (stage != nullptr) stage->SetArtwork(texture, accent);
  ApplyRadioBackdropTexture(texture);
}

void TikoGame::ApplyRadioBackdropTexture(const std::shared_ptr<engine::Texture>& texture) {
  engine::RawImage* image = radioLobbyCoverImage.Get();
  if (!texture || image == nullptr) return;
  // The picture is the radio's now: a song cover landing later must not take it back.
  if (auto* binding = image->Owner().GetComponent<TikoArtworkBinding>()) binding->Song.clear();
  image->SetTexture(texture);
}

// The strings are taken by value because the routine goes on over later frames, when the caller's
// own strings may be gone.
engine::Routine TikoGame::LoadRadioCover(std::string cacheKey, std::string webId, std::string accent) {
  if (!CatalogRules::SafeWebId(webId)) co_return;
  // Another routine is loading this key: wait frame by frame until it is done and take its result
  // from the cache. If that load brought nothing, this one ends too and does not try again.
  if (loadingCovers.contains(cacheKey)) {
    while (loadingCovers.contains(cacheKey)) co_await engine::NextFrame{};
    auto held = songCovers.find(cacheKey);
    if (held != songCovers.end() && held->second && radioActiveWebId == webId) {
      radioActiveCover = held->second;
      ShowRadioCover(radioActiveCover, accent);
    }
    co_return;
  }
  loadingCovers.insert(cacheKey);
  // The waiters above go on once the key has left loadingCovers, and no other line here takes it
  // out. The mark has to live until the routine ends, early returns included.
  LoadingMark mark{loadingCovers, cacheKey};
  std::optional<CoverPixels> cover;
  co_await CachedOrFetchedCover(webId, cover);
  if (!cover) co_return;
  std::shared_ptr<engine::Texture2D> texture = CoverTexture(*cover);
  songCovers[cacheKey] = texture;
  // The radio may have moved on meanwhile: then the cover only fills the cache.
  if (radioActiveWebId != webId) co_return;
  radioActiveCover = texture;
  ShowRadioCover(texture, accent);
}

}  // namespace tiko
