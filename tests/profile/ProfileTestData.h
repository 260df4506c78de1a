/*
 * Builds small catalog songs and score records, and fills a whole profile with fixed values.
 * MakeSong and MakeRecord set a handful of fields and leave the rest at their defaults. Populate
 * uses MakeRecord for its record list and otherwise assigns the profile's members directly. No
 * value depends on the clock or on chance, so two populated profiles receive the same values and
 * can be compared as text.
 */
#pragma once
// Profiles and songs for the profile tests.

#include <string>
#include <vector>

#include "core/catalog/Song.h"
#include "profile/TikoProfile.h"

namespace tiko::test {

// Id and chapter are the only fields set, so a test that needs more of the song must fill it in
// itself.
inline Song MakeSong(std::string id, int chapter = 1) {
  Song song;
  song.id = std::move(id);
  song.chapter = chapter;
  return song;
}

// Score, combo, flawless and accuracy stay at their defaults. The best argument goes to
// best_accuracy, which is a separate field from accuracy, so setting one does not set the other.
inline TikoRecord MakeRecord(std::string key, double best, int medal = 0, int attempts = 1) {
  TikoRecord record;
  record.key = std::move(key);
  record.best_accuracy = best;
  record.medal = medal;
  record.attempts = attempts;
  return record;
}

// Every field away from its default, nested records and lists included, with numbers that need
// all their digits to read back.
inline void Populate(TikoProfile& p) {
  // Each assignment replaces what the profile held, lists included, so a second call leaves the
  // same state. A field added to the profile needs a line here too, or a round trip that loses it
  // goes unnoticed.
  p.arenaAlias = "Nachtfalke";
  p.arenaClient = "0123456789abcdef0123456789abcdef";
  p.arenaToken = std::string(64, 'e');
  p.arenaPending = {"shout", R"({"tx":"abc","run":"r1"})", "fedcba9876543210fedcba9876543210", 5};
  p.arenaHistory = {{"wish", "ketra-lom", "2026-02-03T04:05:06.1234567Z", "run-1", "posted", 40, 35, -5}};
  p.unlockedCosmetics = {"note:ice", "pad:neon"};
  p.encoreSongs = {"ketra-lom"};
  p.vipStages = {"vind-rost:full"};
  p.achievements = {"spark", "gold"};
  p.playedSongs = {"ketra-lom", "vind-rost"};
  p.equippedNoteSkin = "ice";
  p.equippedPadSkin = "neon";
  p.equippedHitEffect = "wave";
  p.equippedStageTheme = "night";
  p.equippedCardFrame = "ice";
  p.equippedFinish = "ember";
  p.streakDays = 12;
  p.lastPlayedDay = "2026-02-03";
  p.rescueDay = "2026-02-02";
  p.rescuePreviousDays = 9;
  p.maxPerfectPlus = 321;
  p.completedGigs = 4;
  CompetitionSubmission entry;
  entry.tx = "11112222333344445555666677778888";
  entry.run = "run-2";
  entry.alias = "Nachtfalke";
  entry.song = "vind-rost";
  entry.difficulty = "hard";
  entry.mode = "arcade";
  entry.revision = "r3";
  entry.plan = "abcdefghijklmnopqrstuvwx";
  entry.sourceRevisions = {"a", "b"};
  entry.score = 123456;
  entry.combo = 321;
  entry.misses = 2;
  entry.medleyVersion = 2;
  // More digits than a double can hold. A writer that stops at six digits would read back another
  // number.
  entry.accuracy = 97.123456789012345;
  entry.trace = {{0, 0}, {3.14, 2500}};
  // The braces copy entry, so its fields have to be set before this line.
  p.competitionPending = {entry};
  p.stageWishes = {"web-17"};
  p.customSetlist = {"ketra-lom", "vind-rost", "samo-tirel-eng"};
  p.equippedRoom = "club";
  p.unlockedRooms = {"club"};
  p.statsConsent = 2;
  p.version = 15;
  p.stageLyrics = false;
  p.autoUpdateDownload = false;
  p.branding = "gosk";
  // Only 647 below the largest signed 32-bit value, 2147483647. Passing it through a float would
  // change it.
  p.vBalance = 2147483000;
  p.freeRun = true;
  p.stageTheme = "night";
  p.arcadeMode = false;
  p.openedSongs = {"nakvedo"};
  // best_accuracy becomes 99.5 here and accuracy 12.5 below, so a mix-up of the two fields shows.
  TikoRecord record = MakeRecord("ketra-lom:hard:r1:score-5", 99.5, 4, 7);
  record.score = 987654;
  record.combo = 654;
  record.flawless = 3;
  record.accuracy = 12.5;
  p.records = {record, MakeRecord("vind-rost:easy", 71.25, 1)};
  TikoRun run;
  run.id = "0123456789abcdef0123456789abcdef";
  run.song = "ketra-lom";
  run.date = "2026-02-03T04:05:06.1234567Z";
  // The run shares its key with the first record, so the two refer to the same chart.
  run.key = record.key;
  run.title = "Titel";
  run.mode = "Tages-Gig";
  run.gigDay = "custom-a-b-c";
  run.genreId = "pop";
  run.weeklySummary = "3 Songs · 2 Genres";
  run.weeklyV = 10;
  run.weeklyXp = 20;
  run.seasonPoints = 30;
  run.seasonTier = 4;
  run.weeklyGoalsDone = 2;
  run.seasonUp = true;
  run.previousAccuracy = 88.8;
  run.dailyBonus = 100;
  run.vEarned = 55;
  run.vBefore = 66;
  run.revives = 1;
  run.aborted = true;
  run.artistWon = true;
  run.encore = true;
  run.goldFinale = true;
  run.noteSkin = "ice";
  run.padSkin = "neon";
  run.hitEffect = "wave";
  run.finish = "ember";
  run.theme = "night";
  run.vReason = "Gold +20 V";
  run.maxScore = 1000000;
  run.difficulty = 2;
  run.xp = 150;
  run.medal = 3;
  run.score = 950000;
  run.combo = 400;
  run.perfectPlus = 300;
  run.perfect = 50;
  run.good = 10;
  run.misses = 1;
  run.early = 4;
  run.late = 5;
  run.peakMultiplier = 5;
  run.previousCombo = 390;
  run.previousScore = 940000;
  run.accuracy = 96.54321;
  run.meanError = -0.0123456789;
  run.radioSeconds = 61.5;
  run.radioActiveSeconds = 59.25;
  run.radioHits = 77;
  run.radioTracks = 3;
  p.runs = {run};
  p.favourites = {"vind-rost"};
  p.rewards = {"v:loyalty", "v:clear:ketra-lom"};
  p.xp = 45678;
  p.legacyDifficulties = true;
  p.previews = false;
  p.reducedEffects = true;
  p.tutorialSeen = true;
  p.seenSlides = true;
  p.seenSmall = true;
  // Fractions such as 0.3f have no exact binary form, so they show whether a float survives being
  // written as text.
  p.previewVolume = 0.3f;
  p.cueVolume = 0.1f;
  p.menuClicks = 2;
  p.selectedSong = "vind-rost";
  p.selectedDifficulty = 3;
  p.haptics = false;
  p.hitAccents = true;
  p.hitPunch = 0.123f;
  // A zero tests something only while the default is another value, and the same goes for the
  // fields set to false.
  p.hapticStyle = 0;
  p.graphicsQuality = 2;
  p.limitTo60 = true;
  p.showPerformance = true;
  p.approach = 2.1f;
  p.volume = 0.7f;
  p.offset = -0.015f;
  p.reaches = {{"ketra-lom:hard:r1:reach", 0.875}};
  p.seasonPass = {3, 450, {1, 2, 3, 4}};
  p.loungeNextWalletUtc = 1767225600;
  p.loungeLastCreditUtc = 1767225590;
  p.loungeLastCredit = 12;
  p.loungeLastBonus = 5;
  p.loungeBalanceBefore = 100;
  p.loungeReviveVoucher = "ketra-lom:hard";
  p.loungeLastOrigin = "Revive";
  p.vWish = "pad:crystal";
  p.weekly = {"2026-02-02", {"ketra-lom"}, {"pop"}, true, 123.5, true, false};
}

}  // namespace tiko::test
