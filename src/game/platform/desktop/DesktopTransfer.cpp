// The save transfer activity on the desktop: a folder stands for Android's file picker.

#include <utility>

#include "base/Errors.h"
#include "base/Files.h"
#include "game/platform/desktop/DesktopBridges.h"
#include "profile/TikoProfileArchive.h"

namespace tiko {
namespace {

constexpr const char* kNoFile = "Keine Sicherung gefunden. Lege die Datei in den Übertragungsordner.";
constexpr const char* kTooLarge = "Die gewählte Datei ist zu groß für eine Sicherung.";
constexpr const char* kNotRead = "Die gewählte Datei konnte nicht gelesen werden.";
constexpr const char* kNotWritten = "Die Sicherung konnte nicht gespeichert werden. Bitte einen anderen Ort wählen.";

// One byte over the backup limit is enough to know a file is too large.
constexpr std::uint64_t kReadLimit = TikoProfileArchive::MaxBytes + 1;

}  // namespace

std::string DesktopBridges::Transfer::FilePath() const { return folder + "/" + FileName; }

// An operation runs from begin through "busy" to "exported", "imported", "cancelled" or "failed".
// begin leaves received_ and error_ as they were; clear empties them.
BridgeValue DesktopBridges::Transfer::Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) {
  calls.emplace_back(method);
  if (method == "begin") {
    Argument<HostActivity>(arguments, 0);
    exporting_ = Argument<bool>(arguments, 1);
    payload_ = Argument<std::string>(arguments, 2);
    state_ = "busy";
    polled_ = false;
    return {};
  }
  if (method == "state") {
    // exchange returns the old flag: the first poll after begin still answers "busy", the second
    // runs Finish and answers with the final state.
    if (state_ == "busy" && std::exchange(polled_, true)) Finish();
    return state_;
  }
  if (method == "received") return received_;
  if (method == "error") return error_;
  if (method == "clear") {
    state_ = "idle";
    payload_.clear();
    received_.clear();
    error_.clear();
    return {};
  }
  Unknown(method);
}

void DesktopBridges::Transfer::Finish() {
  if (cancel) {
    state_ = "cancelled";
    return;
  }
  try {
    exporting_ ? Export() : Import();
  } catch (const std::exception&) {
    // Covers whatever Export or Import throws. A missing or oversized file does not throw: Import
    // reports it through Fail with its own text.
    Fail(exporting_ ? kNotWritten : kNotRead);
  }
  payload_.clear();
}

void DesktopBridges::Transfer::Export() {
  if (failWrite) throw IoError(FilePath(), "the chosen place refused the file");
  CreateFolders(folder);
  WriteTextAtomic(FilePath(), payload_);
  // Set after the write, so a throw above leaves "busy" for Finish to turn into "failed".
  state_ = "exported";
}

void DesktopBridges::Transfer::Import() {
  if (!FileExists(FilePath())) return Fail(kNoFile);
  // The length is checked before reading, so a huge file is not loaded into memory first.
  if (static_cast<std::uint64_t>(FileLength(FilePath())) > kReadLimit) return Fail(kTooLarge);
  received_ = ReadText(FilePath(), kReadLimit);
  state_ = "imported";
}

void DesktopBridges::Transfer::Fail(std::string message) {
  state_ = "failed";
  error_ = std::move(message);
}

}  // namespace tiko
