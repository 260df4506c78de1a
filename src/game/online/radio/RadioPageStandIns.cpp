// The radio pages as far as the jam needs them before they land: finding the catalog song the
// radio plays, covers that change nothing, a plain lobby and a plain result page. Each is replaced
// under the same name by the radio pages.

#include <cctype>

#include "base/Text.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"

namespace tiko {

std::string TikoGame::RadioTitleKey(const std::string& title) {
  static constexpr std::string_view kQuotes[] = {"\"", "'", "„", "“", "”", "‚", "‘", "’", "«", "»"};
  std::string key;
  bool blank = false;
  for (std::size_t i = 0; i < title.size();) {
    bool quote = false;
    for (std::string_view q : kQuotes)
      if (std::string_view(title).substr(i, q.size()) == q) {
        i += q.size();
        quote = true;
        break;
      }
    if (quote) continue;
    const char c = title[i++];
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      blank = !key.empty();
      continue;
    }
    if (blank) key += ' ';
    blank = false;
    key += c;
  }
  return key;
}

std::int32_t TikoGame::FindRadioPlayableSongIndex(const std::optional<std::string>& rawTitle) {
  const bool untitled = !rawTitle || rawTitle->empty();
  if (untitled && radioLyricCue) {
    std::int32_t bound = CatalogIndexOf(radioLyricCue->Song.id);
    if (bound >= 0) return bound;
  }
  std::string title = rawTitle ? *rawTitle : liveRadio ? liveRadio->Title() : radioLastTitle;
  const std::string key = RadioTitleKey(TikoLiveRadio::CleanTitle(title));
  for (std::size_t i = 0; !key.empty() && i < catalog.songs.size(); ++i) {
    const Song& song = catalog.songs[i];
    if (EqualsIgnoreCase(RadioTitleKey(song.title), key) || EqualsIgnoreCase(song.id, key))
      return static_cast<std::int32_t>(i);
  }
  if (!untitled) return -1;
  return radioLastPlayableIndex >= 0 && static_cast<std::size_t>(radioLastPlayableIndex) < catalog.songs.size()
             ? radioLastPlayableIndex
             : -1;
}

void TikoGame::UpdateRadioCover(const std::string&, const std::string&) {}

void TikoGame::ApplyRadioBackdropTexture(const std::shared_ptr<engine::Texture>&) {}

void TikoGame::RadioLobbyScreen() { PlainPage("radio-lobby", "Radio-Jam"); }

void TikoGame::RadioResultScreen() {
  engine::RectTransform* page = Shell("Dein Radio-Jam", "radio-result", false);
  Copy(radioSummary, *page, 28, 0, 0.5f, 1, 0.1f, false, engine::TextAnchor::MiddleCenter);
}

}  // namespace tiko
