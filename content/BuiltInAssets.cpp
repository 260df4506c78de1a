/*
 * Lays out the game's built-in content under "Tiko/" in a content folder: fonts, song files, the
 * catalog, pictures, sounds, artist marks and texts. Songs arrive already generated, so the code
 * here mostly encodes, serialises and names files; pictures and sounds are also made here, as
 * parallel jobs that each write their own path. WriteFonts has to run before TitleFont, which
 * reads back one of the files it copies. The song id ties a song's files together, while the web
 * id names it in the discovery list.
 */
#include "content/BuiltInAssets.h"

#include "base/Errors.h"
#include "base/Files.h"
#include "base/Json.h"
#include "content/Artwork.h"
#include "content/Parallel.h"
#include "content/Sounds.h"
#include "core/radio/RadioEnvelope.h"
#include "core/session/ArtistChallenge.h"
#include "core/session/RhythmSession.h"
#include "profile/ArtistMark.h"

namespace tiko::content {
namespace {

// 64 MiB, the size limit handed to every font read here.
constexpr std::uint64_t kFontLimit = 64ull << 20;

// The check comes first so that a missing font is reported with the hint to run the setup script.
void CopyInto(ContentFolder& assets, const std::string& from, const std::string& to) {
  if (!FileExists(from)) throw IoError(from, "font missing (run scripts/setup)");
  assets.Write(to, std::span<const std::uint8_t>(ReadBytes(from, kFontLimit)));
}

}  // namespace

// Only the Barlow files come from the given folder; the others are read from fixed system paths
// and have to be installed on the machine. A missing font throws at its turn, leaving the ones
// before it already written.
void WriteFonts(ContentFolder& assets, const std::string& fontsFolder) {
  CopyInto(assets, JoinPath(fontsFolder, "Barlow_500Medium.ttf"), "Tiko/Fonts/Barlow-Medium.ttf");
  CopyInto(assets, JoinPath(fontsFolder, "Barlow_700Bold.ttf"), "Tiko/Fonts/Barlow-Bold.ttf");
  CopyInto(assets, JoinPath(fontsFolder, "LICENSE_FONT"), "Tiko/Fonts/Barlow-LICENSE.txt");
  CopyInto(assets, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Tiko/Fonts/DejaVuSans.ttf");
  CopyInto(assets, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "Tiko/Fonts/DejaVuSans-Bold.ttf");
  CopyInto(assets, "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", "Tiko/Fonts/NotoColorEmoji.ttf");
}

std::vector<std::uint8_t> TitleFont(const ContentFolder& assets) {
  return ReadBytes(assets.PathOf("Tiko/Fonts/Barlow-Bold.ttf"), kFontLimit);
}

// Backing and drums arrive encoded, but the preview is still samples and is encoded here, at low
// quality. Its name, the id plus "/preview", fixes the stream's serial number, so repeated runs
// give the same bytes.
void WriteSongResources(ContentFolder& assets, const GeneratedSong& song) {
  const std::string& id = song.plan.id;
  assets.Write("Tiko/Songs/" + id + "/backing.ogg", std::span<const std::uint8_t>(song.backingOgg));
  assets.Write("Tiko/Songs/" + id + "/drums.ogg", std::span<const std::uint8_t>(song.drumsOgg));
  // The chart key becomes part of the file name, so a full-mode chart lands in
  // "<id>-full-<difficulty>.json" and an arcade chart in "<id>-<difficulty>.json".
  for (const auto& [key, chart] : song.charts)
    assets.Write("Tiko/Charts/" + id + "-" + key + ".json", JsonWrite(chart));
  assets.Write("Tiko/Lyrics/" + id + ".json", JsonWrite(song.lyrics, true));
  const auto preview = EncodeOgg(song.preview, 0.1f, id + "/preview");
  assets.Write("Tiko/Previews/" + id + ".ogg", std::span<const std::uint8_t>(preview));
  JsonValue beats = JsonValue::object();
  // Creating the array up front keeps "beats" an array even for a song without preview beats.
  beats["beats"] = JsonValue::array();
  for (double b : song.previewBeats) beats["beats"].push_back(b);
  assets.Write("Tiko/PreviewBeats/" + id + ".json", JsonDump(beats));
  WriteEnvelope(assets, RadioEnvelope::Key(std::nullopt, id), song);
}

// The key is a parameter of its own so that an envelope can be filed under something other than
// the plain key WriteSongResources builds from the id.
void WriteEnvelope(ContentFolder& assets, const std::string& key, const GeneratedSong& song) {
  assets.Write("Tiko/RadioEnvelopes/" + key + ".bytes", std::span<const std::uint8_t>(song.envelope));
}

// Records keep the order of the songs passed in, and the returned catalog is the same one that was
// written.
Catalog WriteCatalog(ContentFolder& assets, const std::vector<GeneratedSong>& songs) {
  Catalog catalog;
  catalog.schema = 1;
  for (const auto& song : songs) catalog.songs.push_back(BuiltInRecord(song));
  assets.Write("Tiko/catalog.json", JsonWrite(catalog, true));
  return catalog;
}

void WriteCover(ContentFolder& assets, const GeneratedSong& song, const TextPainter& font) {
  assets.Write("Tiko/Covers/" + song.plan.id + ".png",
               std::span<const std::uint8_t>(Cover(song.plan, 512, font).Png()));
}

void WriteInterfacePictures(ContentFolder& assets) {
  // The job count has to match the switch: jobs 0 to 4 have their own case and job 5 falls to the
  // default. Raising the count without adding a case would make two jobs write the icon's path.
  ParallelFor(6, [&](int job) {
    switch (job) {
      case 0:
        assets.Write("Tiko/Interface/GlyphAtlas.png", std::span<const std::uint8_t>(GlyphAtlas().Png()));
        break;
      case 1:
        assets.Write("Tiko/MenuStudio/studio-wide.jpg",
                     std::span<const std::uint8_t>(Studio(1920, 1080, "studio-wide").Jpeg(88)));
        break;
      case 2:
        assets.Write("Tiko/MenuStudio/studio-tall.jpg",
                     std::span<const std::uint8_t>(Studio(1080, 1920, "studio-tall").Jpeg(88)));
        break;
      case 3:
        assets.Write("Tiko/studio.jpg", std::span<const std::uint8_t>(Studio(1024, 768, "studio").Jpeg(88)));
        break;
      case 4:
        assets.Write("Tiko/Rewards/GoldenFist.png", std::span<const std::uint8_t>(GoldenFist().Png()));
        break;
      default:
        assets.Write("Tiko/icon-adaptive-fg.png", std::span<const std::uint8_t>(AdaptiveIcon().Png()));
        break;
    }
  });
}

// Every menu sound and celebration cue is written in three takes. The first has no suffix, and the
// others end in "-2" and "-3".
void WriteSounds(ContentFolder& assets) {
  auto suffix = [](int take) { return take == 0 ? std::string() : "-" + std::to_string(take + 1); };
  const auto& menu = MenuSoundNames();
  const auto& cues = CelebrationCueNames();
  const int count = static_cast<int>((menu.size() + cues.size()) * 3);
  ParallelFor(count, [&](int job) {
    // Each job number holds both the take and the sound: job 7 is take 1 of sound 2, written with
    // "-2". Indexes past the menu names continue into the cue names. The 3 here, in the line below
    // and in the count must stay equal, or sounds are skipped or read out of range.
    const int take = job % 3;
    const auto index = static_cast<std::size_t>(job / 3);
    const bool isMenu = index < menu.size();
    const std::string& name = isMenu ? menu[index] : cues[index - menu.size()];
    const Pcm pcm = isMenu ? MenuSound(name, take) : CelebrationCue(name, take);
    const std::string path = (isMenu ? "Tiko/MenuSounds/" : "Tiko/Celebration/") + name + suffix(take) + ".ogg";
    // The path doubles as the stream name, so the serial number is derived from the individual
    // take.
    assets.Write(path, std::span<const std::uint8_t>(EncodeOgg(pcm, 0.3f, path)));
  });
}

// Plans one mark per existing chart, built-in songs first, then packages. Within a song the order
// is by level, with arcade before full.
void WriteArtistMarks(ContentFolder& assets, const std::vector<GeneratedSong>& builtIn,
                      const std::vector<GeneratedSong>& packages) {
  // Pointers spare copying whole songs with their audio; they stay valid because neither source
  // vector changes here.
  std::vector<const GeneratedSong*> songs;
  for (const auto& song : builtIn) songs.push_back(&song);
  for (const auto& song : packages) songs.push_back(&song);
  std::vector<ArtistMark> marks;
  for (const GeneratedSong* song : songs) {
    for (int level = 0; level < 4; ++level) {
      for (bool arcade : {true, false}) {
        const std::string key = (arcade ? "" : "full-") + std::string(kDifficultyKeys[level]);
        const auto chart = song->charts.find(key);
        // A song need not have every difficulty in both modes; a missing chart simply gets no
        // mark.
        if (chart == song->charts.end()) continue;
        // The same mark the result screens make afresh for a chart they have no mark for.
        const RhythmSession session(chart->second, RhythmSession::DefaultLateGood, RhythmSession::EarlyGood);
        ArtistMark mark;
        mark.song = song->plan.id;
        mark.mode = arcade ? "arcade" : "full";
        mark.difficulty = kDifficultyKeys[level];
        // The revision and the note list are dereferenced unchecked, so every chart passed in must
        // have both.
        mark.revision = *chart->second.chart_revision;
        mark.maximum = session.MaxPossibleScore();
        mark.target = ArtistChallenge::Target(mark.maximum, level);
        // The ratio is stored as a percentage here, but is applied unscaled to the note count
        // below.
        mark.accuracy = ArtistChallenge::Ratio(level) * 100;
        // The cast drops the fraction: a ratio of 0.9 over 57 notes gives 51.3, stored as a combo
        // of 51.
        mark.combo =
            static_cast<std::int32_t>(ArtistChallenge::Ratio(level) * static_cast<double>(chart->second.notes->size()));
        mark.tempo = ArtistChallenge::Tempo(chart->second);
        marks.push_back(std::move(mark));
      }
    }
  }
  ArtistMarks all;
  all.charts = std::move(marks);
  assets.Write("Tiko/artist-marks.json", JsonWrite(all));
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. These tracks have no generated song and appear only in the discovery list, without
// charts or connections.
const std::vector<OutsideTrack>& OutsideTracks() {
  static const std::vector<OutsideTrack> tracks = {
      {"a1c3e5f7091b2d4f", "Mondgarten", "Ballade", "#8FA8D8", 18},
      {"b2d4f6a8193c5e7a", "Kupferregen", "Indie-Rock", "#C27B4A", 19},
      {"c3e5a7b9204d6f8b", "Nordlicht Express", "Electro", "#4CC3C9", 20},
      {"d4f6b8ca315e7a9c", "Samtpfote", "Soul", "#C98FB5", 21},
      {"e5a7c9db426f8bad", "Hafenkräne", "Funk", "#7FB35A", 22},
      {"f6b8daec5370c9be", "Glasgarten", "Synthpop", "#E3B25C", 23},
  };
  return tracks;
}

namespace {

// Only the cover's path is recorded here, derived from the web id; the picture itself has to be
// stored under that same name.
JsonValue Track(const std::string& webId, const std::string& title, const std::string& genre) {
  JsonValue track = JsonValue::object();
  track["id"] = webId;
  track["title"] = title;
  track["genre"] = genre;
  track["cover"] = "assets/covers/" + webId + ".jpg";
  return track;
}

// Links a song doesn't have stay as empty strings, so each entry has the same keys.
JsonValue Connection(const GeneratedSong& song, const std::string& website) {
  JsonValue link = JsonValue::object();
  link["gameId"] = song.plan.id;
  link["webId"] = song.webId;
  link["website"] = website;
  link["spotify"] = "";
  link["spotifyLabel"] = "";
  link["releaseNote"] = "Demo-Aufnahme, im Spiel erzeugt.";
  link["youtube"] = "";
  link["title"] = song.plan.title;
  // Two songs carry outside links of their own, so the song page shows both kinds of button.
  if (song.plan.id == "ketra-lom") {
    link["spotify"] = "https://open.spotify.com/track/4kTiKoKetraLomDemo0001";
    link["spotifyLabel"] = "Ketra Lom auf Spotify";
    link["youtube"] = "https://www.youtube.com/watch?v=KetraLom4K1";
  } else if (song.plan.id == "orlen-vase") {
    link["youtube"] = "https://www.youtube.com/watch?v=OrlenVase01";
  }
  return link;
}

// The font section names the families WriteFonts copies, so a change there has to be carried over
// here.
const char* kCredits =
    "Klangquellen\n\n"
    "Alle Songs, Schlagzeug- und Begleitspuren, Gesangsstimmen, Menüklänge und Jubelklänge dieser "
    "Ausgabe sind synthetisch erzeugt: Oszillatoren, Filter und Rauschen, nach festen Startwerten "
    "gerechnet. Es sind keine Aufnahmen Dritter enthalten.\n\n"
    "Texte der Lieder: eigene Zeilen für diese Demo.\n\n"
    "Schriften\n"
    "Barlow (Jeremy Tribby), SIL Open Font License 1.1\n"
    "DejaVu Sans, freie Lizenz der DejaVu-Schriften\n"
    "Noto Color Emoji, SIL Open Font License 1.1\n\n"
    "Bilder\n"
    "Cover, Symbole und Studiobilder sind aus Vektorformen berechnet.\n";

}  // namespace

// Built-in songs get an empty website, while package songs link to their page on the server.
void WriteTexts(ContentFolder& assets, const std::vector<GeneratedSong>& builtIn,
                const std::vector<GeneratedSong>& packages, const std::string& serverOrigin) {
  JsonValue connections = JsonValue::object();
  connections["spotifyArtist"] = "https://open.spotify.com/artist/0stRaBeLTikoDemoArt1st";
  connections["youtubeArtist"] = "https://www.youtube.com/@Ostrabel";
  connections["checkedAt"] = "2026-12-01";
  connections["songs"] = JsonValue::array();
  for (const auto& song : builtIn) connections["songs"].push_back(Connection(song, ""));
  // The origin is joined as it stands and should not end in a slash, or the address would contain
  // two in a row.
  for (const auto& song : packages)
    connections["songs"].push_back(Connection(song, serverOrigin + "/song/" + song.plan.id));
  assets.Write("Tiko/connections.json", JsonDump(connections, true));

  // The discovery list takes built-in songs, then packages, then the outside tracks, and the
  // pushes below set that order.
  JsonValue discovery = JsonValue::object();
  discovery["tracks"] = JsonValue::array();
  for (const auto& song : builtIn) discovery["tracks"].push_back(Track(song.webId, song.plan.title, song.plan.genre));
  for (const auto& song : packages) discovery["tracks"].push_back(Track(song.webId, song.plan.title, song.plan.genre));
  for (const auto& track : OutsideTracks()) discovery["tracks"].push_back(Track(track.webId, track.title, track.genre));
  discovery["data_revision"] = "demo-1";
  assets.Write("Tiko/discovery.json", JsonDump(discovery, true));

  assets.Write("Tiko/Celebration/Credits.txt", std::string_view(kCredits));
}

}  // namespace tiko::content
