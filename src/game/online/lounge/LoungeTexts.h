/*
 * Keeps the lounge's display strings as inline constants, so several source files can include them
 * without duplicate definitions. Most are fixed lines handed straight to a label, while the groove
 * line is built from a running count. The eight hits and the +5 V are plain text here, repeated
 * across strings, so changing those rules means editing each string as well.
 */
#pragma once
// The lounge's German texts, shared by its page and its closing steps.

#include <string>

namespace tiko::lounge {

inline constexpr const char* kNoSong = "Lade zuerst einen Song für die Lounge.";
inline constexpr const char* kDataFailed = "Lounge-Musikdaten gerade nicht bereit. Bitte einen anderen Song wählen.";
inline constexpr const char* kPreparing = "Deine Bühne wird vorbereitet …";
inline constexpr const char* kOwnSong = "Dein Originalsong · direkt im Spiel";
inline constexpr const char* kTapInTime = "Im Takt tippen";
inline constexpr const char* kUnmute = "Musik einschalten";
inline constexpr const char* kMusicOff = "Musik einschalten, damit deine Minute beginnt";
inline constexpr const char* kHint = "Acht lockere Treffer im Lichttiko · Tippen ist freiwillig";
inline constexpr const char* kLeave = "Zurück · ohne Gutschrift";
inline constexpr const char* kGrooveDone = "Groove geschafft · +5 Bonus-V";
inline constexpr const char* kPaused = "Deine Zeit bleibt erhalten · tippe zum Fortsetzen";
inline constexpr const char* kNotReady = "Musik gerade nicht bereit · zurück und erneut versuchen";
inline constexpr const char* kPlaying = "Deine Musik. Deine Minute.";
inline constexpr const char* kVolumeNotSaved = "Ton-Einstellung nicht gespeichert · bitte erneut versuchen";
inline constexpr const char* kCreditNotSaved = "Gutschrift noch nicht gespeichert · erneut versuchen";
inline constexpr const char* kAlreadyCredited = "Diese Session wurde bereits berücksichtigt. Bitte zurückgehen.";
inline constexpr const char* kBackToVault = "Zurück zum V-Tresor";

// Only the count varies: 3 gives "Groove-Bonus · 3 / 8 · +5 V". The number is not clamped, so the
// caller must keep it within 0 to 8.
inline std::string GrooveLabel(int groove) { return "Groove-Bonus · " + std::to_string(groove) + " / 8 · +5 V"; }

}  // namespace tiko::lounge
