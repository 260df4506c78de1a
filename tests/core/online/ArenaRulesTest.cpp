/*
 * Checks the rules that decide which aliases, transaction ids and receipts are accepted, and what
 * each kind of action costs or pays. Aliases go through a length and character check and a search
 * for blocked words in a reduced form of the text. Receipts combine the other rules: the id must
 * be well formed and expected, and cost and reward must match the tables for that kind.
 */
#include "core/online/ArenaRules.h"

#include <gtest/gtest.h>

#include <string>

namespace tiko {
namespace {

TEST(ArenaRules, DefaultAliases) {
  // ASSERT rather than EXPECT, because front() and back() below need a list that is not empty.
  ASSERT_EQ(ArenaRules::Aliases.size(), 12u);
  EXPECT_EQ(ArenaRules::Aliases.front(), "Flow-Artist");
  EXPECT_EQ(ArenaRules::Aliases.back(), "Soul-Tiko");
  for (std::string_view alias : ArenaRules::Aliases) EXPECT_TRUE(ArenaRules::SafeAlias(alias)) << alias;
}

// An alias needs 2 to 16 characters, at least one letter, and nothing beyond ASCII letters,
// digits, the separators _ and -, and the Latin-1 letters. The nine-letter umlaut case takes 18
// bytes, so it would be refused if the limit counted bytes.
TEST(ArenaRules, AliasFilter) {
  struct Case {
    const char* alias;
    bool safe;
  };
  // The literals around \x97 and \xB7 are split because a hex escape takes in every hex digit that
  // follows: joined, the "b" would become part of the escape instead of a letter of its own.
  for (auto c : {
           Case{"a", false},  // too short
           Case{"ab", true},
           Case{"abcdefghijklmnop", true},    // 16
           Case{"abcdefghijklmnopq", false},  // 17
           Case{"Jürgen_Ölmann", true},       // Latin-1 letters count as characters, not bytes
           Case{"ÄÖÜäöüßÀÿ", true},
           Case{"a b", false},  // space
           Case{"a.b", false},
           Case{"a@b", false},
           Case{"ab\n", false},  // a trailing line break never passes
           Case{"\nab", false},
           Case{"ab\xF0\x9F\x8E\xB5", false},  // emoji
           Case{"a\xC3\x97"
                "b",
                false},  // × sits between the letter ranges
           Case{"a\xC3\xB7"
                "b",
                false},                   // ÷ likewise
           Case{"\xC5\x81ukasz", false},  // Ł is a letter, but outside Latin-1
           Case{"ab\xFF", false},         // ill-formed UTF-8
           Case{"1234", false},           // no letter
           Case{"__--", false},
           Case{"DJ-7", true},
           Case{"", false},
           Case{"NaZi", false},        // blocked word in capitals
           Case{"n_a-z1i", false},     // separators between the letters vanish
           Case{"Admin-Tiko", false},  // reserved staff title
       }) {
    EXPECT_EQ(ArenaRules::SafeAlias(c.alias), c.safe) << c.alias;
  }
}

TEST(ArenaRules, AccentedLetterBreaksABlockedWord) {
  // Only a-z survive the reduction, so "nàzi" reduces to "nzi" and is not the blocked word.
  EXPECT_TRUE(ArenaRules::SafeAlias("n\xC3\xA0zi"));
}

TEST(ArenaRules, DigestBlockedWordIsFoundInAnyWindow) {
  EXPECT_FALSE(ArenaRules::SafeAlias("kanacke"));
  EXPECT_FALSE(ArenaRules::SafeAlias("XxKa-Na_cKe9"));
  // Exactly 16 characters, so the length limit cannot be the reason for the refusal; the word has
  // to be found at the very end.
  EXPECT_FALSE(ArenaRules::SafeAlias("abcdefghikanacke"));
  // One letter short of the blocked word. The next case loses its accented letter in the reduction
  // and so also stays below a match.
  EXPECT_TRUE(ArenaRules::SafeAlias("kanack"));
  EXPECT_TRUE(ArenaRules::SafeAlias("k\xC3\xA4nacke"));
}

TEST(ArenaRules, CostsAndRewards) {
  EXPECT_EQ(ArenaRules::Cost("wish"), 20);
  EXPECT_EQ(ArenaRules::Cost("bounty"), 30);
  // A free action costs 0, while an unknown one gives -1, so callers must not treat the two alike.
  // Reward makes no such difference and returns 0 for both.
  EXPECT_EQ(ArenaRules::Cost("shout"), 0);
  EXPECT_EQ(ArenaRules::Cost("Wish"), -1);
  EXPECT_EQ(ArenaRules::Cost(""), -1);
  EXPECT_EQ(ArenaRules::Cost("wish\n"), -1);
  EXPECT_EQ(ArenaRules::Reward("shout"), 10);
  EXPECT_EQ(ArenaRules::Reward("wish"), 0);
  EXPECT_EQ(ArenaRules::Reward("bounty"), 0);
  EXPECT_EQ(ArenaRules::Reward("other"), 0);
}

TEST(ArenaRules, Ids) {
  const std::string id(32, 'a');
  EXPECT_TRUE(ArenaRules::Id(id));
  EXPECT_TRUE(ArenaRules::Id("0123456789abcdef0123456789abcdef"));
  EXPECT_FALSE(ArenaRules::Id("0123456789ABCDEF0123456789ABCDEF"));
  EXPECT_FALSE(ArenaRules::Id(std::string(31, 'a')));
  EXPECT_FALSE(ArenaRules::Id(std::string(33, 'a')));
  // The line break brings the text to 32 characters, so the length check alone would let it
  // through; the character check has to refuse it.
  EXPECT_FALSE(ArenaRules::Id(std::string(31, 'a') + "\n"));
  EXPECT_FALSE(ArenaRules::Id(std::string(31, 'a') + "g"));
}

// Each refused row breaks one condition and leaves the rest intact, which shows that no condition
// stands in for another. The "gift" row carries -1, the answer Cost gives for unknown kinds, so
// matching prices are not enough. In the "ABC" row both ids agree, so the refusal rests on their
// format.
TEST(ArenaRules, ReceiptChecks) {
  const std::string tx = "0123456789abcdef0123456789abcdef";
  struct Case {
    const char* kind;
    std::string tx, expected;
    bool ok;
    int cost, reward;
    bool settles;
  };
  for (const auto& c : {
           Case{"wish", tx, tx, true, 20, 0, true}, Case{"bounty", tx, tx, true, 30, 0, true},
           Case{"shout", tx, tx, true, 0, 10, true}, Case{"wish", tx, tx, false, 20, 0, false},  // not ok
           Case{"wish", tx, std::string(32, 'f'), true, 20, 0, false},                           // another transaction
           Case{"wish", tx, tx, true, 25, 0, false},                                             // changed price
           Case{"shout", tx, tx, true, 0, 0, false},                                             // changed payout
           Case{"gift", tx, tx, true, -1, 0, false},                                             // unknown kind
           Case{"wish", "ABC", "ABC", true, 20, 0, false},                                       // malformed id
       }) {
    EXPECT_EQ(ArenaRules::Receipt(c.kind, c.tx, c.expected, c.ok, c.cost, c.reward), c.settles)
        << c.kind << " " << c.cost << " " << c.reward;
  }
}

}  // namespace
}  // namespace tiko
