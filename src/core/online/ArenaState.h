#pragma once
// The arena's state as the server reports it: the accepted record versions, the livestream watch
// time, the radio programme with the live bounty, the ticker and the livestream chat.

#include <cstdint>
#include <string>
#include <vector>

#include "core/online/ScorePoint.h"

namespace tiko {

struct ArenaWatchtime {
  bool available = false;
  bool stale = false;  // the figures are an older snapshot
  double hours = 0;    // livestream watch hours
  double radioHours = 0;
  double goal = 0;
  double updatedAt = 0;
  std::string source;
  std::string streamUrl;
  std::string startDate;
  std::string endDate;
  std::string note;

  template <class F>
  void Fields(F& f) {
    f("available", available);
    f("stale", stale);
    f("hours", hours);
    f("radioHours", radioHours);
    f("goal", goal);
    f("updatedAt", updatedAt);
    f("source", source);
    f("streamUrl", streamUrl);
    f("startDate", startDate);
    f("endDate", endDate);
    f("note", note);
  }
  bool operator==(const ArenaWatchtime&) const = default;
};

// The live challenge; a score of 0 or less means none.
struct ArenaBounty {
  std::string song;
  std::string title;
  std::string alias;
  std::string difficulty;
  std::string mode;
  std::string revision;
  std::int32_t score = 0;
  std::vector<ScorePoint> trace;

  template <class F>
  void Fields(F& f) {
    f("song", song);
    f("title", title);
    f("alias", alias);
    f("difficulty", difficulty);
    f("mode", mode);
    f("revision", revision);
    f("score", score);
    f("trace", trace);
  }
  bool operator==(const ArenaBounty&) const = default;
};

struct ArenaRadio {
  std::string lyrics;
  std::string now;
  std::string next;
  std::string wishTrack;
  std::string wishStageName;
  std::string wishBy;
  std::string wishStatus;  // "playing" while the wish is on air
  std::string bountySong;
  std::string bountyStageName;
  std::int32_t bountyScore = 0;
  ArenaBounty bounty;

  template <class F>
  void Fields(F& f) {
    f("lyrics", lyrics);
    f("now", now);
    f("next", next);
    f("wishTrack", wishTrack);
    f("wishStageName", wishStageName);
    f("wishBy", wishBy);
    f("wishStatus", wishStatus);
    f("bountySong", bountySong);
    f("bountyStageName", bountyStageName);
    f("bountyScore", bountyScore);
    f("bounty", bounty);
  }
  bool operator==(const ArenaRadio&) const = default;
};

// One ticker entry.
struct ArenaEvent {
  std::string alias;
  std::string song;
  std::string title;
  std::string kind;  // "wish", "bounty", or another value for a published result
  std::string medal;
  std::string difficulty;
  std::string mode;  // "radio" for a radio-jam result
  std::string chat;
  std::int32_t score = 0;
  double accuracy = 0;
  double at = 0;
  double seconds = 0;

  template <class F>
  void Fields(F& f) {
    f("alias", alias);
    f("song", song);
    f("title", title);
    f("kind", kind);
    f("medal", medal);
    f("difficulty", difficulty);
    f("mode", mode);
    f("chat", chat);
    f("score", score);
    f("accuracy", accuracy);
    f("at", at);
    f("seconds", seconds);
  }
  bool operator==(const ArenaEvent&) const = default;
};

struct ArenaChatStatus {
  std::string state;            // "ready", "cooldown", "daily_limit", "quota_paused", "no_live_chat"
  std::int32_t retryAfter = 0;  // seconds from the state's arrival until the chat is free
  std::int32_t remaining = 0;
  double checkedAt = 0;

  template <class F>
  void Fields(F& f) {
    f("state", state);
    f("retryAfter", retryAfter);
    f("remaining", remaining);
    f("checkedAt", checkedAt);
  }
  bool operator==(const ArenaChatStatus&) const = default;
};

struct ArenaState {
  bool ok = false;
  std::int32_t radioReportVersion = 0;  // above 0: shouts of radio-jam results are accepted
  std::int32_t competitionVersion = 0;  // exactly 1: leaderboard records are accepted
  ArenaWatchtime watchtime;
  ArenaRadio radio;
  std::vector<ArenaEvent> feed;
  ArenaChatStatus chat;

  template <class F>
  void Fields(F& f) {
    f("ok", ok);
    f("radioReportVersion", radioReportVersion);
    f("competitionVersion", competitionVersion);
    f("watchtime", watchtime);
    f("radio", radio);
    f("feed", feed);
    f("chat", chat);
  }
  bool operator==(const ArenaState&) const = default;
};

}  // namespace tiko
