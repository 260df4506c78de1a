/*
 * Remembers practice results per slice in memory. Callers build a key with Key and pass it to
 * Record, which updates the slice's entry and returns a review of it. The map holds the entries
 * and the deque their insertion order; both must contain the same keys, or eviction would remove
 * the wrong slice.
 */
#include "core/practice/PracticeLedger.h"

#include <algorithm>

#include "base/NumberFormat.h"
#include "base/Numbers.h"

namespace tiko {

namespace {
std::string RoundTrip(double value) { return NumberFormat::Invariant().Format(value, "R"); }
std::string Integer(int value) { return NumberFormat::Invariant().Format(value); }
}  // namespace

std::string PracticeLedger::Key(std::string_view song, std::string_view recording, std::string_view revision,
                                int difficulty, bool arcade, double origin, double start, double end, int count) {
  std::string key;
  key.append(song).append("|").append(recording).append("|").append(revision).append("|");
  key.append(Integer(difficulty)).append("|").append(arcade ? "arcade" : "full").append("|");
  // Round-trip formatting keeps times that differ only in their last digits from sharing a key.
  key.append(RoundTrip(origin)).append("|").append(RoundTrip(start)).append("|").append(RoundTrip(end));
  key.append("|").append(Integer(count));
  return key;
}

std::optional<PracticeReview> PracticeLedger::Record(const std::string& key, const PracticeAttempt& attempt) {
  if (key.empty() || attempt.Contacts < 1 || !IsFinite(attempt.Accuracy)) return std::nullopt;
  auto found = entries_.find(key);
  if (found == entries_.end()) {
    // Eviction follows first recording, not latest use: practising a slice again does not move its
    // key back in the queue.
    if (order_.size() >= MaxKeys) {
      entries_.erase(order_.front());
      order_.pop_front();
    }
    found = entries_.emplace(key, Entry{}).first;
    order_.push_back(key);
  }
  Entry& entry = found->second;
  PracticeAttempt copy = attempt;
  copy.Accuracy = std::max(0.0, std::min(100.0, attempt.Accuracy));
  copy.Misses = std::max(0, attempt.Misses);
  copy.Combo = std::max(0, attempt.Combo);
  // A full tie keeps the older best.
  if (!entry.Best || copy.Accuracy > entry.Best->Accuracy ||
      (copy.Accuracy == entry.Best->Accuracy && copy.Combo > entry.Best->Combo))
    entry.Best = copy;
  // The old Last must be read before it is overwritten, as the review reports it as the previous
  // attempt.
  std::optional<PracticeAttempt> previous = entry.Last;
  entry.Last = copy;
  entry.Count = SaturateToInt32(std::int64_t{entry.Count} + 1);
  return PracticeReview{entry.Count, copy, previous, *entry.Best};
}

const PracticeLedger::Entry* PracticeLedger::Find(const std::string& key) const {
  auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace tiko
