#pragma once
// What a generated song is made of: its catalog identity, its key, tempo and form, and the words
// its lead voice sings. The renderer turns a plan into two stems and the exact facts of what it
// played (SongFacts).

#include <string>
#include <vector>

namespace tiko::content {

struct SectionPlan {
  std::string title;  // shown to the player ("Strophe", "Refrain", ...)
  int bars = 0;
  float energy = 0;  // 0..1; 0.72 and above plays as a chorus
  bool vocal = false;
  int lyricBlock = 0;  // which block of lines the section sings
};

struct SongPlan {
  std::string id;
  std::string title;
  std::string genre;
  std::string genreId;
  std::string accent;  // "#RRGGBB"
  double bpm = 120;
  int root = 57;  // MIDI note of the key's root
  bool minor = true;
  int groove = 0;                // drum pattern family 0..2
  std::vector<int> progression;  // scale degrees (0-based) of the chords, one per bar, cycled
  std::vector<SectionPlan> sections;
  // Blocks of lyric lines; a vocal section sings the lines of its block, one per two bars.
  std::vector<std::vector<std::string>> lyrics;
  int chapter = 1;
  int unlockLevel = 0;
  bool extreme = false;  // package songs only: also an extreme chart
  int coverStyle = 0;    // the cover's number: motif and palette scheme

  double Beat() const noexcept { return 60.0 / bpm; }
  int Bars() const noexcept;
};

// The twelve songs built into the app, in catalog order.
std::vector<SongPlan> BuiltInSongs();
// The songs the stand-in server offers as packages.
std::vector<SongPlan> PackageSongs();

}  // namespace tiko::content
