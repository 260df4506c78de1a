// The player's timing offset on the audio clock: the calibration page's ±10 ms steps, the measured
// offset of a guided calibration run, the one-tap correction after a run at normal speed that was
// steadily early or late, and the timing summary line of training results.

#include <cxxabi.h>
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "base/Log.h"
#include "base/Numbers.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/library/TikoPreview.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

constexpr double kLargestOffset = 0.3;
// Half a millisecond. Offsets are kept in whole milliseconds, so a smaller difference comes from
// float rounding and not from a changed setting.
constexpr double kSameOffset = 0.0005;
constexpr int kSmartSamples = 20;
// In seconds, like the mean it is compared with: an average error of 18 ms is enough for the
// offer, 17 ms is not.
constexpr double kSmartError = 0.017999999;

// Whole milliseconds within ±0.3 s, ties to the even millisecond.
double WholeMilliseconds(double seconds) {
  // 0.0234 becomes 0.023 and -0.4 becomes -0.3.
  return RoundHalfEven(std::clamp(seconds, -kLargestOffset, kLargestOffset), 3);
}

std::string ErrorTypeName(const std::exception& error) {
  int status = 0;
  // The demangled name is allocated with malloc, so it is copied into the string first and then
  // released with free. On failure the pointer is null, which free accepts, and the raw type name
  // is used.
  char* name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
  std::string text = status == 0 && name != nullptr ? name : typeid(error).name();
  std::free(name);
  return text;
}

void SetButtonText(engine::Button* button, const std::string& text, bool interactable) {
  // Callers pass the stored button without testing it, so a page that has none is handled here.
  if (button == nullptr) return;
  button->SetInteractable(interactable);
  if (auto* label = button->Owner().GetComponentInChildren<engine::Text>(true)) label->SetText(text);
}

}  // namespace

// Changes the profile in memory and the running clock together but does not save. Rounding here
// means that steps, measured offsets and restored values all follow the same limits.
void TikoGame::UseOffset(double seconds) {
  profile->offset = static_cast<float>(WholeMilliseconds(seconds));
  // The clock holds the profile's float widened, as the boot gives it: both always agree.
  audioClock->Clock.OffsetSeconds = profile->offset;
}

// The offset is in use before the save is tried. Unlike ApplySmartCalibration, this does not
// restore the old one when saving fails.
bool TikoGame::SetOffset(double seconds) {
  UseOffset(seconds);
  return SaveSettings();
}

std::string TikoGame::OffsetLabel(double offset) { return TimingMeasurement::SignedMilliseconds(offset); }

void TikoGame::StartGuidedCalibration() {
  // Clears both ends before the start is requested, so a passage chosen earlier does not carry
  // over into the calibration run.
  practiceFrom = practiceUntil = -1;
  RequestSelectedStart(true, true);
}

void TikoGame::Calibration() {
  if (songPreview != nullptr) songPreview->Stop(true);
  engine::RectTransform& body = *Shell("Ton & Treffer", "calibration", false);
  Copy(calibrationApplied ? "Abgleich übernommen" : "Finde deinen Abgleich", body, 39, 0, 0.76f, 1, 0.08f, true,
       engine::TextAnchor::MiddleLeft);
  Copy(
      "Nutze dieselben Kopfhörer wie beim Spielen. Spiele einen kurzen Ausschnitt und prüfe danach deine frühen und "
      "späten Treffer.",
      body, 31, 0, 0.57f, 1, 0.18f, false, engine::TextAnchor::MiddleLeft)
      ->SetColor(muted);
  // Rounded before the cast because the clock holds a widened float: 0.03f times 1000 is about
  // 29.9999993, which a plain cast would show as 29.
  auto ms = static_cast<int>(std::nearbyint(audioClock->Clock.OffsetSeconds * 1000));
  engine::Text* offset =
      Copy(std::to_string(ms) + " ms", body, 74, 0, 0.43f, 1, 0.12f, true, engine::TextAnchor::MiddleCenter);
  offset->SetColor(gold);
  offset->Owner().SetName("Calibration offset");
  ActionButton(
      "− 10 ms", body, [this] { AdjustCalibration(-0.01); }, 0, 0.34f, 0.48f, 0.065f, false);
  ActionButton(
      "+ 10 ms", body, [this] { AdjustCalibration(0.01); }, 0.52f, 0.34f, 0.48f, 0.065f, false);
  Copy("Du triffst meist spät? Versuche −10 ms.\nDu triffst meist früh? Versuche +10 ms.", body, 29, 0, 0.22f, 1, 0.1f,
       false, engine::TextAnchor::MiddleCenter)
      ->SetColor(muted);
  ActionButton(
      "Abgleich ausprobieren", body, [this] { StartGuidedCalibration(); }, 0, 0.115f, 1, 0.07f, true);
  ActionButton(
      "Zurück", body, [this] { Settings(); }, 0, 0.025f, 1, 0.06f, false);
}

void TikoGame::AdjustCalibration(double delta) {
  // Steps from the offset in use. At +300 ms another +10 ms is clamped back to 300, and the page
  // is drawn again with the same number.
  SetOffset(audioClock->Clock.OffsetSeconds + delta);
  Calibration();
}

bool TikoGame::CanApplyCalibration() const {
  return practice && calibrationRun && !calibrationApplied && calibrationSourceValid && timingMeasurement.Reliable();
}

