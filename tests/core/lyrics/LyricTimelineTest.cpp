/*
 * Checks how lyric data is read from JSON, which data LyricTimeline refuses, and how it answers
 * questions about a point in time. The helpers build minimal valid data that single cases then
 * spoil, and MessageOf reports the constructor's complaint. Phrases refer to words by index into
 * the shared word list, so the order of words in a test matters. Lookups return an index, or -1
 * when nothing fits.
 */
#include "core/lyrics/LyricTimeline.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/Errors.h"
#include "base/Json.h"

namespace tiko {
namespace {

LyricWord Word(double start, double ende, bool adlib = false) { return LyricWord{"w", start, ende, adlib}; }

// Words come before the two flags here, unlike in LyricPhrase, because more tests set words than
// flags and defaults can only be left off from the right.
LyricPhrase Phrase(double start, double ende, std::vector<int> words = {}, bool adlib = false, bool shown = true) {
  return LyricPhrase{"line", start, ende, adlib, shown, std::move(words)};
}

// Schema 1 with both lists present is the least the constructor accepts; the lists themselves may
// be empty.
LyricData Lyrics(std::vector<LyricWord> words, std::vector<LyricPhrase> phrases) {
  LyricData data;
  data.schema = 1;
  data.woerter = std::move(words);
  data.phrasen = std::move(phrases);
  return data;
}

std::string MessageOf(const LyricData& data) {
  try {
    LyricTimeline timeline(data);
  } catch (const ArgumentError& error) {
    return error.what();
  }
  return "";
}

TEST(LyricData, ReadsTheGermanKeys) {
  // The input also covers the lenient cases: the unknown key "extra" is skipped, a null word list
  // reads as empty, and an absent "anzeige" keeps its default of true.
  auto data = JsonRead<LyricData>(R"({"schema":1,"id":"s","recordingId":"r","dauer":200.5,
      "woerter":[{"wort":"Hallo","start":1,"ende":1.5,"ist_adlib":true}],
      "phrasen":[{"text":"Hallo Welt","start":1,"ende":2,"woerter":[0]},
                 {"text":"x","start":3,"ende":4,"anzeige":false,"woerter":null}],"extra":7})");
  EXPECT_EQ(data.recordingId, "r");
  EXPECT_EQ(data.dauer, 200.5);
  ASSERT_TRUE(data.woerter && data.phrasen);
  EXPECT_EQ((*data.woerter)[0].wort, "Hallo");
  EXPECT_TRUE((*data.woerter)[0].ist_adlib);
  EXPECT_TRUE((*data.phrasen)[0].anzeige);  // absent: shown
  EXPECT_FALSE((*data.phrasen)[1].anzeige);
  EXPECT_TRUE((*data.phrasen)[1].woerter.empty());
  EXPECT_EQ((*data.phrasen)[0].woerter, std::vector<int>{0});
  EXPECT_TRUE(LyricPhrase{}.anzeige);
}

TEST(LyricTimeline, RejectsUnusableData) {
  struct Case {
    const char* name;
    LyricData data;
    const char* message;
  };
  LyricData wrongSchema = Lyrics({}, {});
  wrongSchema.schema = 2;
  LyricData noWords = Lyrics({}, {});
  noWords.woerter.reset();
  LyricData noPhrases = Lyrics({}, {});
  noPhrases.phrasen.reset();
  // The NaN start needs its own handling, since "previous start greater than next" is false for
  // NaN. With twelve words the valid indices are 0 to 11, and the bad 12 follows a valid 0, so
  // checking only the first reference would miss it.
  for (const auto& c : {
           Case{"schema 2", wrongSchema, "Invalid lyric data"},
           Case{"no word list", noWords, "Invalid lyric data"},
           Case{"no phrase list", noPhrases, "Invalid lyric data"},
           Case{"phrases out of order", Lyrics({}, {Phrase(5, 6), Phrase(4, 7)}), "Invalid lyric data"},
           Case{"phrase start NaN", Lyrics({}, {Phrase(std::numeric_limits<double>::quiet_NaN(), 1), Phrase(4, 7)}),
                "Invalid lyric data"},
           Case{"word index 12 of 12", Lyrics(std::vector<LyricWord>(12, Word(0, 1)), {Phrase(0, 1, {0, 12})}),
                "Invalid lyric word reference"},
           Case{"negative word index", Lyrics({Word(0, 1)}, {Phrase(0, 1, {-1})}), "Invalid lyric word reference"},
       }) {
    EXPECT_EQ(MessageOf(c.data), c.message) << c.name;
  }
  // Two phrases may also share a word: both refer to index 0.
  EXPECT_EQ(MessageOf(Lyrics({Word(0, 1)}, {Phrase(1, 2, {0}), Phrase(1, 3, {0})})), "");  // equal starts are fine
}

TEST(LyricTimeline, PhraseAtPrefersMainLinesThenLaterStarts) {
  LyricTimeline timeline(Lyrics({}, {Phrase(1, 10.0), Phrase(2, 5, {}, true), Phrase(3, 6, {}, false, false),
                                     Phrase(12, 14), Phrase(12.5, 13.5), Phrase(12.5, 13.8)}));
  struct Case {
    double time;
    int phrase;
  };
  for (auto c : {Case{0.5, -1}, Case{1, 0}, Case{4, 0} /* ad-lib started later, main line wins */, Case{10.28, 0},
                 Case{10.29, -1}, Case{12.2, 3}, Case{12.6, 4} /* later start, first on a tie */, Case{20, -1}})
    EXPECT_EQ(timeline.PhraseAt(c.time), c.phrase) << c.time;
  // With no main line running, ad-libs do count, and again the later start wins.
  LyricTimeline adlibOnly(Lyrics({}, {Phrase(1, 3, {}, true), Phrase(2, 3, {}, true)}));
  EXPECT_EQ(adlibOnly.PhraseAt(2.5), 1);
}

TEST(LyricTimeline, NextPhraseSkipsHiddenAndAdlibLines) {
  LyricTimeline timeline(
      Lyrics({}, {Phrase(1, 2), Phrase(3, 4, {}, false, false), Phrase(5, 6, {}, true), Phrase(7, 8)}));
  EXPECT_EQ(timeline.NextPhrase(0), 0);
  EXPECT_EQ(timeline.NextPhrase(0.9995), 3);  // the first line starts within a millisecond
  EXPECT_EQ(timeline.NextPhrase(1), 3);
  // The line at 7 is only 0.0005 s ahead, which counts as already started, and no line follows it.
  EXPECT_EQ(timeline.NextPhrase(6.9995), -1);
}

TEST(LyricTimeline, WordAtPrefersMainWordsAndLaterStarts) {
  LyricTimeline timeline(Lyrics({Word(1, 2), Word(1.5, 1.8, true), Word(2.5, 3, true), Word(2.6, 3)},
                                {Phrase(1, 3, {0, 1, 2, 3}), Phrase(4, 5)}));
  EXPECT_EQ(timeline.WordAt(0, 1.2), 0);
  // Words differ from phrases here: at 1.6 words 0 and 1 both run, and the start at 1.5 beats the
  // one at 1 despite the ad-lib flag.
  EXPECT_EQ(timeline.WordAt(0, 1.6), 1);  // later-starting ad-lib word over a main word
  EXPECT_EQ(timeline.WordAt(0, 2.7), 3);  // main word beats the ad-lib word
  EXPECT_EQ(timeline.WordAt(0, 2.2), -1);
  EXPECT_EQ(timeline.WordAt(1, 4.5), -1);
  // A phrase index of -1 is accepted, so the "none" result of PhraseAt can be passed straight in;
  // index 2 of two phrases throws.
  EXPECT_EQ(timeline.WordAt(-1, 1.2), -1);
  EXPECT_THROW(timeline.WordAt(2, 1.2), ArgumentOutOfRange);
}

TEST(LyricTimeline, DistanceAndSilenceIgnoreLongAdlibs) {
  LyricTimeline empty(Lyrics({}, {}));
  // With no words the two answers differ: the distance is the largest finite double, the silence
  // is infinite.
  EXPECT_EQ(empty.VocalDistance(3), std::numeric_limits<double>::max());
  EXPECT_EQ(empty.SilenceFor(3), std::numeric_limits<double>::infinity());
  LyricTimeline timeline(Lyrics({Word(2, 3), Word(5, 8.5, true), Word(10, 11)}, {}));
  EXPECT_EQ(timeline.VocalDistance(2.5), 0.0);
  // At 6 the nearest counted words end at 3 and start at 10, so the distance is the smaller of 3
  // and 4.
  EXPECT_DOUBLE_EQ(timeline.VocalDistance(6), 3.0);  // the 3.5 s ad-lib word does not count
  EXPECT_DOUBLE_EQ(timeline.VocalDistance(0.5), 1.5);
  EXPECT_DOUBLE_EQ(timeline.SilenceFor(6), 3.0);
  EXPECT_EQ(timeline.SilenceFor(10.5), 0.0);
  EXPECT_DOUBLE_EQ(timeline.SilenceFor(12), 1.0);
  // Silence is measured from the last word that ended; before the first word there is none, hence
  // infinity.
  EXPECT_EQ(timeline.SilenceFor(1), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace tiko
