/*
 * Builds notes, charts and sessions in memory, so that a test can state only the values it cares
 * about and leave the rest to defaults.
 */
#pragma once
// Small charts built in code for the session tests.

#include <string>
#include <vector>

#include "core/chart/ChartData.h"
#include "core/session/RhythmSession.h"

namespace tiko::testing {

inline NoteData Note(int id, int lane, double time, std::string kind = "tap", double end = 0, int direction = 0) {
  NoteData note;
  note.id = id;
  note.lane = lane;
  note.time = time;
  note.kind = std::move(kind);
  note.end_time = end;
  note.direction = direction;
  return note;
}

// The path is a list of points: t in seconds after the head and x in lanes from the note's own
// lane. Both lists pair up by index, so {0, 2} with {0, 1} moves one lane over in two seconds.
inline NoteData SlideNote(int id, int lane, double time, double end, std::vector<double> t, std::vector<double> x) {
  NoteData note = Note(id, lane, time, "slide", end);
  note.path_t = std::move(t);
  note.path_x = std::move(x);
  return note;
}

inline ChartData Chart(std::vector<NoteData> notes, double duration = 60) {
  ChartData chart;
  chart.duration = duration;
  chart.notes = std::move(notes);
  return chart;
}

// Back-to-back sections of one length over the whole chart.
inline void AddSections(ChartData& chart, double length) {
  chart.sections.emplace();
  // The length must be above zero or the loop never ends. The last section may reach past the
  // chart: a duration of 7 with length 3 ends at 9.
  for (double start = 0; start < chart.duration; start += length) {
    SongSection section;
    section.start = start;
    section.end = start + length;
    chart.sections->push_back(section);
  }
}

// Taps on one lane, `spacing` apart, from `start`.
inline std::vector<NoteData> Taps(int count, double start = 1.0, double spacing = 1.0, int lane = 0) {
  std::vector<NoteData> notes;
  for (int i = 0; i < count; ++i) notes.push_back(Note(i, lane, start + i * spacing));
  return notes;
}

// Late comes before early, so a single extra argument after the duration narrows or widens the
// late window.
inline RhythmSession Session(std::vector<NoteData> notes, double duration = 60, double late = 0.34,
                             double early = 0.21) {
  return RhythmSession(Chart(std::move(notes), duration), late, early);
}

// Records every judgement a session raises.
struct JudgementLog {
  std::vector<Judgement> seen;
  explicit JudgementLog(RhythmSession& session) {
    // The handler keeps a pointer to this log, so the log must stay in place while the session
    // raises judgements.
    session.Judged.Subscribe([this](Judgement j) { seen.push_back(j); });
  }
};

}  // namespace tiko::testing