std::string TikoGame::CalibrationActionLabel() const { return timingMeasurement.ActionLabel(runOffset); }

// The order of the tests decides which reason the player reads. After a change of audio output, a
// run with 5 hits is told about the output and not about the missing hits.
std::string TikoGame::CalibrationAdvice() const {
  if (!calibrationSourceValid) return "Audioausgabe gewechselt. Bitte erneut abgleichen.";
  if (timingMeasurement.Count() < 8)
    return "Für den Abgleich brauchen wir mindestens 8 Treffer. Versuche den Ausschnitt noch einmal.";
  if (!timingMeasurement.Reliable())
    return "Dein Timing schwankt noch. Wiederhole den Ausschnitt für einen verlässlichen Abgleich.";
  if (calibrationApplied) return "Dieser Abgleich wurde bereits übernommen.";
  return "Aus " + std::to_string(timingMeasurement.Count()) + " Anschlägen gemessen. Mit einem Tippen übernehmen.";
}

void TikoGame::ApplyCalibration() {
  // Tested again on the tap, because the state may have changed since the button was built.
  if (!CanApplyCalibration()) return;
  // A failed save keeps the offset in memory and on the clock; the offer stays for another try.
  if (SetOffset(timingMeasurement.Offset(runOffset))) calibrationApplied = true;
  Calibration();
}

// Corrects the offset the run was played with, not the current one. A positive mean is late and
// lowers the offset: a run at 20 ms that was 25 ms late on average gives -5 ms. An early run
// raises it.
double TikoGame::SmartCalibrationOffset() const {
  double mean = lastRun ? lastRun->meanError : 0;
  return WholeMilliseconds(runOffset - mean);
}

bool TikoGame::CanApplySmartCalibration() const {
  // The rate limit leaves a little room for rounding below 1.0 and turns away slowed runs. Guided
  // runs have their own way to apply a result.
  if (!lastRun || runRate <= 0.999f || calibrationRun || calibrationApplied || !calibrationSourceValid) return false;
  double mean = lastRun->meanError;
  if (errorSamples < kSmartSamples || !std::isfinite(mean) || std::fabs(mean) < kSmartError) return false;
  double current = profile->offset;
  // The first test requires that the offset is still the one used in the run, since the measured
  // mean belongs to that offset. The second drops an offer that would change nothing: at the limit
  // of 300 ms, a run 20 ms early asks for 320, which is clamped to 300 again.
  return std::fabs(current - runOffset) < kSameOffset && std::fabs(SmartCalibrationOffset() - current) >= kSameOffset;
}

std::string TikoGame::SmartCalibrationLabel() const {
  double mean = lastRun ? lastRun->meanError : 0;
  std::string ms = TimingMeasurement::SignedMilliseconds(mean);
  return "Im Schnitt " + ms + " " + (mean < 0 ? "früh" : "spät") + " · Mit 1 Tipp abgleichen";
}

void TikoGame::BuildSmartCalibration(engine::RectTransform& body) {
  // Kept in a member so that ApplySmartCalibration can change the button in place instead of
  // drawing the page again.
  smartCalibrationButton = ActionButton(
      SmartCalibrationLabel(), body, [this] { ApplySmartCalibration(); }, 0, 0.299f, 1, 0.053f, false);
  smartCalibrationButton->Owner().SetName("Timing direkt abgleichen");
  if (auto* label = smartCalibrationButton->Owner().GetComponentInChildren<engine::Text>(true)) {
    label->SetFontSize(25);
    label->SetBestFit(true, 20, 25);
  }
}

void TikoGame::ApplySmartCalibration() {
  if (!CanApplySmartCalibration()) {
    SetButtonText(smartCalibrationButton,
                  calibrationApplied ? "Abgleich übernommen · Neu " + OffsetLabel(profile->offset)
                                     : "Audioausgabe oder Abgleich geändert · Bitte erneut messen",
                  false);
    return;
  }
  // Kept so that the profile and the clock can both go back if Save throws.
  double old = profile->offset;
  UseOffset(SmartCalibrationOffset());
  try {
    profile->Save();
  } catch (const std::exception& error) {
    UseOffset(old);
    LogWarning("Audioabgleich konnte nicht gespeichert werden: " + ErrorTypeName(error));
    // The button stays active. With the old offset restored and calibrationApplied still false,
    // the same conditions can pass again on the next tap.
    SetButtonText(smartCalibrationButton, "Abgleich nicht gespeichert · Erneut versuchen", true);
    return;
  }
  calibrationApplied = true;
  SetButtonText(smartCalibrationButton, "Abgleich übernommen · Neu " + OffsetLabel(profile->offset), false);
}

std::string TikoGame::TimingSummary() const {
  // Also keeps the division below from running with zero samples.
  if (errorSamples <= 0) return "Noch keine Timing-Messung";
  double mean = sumError / errorSamples;
  if (std::fabs(mean) < kSameOffset) return "Im Mittel genau im Takt";
  // The number carries no sign because the word after it gives the direction: a mean of -0.0123 s
  // reads "12 ms früh".
  auto ms = static_cast<int>(RoundHalfEven(std::fabs(mean) * 1000));
  return "Im Mittel " + std::to_string(ms) + " ms " + (mean < 0 ? "früh" : "spät");
}

}  // namespace tiko
