/*
 * Turns two fixed tables of songs into complete plans. A table row gives identity, key, tempo and
 * chorus; its form number is expanded into sections, and its position picks groove and chord
 * progression. Verse and bridge lines are drawn from shared pools by a generator seeded with the
 * song's id, so a plan is the same on each run. Position and id are therefore part of the result:
 * moving a row or renaming a song changes how it sounds or what it sings.
 */
#include "content/SongPlan.h"

#include <algorithm>
#include <array>
#include <utility>

#include "content/SeededRandom.h"

namespace tiko::content {
namespace {

// Lines of the verses, shared by all songs; each song draws its own from them.
const std::vector<std::string> kVerseLines = {
    "Die Stadt schläft unter kaltem Licht", "Ich zähle Schritte bis zum Morgen",   "Am Fluss da wartet noch ein Lied",
    "Wir laufen weiter ohne Karte",         "Die Nacht ist lang und voller Töne",  "Ein Funke springt von Hand zu Hand",
    "Im Takt der Schienen fahren wir",      "Die Fenster leuchten wie ein Chor",   "Ich höre deinen Namen rufen",
    "Der Wind trägt alles was wir sagen",   "Wir bauen Brücken aus Musik",         "Die Straße singt in tausend Farben",
    "Ein altes Radio spielt für uns",       "Ich halte fest was bleiben soll",     "Wir tanzen leise auf dem Dach",
    "Die Wolken ziehen ohne Eile",          "Der Regen klopft den alten Rhythmus", "Ich folge deinem Schatten heim",
    "Die Uhr am Turm bleibt heute stehen",  "Wir sammeln Sterne in der Tasche",    "Ein Echo kommt von weit her",
    "Die Lichter tanzen auf dem Wasser",    "Ich trage Lieder durch die Nacht",    "Wir sind der Puls in dieser Stadt",
};

// Each song draws two of these, enough for a four-bar bridge at one line per two bars; an
// eight-bar bridge sings the pair twice.
const std::vector<std::string> kBridgeLines = {
    "Und wenn es still wird hier", "Dann singen wir noch lauter", "Halt die Hände hoch",
    "Jetzt ist unsere Zeit",       "Hör wie es klingt",           "Noch einmal ganz von vorn",
};

struct Form {
  std::vector<std::pair<std::string, int>> parts;  // title, bars
};

// The title alone decides energy, singing and lyrics, and the renderer compares the same titles
// again, so a spelling changed here has to change there too. An unknown title is treated like an
// outro.
SectionPlan Section(const std::string& title, int bars) {
  SectionPlan section;
  section.title = title;
  section.bars = bars;
  // The renderer plays 0.72 and above as a chorus. Of these values only 0.86 passes that mark, so
  // raising another section over it would give it chorus drums and arpeggio.
  if (title == "Intro")
    section.energy = 0.3f;
  else if (title == "Strophe")
    section.energy = 0.5f;
  else if (title == "Refrain")
    section.energy = 0.86f;
  else if (title == "Bridge")
    section.energy = 0.62f;
  else
    section.energy = 0.35f;  // Outro
  section.vocal = title == "Strophe" || title == "Refrain" || title == "Bridge";
  // The numbers index the blocks in the order Plan stores them: verse 0, chorus 1, bridge 2. Intro
  // and outro also get 0, which has no effect as they are not vocal.
  section.lyricBlock = title == "Refrain" ? 1 : title == "Bridge" ? 2 : 0;
  return section;
}

// Forms by length: each later chorus rises a little, so the song builds.
std::vector<SectionPlan> FormOf(int size) {
  // Each length here is a multiple of four bars, matching the four-chord progressions, so the hit
  // after the last bar falls on the progression's first chord again.
  std::vector<std::pair<std::string, int>> parts;
  switch (size) {
    case 0:  // 36 bars
      parts = {{"Intro", 4}, {"Strophe", 8}, {"Refrain", 8}, {"Bridge", 4}, {"Refrain", 8}, {"Outro", 4}};
      break;
    case 1:  // 52 bars
      parts = {{"Intro", 4},   {"Strophe", 8}, {"Refrain", 8}, {"Strophe", 8},
               {"Refrain", 8}, {"Bridge", 4},  {"Refrain", 8}, {"Outro", 4}};
      break;
    case 2:  // 60 bars
      parts = {{"Intro", 4},  {"Strophe", 8}, {"Refrain", 8}, {"Strophe", 8}, {"Refrain", 8},
               {"Bridge", 4}, {"Refrain", 8}, {"Refrain", 8}, {"Outro", 4}};
      break;
    case 3:  // 64 bars
      parts = {{"Intro", 4},  {"Strophe", 8}, {"Refrain", 8}, {"Strophe", 8}, {"Refrain", 8},
               {"Bridge", 8}, {"Refrain", 8}, {"Refrain", 8}, {"Outro", 4}};
      break;
    case 4:  // 68 bars
      parts = {{"Intro", 4},  {"Strophe", 8}, {"Refrain", 8}, {"Strophe", 8}, {"Refrain", 8},
               {"Bridge", 8}, {"Refrain", 8}, {"Refrain", 8}, {"Outro", 8}};
      break;
    default:  // 72 bars and more
      parts = {{"Intro", 4},  {"Strophe", 8}, {"Refrain", 8}, {"Strophe", 8}, {"Refrain", 8},
               {"Bridge", 8}, {"Refrain", 8}, {"Refrain", 8}, {"Outro", 4},   {"Outro", 4}};
      // Form 6 gets a second intro right behind the first, which adds four bars and brings it to
      // 72.
      if (size > 5) parts.insert(parts.begin() + 1, {"Intro", 4});
      break;
  }
  std::vector<SectionPlan> sections;
  int chorus = 0;
  for (const auto& [title, bars] : parts) {
    SectionPlan section = Section(title, bars);
    // The counter moves on after each use, so four choruses get 0.86, 0.90, 0.94 and 0.98. The cap
    // at 1 would first matter for a fifth, at 1.02.
    if (title == "Refrain") section.energy = std::min(1.0f, section.energy + 0.04f * static_cast<float>(chorus++));
    sections.push_back(section);
  }
  return sections;
}

// Rows fill these fields by position, so reordering them silently shifts values between columns of
// the same type, such as form, chapter and unlockLevel.
struct Entry {
  const char* id;
  const char* title;
  const char* genre;
  const char* genreId;
  const char* accent;
  double bpm;
  int root;
  bool minor;
  int form;
  int chapter;
  int unlockLevel;
  // Four lines fill an eight-bar chorus exactly, at two bars a line.
  std::array<const char*, 4> chorus;
};

// The twelve songs built into the app, in catalog order. Each entry: id, title, genre and its id,
// accent; tempo, root note, minor key, form; chapter, unlock level; the four chorus lines.
const std::vector<Entry> kBuiltInEntries = {
    {"ketra-lom", "Ketra Lom", "Synthpop", "synthpop", "#E8B04A", 96, 57, true, 0, 1, 0, "Ketra Lom wir sind noch wach",
     "Das Licht geht an im Kopf", "Ketra Lom ruf mich zurück", "Wir bleiben bis zum Schluss"},
    {"vind-rost", "Vind Rost", "Indie-Rock", "indie-rock", "#C8553D", 104, 52, false, 0, 1, 0,
     "Vind Rost trägt uns fort", "Über Dächer hin und her", "Vind Rost hält uns wach", "Bis der Morgen kommt"},
    {"samo-tirel-eng", "Samo Tirel Eng", "Electro", "electro", "#4FA3D1", 112, 55, true, 1, 1, 0,
     "Samo Tirel eng bei mir", "Herz im Takt der Bässe", "Samo Tirel bleib noch hier", "Alles dreht sich weiter"},
    {"nakvedo", "Nakvedo", "Dance", "dance", "#B05FD8", 120, 53, true, 1, 1, 0, "Nakvedo die Nacht gehört uns",
     "Hände hoch und nicht mehr los", "Nakvedo wir brennen hell", "Bis das letzte Licht erlischt"},
    {"orlen-vase", "Orlen Vase", "Pop", "pop", "#E0736A", 100, 60, false, 1, 2, 2, "Orlen Vase voller Sommer",
     "Wir malen Farben an die Wand", "Orlen Vase bleib bei mir", "Der Tag gehört nur uns"},
    {"treso-kalm", "Treso Kalm", "Soul", "soul", "#D9A05B", 92, 50, true, 1, 2, 4, "Treso Kalm ganz leise",
     "Deine Stimme trägt mich heim", "Treso Kalm so warm", "Wir atmen wieder ruhig"},
    {"mirel-dana", "Mirel Dana", "Funk", "funk", "#6CC27A", 108, 58, false, 2, 2, 6, "Mirel Dana komm und tanz",
     "Der Groove zieht uns mit", "Mirel Dana ohne Pause", "Die Füße finden ihren Weg"},
    {"sulvo-brin", "Sulvo Brin", "Ballade", "ballad", "#8E9BD6", 86, 55, false, 1, 2, 8, "Sulvo Brin am Meer",
     "Die Wellen singen leise mit", "Sulvo Brin so weit", "Ich finde dich im Licht"},
    {"kaneo-fell", "Kaneo Fell", "Electro", "electro", "#3FC1B0", 124, 54, true, 4, 3, 10, "Kaneo Fell schneller Puls",
     "Neonlicht auf nasser Straße", "Kaneo Fell lauf mit mir", "Wir holen uns die Nacht"},
    {"dravo-lind", "Dravo Lind", "Rock", "rock", "#D2603A", 118, 52, true, 3, 3, 12, "Dravo Lind wir sind laut",
     "Die Gitarren brennen hell", "Dravo Lind gib nicht auf", "Der Boden bebt für uns"},
    {"pelta-zun", "Pelta Zun", "Dance", "dance", "#E66FA8", 128, 56, false, 5, 3, 15, "Pelta Zun heb ab",
     "Der Himmel ist ganz nah", "Pelta Zun flieg mit", "Wir landen nie mehr"},
    {"ostra-vel", "Ostra Vel", "Synthpop", "synthpop", "#F2C14E", 132, 57, true, 6, 3, 18, "Ostra Vel das Finale",
     "Alle Lichter gehen an", "Ostra Vel wir sind da", "Und singen bis zum Ende"},
};

// The songs the stand-in server offers as packages, in the same columns.
const std::vector<Entry> kPackageEntries = {
    {"lumo-tares", "Lumo Tares", "Synthpop", "synthpop", "#7BC4E8", 104, 55, true, 2, 2, 3, "Lumo Tares hell und klar",
     "Wir fahren durch die Zeit", "Lumo Tares halt mich fest", "Der Himmel wird ganz weit"},
    {"fenra-mol", "Fenra Mol", "Rock", "rock", "#C9483B", 112, 52, true, 2, 3, 7, "Fenra Mol wir stehen auf",
     "Die Mauern fallen heute", "Fenra Mol schrei es raus", "Das Feuer bleibt in uns"},
    {"isko-varn", "Isko Varn", "Funk", "funk", "#5BBE6E", 98, 58, false, 1, 4, 14, "Isko Varn wir grooven leicht",
     "Die Bassline hält uns wach", "Isko Varn noch eine Runde", "Bis die Sonne kommt"},
    // Opens at level 1, so a new player's first download is there at once.
    {"vela-drom", "Vela Drom", "Electro", "electro", "#9A6BE0", 126, 53, true, 4, 1, 1, "Vela Drom im Strom",
     "Die Lichter ziehen vorbei", "Vela Drom wir fliegen", "Der Beat ist unser Ziel"},
    {"karu-semp", "Karu Semp", "Pop", "pop", "#EE9F5C", 116, 60, false, 3, 5, 26, "Karu Semp ein neuer Tag",
     "Wir lachen in den Wind", "Karu Semp so leicht", "Die Welt gehört uns jetzt"},
    {"nomi-falt", "Nomi Falt", "Dance", "dance", "#E2588F", 130, 56, true, 5, 6, 32, "Nomi Falt die letzte Nacht",
     "Wir tanzen bis zum Licht", "Nomi Falt bleib hier", "Und hör nie wieder auf"},
};

// index is more than a counter: it selects groove and progression, so callers have to pass a
// stable number that is not negative.
SongPlan Plan(const Entry& entry, int index) {
  SongPlan plan;
  plan.id = entry.id;
  plan.title = entry.title;
  plan.genre = entry.genre;
  plan.genreId = entry.genreId;
  plan.accent = entry.accent;
  plan.bpm = entry.bpm;
  plan.root = entry.root;
  plan.minor = entry.minor;
  // Groove and progression both use index modulo 3, so they come in fixed pairs: groove 0 goes
  // with the first progression of its mode, groove 1 with the second.
  plan.groove = index % 3;
  plan.chapter = entry.chapter;
  plan.unlockLevel = entry.unlockLevel;
  // Degrees count from 0 within the song's own scale. In minor with root 57, {0, 5, 2, 6} gives
  // chord roots 57, 65, 60 and 67.
  static const std::vector<std::vector<int>> kMinor = {{0, 5, 2, 6}, {0, 3, 6, 2}, {0, 6, 5, 4}};
  static const std::vector<std::vector<int>> kMajor = {{0, 4, 5, 3}, {0, 5, 3, 4}, {3, 0, 4, 5}};
  plan.progression = (entry.minor ? kMinor : kMajor)[static_cast<std::size_t>(index) % 3];
  plan.sections = FormOf(entry.form);
  // The draws run in a fixed order, verse before bridge. Another draw in between, or a pool of a
  // different size, would change the words of existing songs.
  SeededRandom random(plan.id);
  std::vector<std::string> verse;
  // Lines are drawn independently, so the same line can turn up twice in one verse.
  for (int i = 0; i < 4; ++i)
    verse.push_back(kVerseLines[static_cast<std::size_t>(random.Below(static_cast<int>(kVerseLines.size())))]);
  std::vector<std::string> bridge;
  for (int i = 0; i < 2; ++i)
    bridge.push_back(kBridgeLines[static_cast<std::size_t>(random.Below(static_cast<int>(kBridgeLines.size())))]);
  // This order is what lyricBlock in Section refers to; swapping blocks would make a chorus sing
  // verse lines.
  plan.lyrics = {verse, std::vector<std::string>(entry.chorus.begin(), entry.chorus.end()), bridge};
  return plan;
}

}  // namespace

// Summed anew on each call, so it stays right after a caller shortens sections; a plan without
// sections has 0 bars.
int SongPlan::Bars() const noexcept {
  int bars = 0;
  for (const auto& section : sections) bars += section.bars;
  return bars;
}

// A song's place in the table sets its groove, progression and cover number, so a new song
// inserted in the middle changes those that follow it.
std::vector<SongPlan> BuiltInSongs() {
  std::vector<SongPlan> plans;
  for (std::size_t i = 0; i < kBuiltInEntries.size(); ++i) {
    plans.push_back(Plan(kBuiltInEntries[i], static_cast<int>(i)));
    plans.back().coverStyle = static_cast<int>(i);
  }
  return plans;
}

std::vector<SongPlan> PackageSongs() {
  std::vector<SongPlan> plans;
  for (std::size_t i = 0; i < kPackageEntries.size(); ++i) {
    // The shift by 5 starts the packages at another point of the cycle: "lumo-tares" gets 5 % 3 =
    // 2, "fenra-mol" 0 and "isko-varn" 1.
    SongPlan plan = Plan(kPackageEntries[i], static_cast<int>(i) + 5);
    // True for places 0 and 3, which are "lumo-tares" and "vela-drom". Such a song must later
    // bring the two extreme charts its package record asks for.
    plan.extreme = i % 3 == 0;
    // The 12 equals the number of rows in the built-in table and has to grow with it, or two songs
    // would share a cover number.
    plan.coverStyle = static_cast<int>(i) + 12;  // after the built-in songs' covers
    plans.push_back(std::move(plan));
  }
  return plans;
}

}  // namespace tiko::content
