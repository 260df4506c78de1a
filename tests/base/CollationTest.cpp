/*
 * Covers two ways of treating text. Compare orders German text ignoring case but keeping accents,
 * and serves as the key order of a map; Fold, Contains and Equals drop accents as well, for
 * searching. The same pair can therefore differ in one and match in the other: "Straße" and
 * "Strasse" are distinct to Compare, yet fold to the same text.
 */
#include "base/Collation.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace tiko {
namespace {

// Reduces a comparison result to -1, 0 or 1, so that the tests rely on its sign and not on its
// size.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(Collation, ComparesGermanIgnoringCaseOnly) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  for (auto c : {
           Case{"rock", "Rock", 0}, Case{"SCHLAGER", "schlager", 0}, Case{"Schlager", "Schläger", -1},  // accents count
           Case{"Apfel", "Äpfel", -1}, Case{"Äpfel", "Bach", -1},  // an umlaut sorts with its base letter
           Case{"a", "B", -1},                                     // not by code units
           Case{"Zebra", "äffchen", 1}, Case{"Öl", "Ol", 1}, Case{"", "a", -1},
           Case{"Straße", "Strasse", 1},  // ß is not merged with "ss"
       }) {
    EXPECT_EQ(Sign(Collation::Compare(c.a, c.b)), c.order) << c.a << " / " << c.b;
    // Swapping the arguments must flip the sign, which a sorted container needs from its order.
    EXPECT_EQ(Sign(Collation::Compare(c.b, c.a)), -c.order) << c.b << " / " << c.a;
  }
  EXPECT_TRUE(Collation::EqualsIgnoringCase("Pop", "pOP"));
}

TEST(Collation, GenresMergeByCaseAndKeepTheFormMetFirst) {
  // Keys that differ only in case are one entry, and a map keeps the key it inserted first: "Pop",
  // "pop" and "POP" count 3 under "Pop". Accents still separate "Schlager" from "Schläger".
  std::map<std::string, int, Collation::LessIgnoringCase> genres;
  for (const char* genre : {"Pop", "Schläger", "pop", "Rock", "Schlager", "POP", "Ärger"}) ++genres[genre];
  using Entries = std::vector<std::pair<std::string, int>>;
  Entries expected = {{"Ärger", 1}, {"Pop", 3}, {"Rock", 1}, {"Schlager", 1}, {"Schläger", 1}};
  EXPECT_EQ(Entries(genres.begin(), genres.end()), expected);
}

TEST(Collation, FoldDropsCaseAndAccents) {
  struct Case {
    const char* text;
    const char* folded;
  };
  // Folding can change the length: "ß" becomes "ss" and the ligature "ﬁ" two letters. The invalid
  // byte FF turns into the replacement character U+FFFD. The signs @ [ ` { are the ASCII
  // neighbours of A, Z, a and z, and show that lowering stops exactly at the letters.
  for (auto c : {
           Case{"Mädchen", "madchen"},
           Case{"ÄÖÜäöü", "aouaou"},
           Case{"Straße", "strasse"},
           Case{"Café Crème", "cafe creme"},
           Case{"İstanbul", "istanbul"},
           Case{"ﬁnale", "finale"},
           Case{"Ångström", "angstrom"},
           Case{"ROCK 😀", "rock 😀"},
           Case{"a\xFF", "a\xEF\xBF\xBD"},
           Case{"Neon Rider 42 - AZ az [@`{]", "neon rider 42 - az az [@`{]"},
           Case{"", ""},
       }) {
    EXPECT_EQ(Collation::Fold(c.text), c.folded) << c.text;
  }
}

TEST(Collation, SearchFindsTextsWithoutCaseOrAccents) {
  struct Case {
    const char* text;
    const char* query;
    bool found;
  };
  // Accents are ignored on both sides, so an accented query finds plain text too. An empty query
  // matches.
  for (auto c : {
           Case{"Mädchen in Blau Schlager", "madchen", true}, Case{"Mädchen", "MÄDCHEN", true},
           Case{"Madchen", "mädchen", true}, Case{"Schläger", "schlager", true},
           Case{"Grüße · Refrain", "GRUSSE", true}, Case{"Rock", "Pop", false}, Case{"Rock", "", true},
           Case{"Müller", "Mueller", false},  // no phone-book expansion of umlauts
       }) {
    EXPECT_EQ(Collation::Contains(c.text, c.query), c.found) << c.text << " / " << c.query;
  }
  EXPECT_TRUE(Collation::Equals("Müller", "MULLER"));
  EXPECT_FALSE(Collation::Equals("Müller", "Mullers"));
}

TEST(Collation, EachThreadHasItsOwnCollator) {
  // The start value 99 cannot be mistaken for the expected 200. Each thread writes only its own
  // element and the vector is not resized, so no lock is needed before the joins.
  std::vector<int> results(4, 99);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&results, t] {
      int sum = 0;
      for (int i = 0; i < 200; ++i) sum += Collation::Compare("Schlager", "schläger") < 0 ? 1 : 0;
      results[t] = sum;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(results, std::vector<int>(4, 200));
}

}  // namespace
}  // namespace tiko
