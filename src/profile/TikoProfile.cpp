#include "profile/TikoProfile.h"

#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/Random.h"

namespace tiko {

TikoProfile::TikoProfile(std::string dataFolder, std::shared_ptr<TikoCatalogState> catalog)
    : folder_(std::move(dataFolder)), catalog_(catalog ? std::move(catalog) : std::make_shared<TikoCatalogState>()) {}

std::string TikoProfile::PathName() const { return JoinPath(folder_, FileName); }

void TikoProfile::Save() {
  equippedStageTheme = stageTheme;
  equippedCardFrame = equippedNoteSkin;
  // Compact text: the indented layout made the file two thirds larger for nobody to read. The
  // buffer is kept: a heavy profile is a megabyte that a fresh string would grow to every time.
  JsonWriteInto(saveText_, *this);
  std::string path = PathName();
  CreateFolders(folder_);
  AtomicWriteOptions options;
  // Saves happen inside frames: the flush to the disk, most of a save's time, runs behind the
  // frame. Everything that can fail for want of space or access has happened before this returns.
  options.flushInBackground = true;
  options.afterStep = saveObserver_;
  if (fileUnreadable_) {
    // ".previous" is the good copy this profile came from; the unreadable file must not replace
    // it. Keep the unreadable file aside instead, for whoever wants to look at it.
    KeepCopy(path, ".unreadable");
    options.keepPrevious = false;
  }
  if (readFromNext_) options.temporarySuffix = ".next.next";
  WriteTextAtomic(path, saveText_, options);
  fileUnreadable_ = false;
  readFromNext_ = false;
}

void TikoProfile::FinishSaves() { FinishWrites(); }

void TikoProfile::KeepCopy(const std::string& path, std::string_view suffix) {
  try {
    std::string copy = path + std::string(suffix);
    if (!FileExists(path) || FileExists(copy) || IsSymlink(copy)) return;
    // Copied under a temporary name and flushed first: a copy cut short by a crash must never
    // become the copy that is kept for good.
    std::string partial = copy + ".next";
    CopyFile(path, partial, true, true);
    MovePath(partial, copy);
  } catch (const std::exception& error) {
    LogWarning(std::string("Sicherungskopie fehlgeschlagen: ") + error.what());
  }
}

std::string TikoProfile::NewArenaClient() { return NewGuid(); }

std::string TikoProfile::NewArenaToken() { return NewGuid() + NewGuid(); }

void TikoProfile::SyncLedger() const {
  const std::string* data = rewards.empty() ? nullptr : rewards.data();
  if (ledgerSize_ == rewards.size() && ledgerData_ == data && (rewards.empty() || rewards.back() == ledgerLast_))
    return;
  ReindexLedger();
}

void TikoProfile::ReindexLedger() const {
  ledger_.clear();
  ledger_.reserve(rewards.size());
  for (const std::string& key : rewards) ledger_.insert(key);
  ledgerSize_ = rewards.size();
  ledgerData_ = rewards.empty() ? nullptr : rewards.data();
  ledgerLast_ = rewards.empty() ? std::string() : rewards.back();
}

bool TikoProfile::Mark(const std::string& key) {
  SyncLedger();
  if (!ledger_.insert(key).second) return false;
  try {
    rewards.push_back(key);
  } catch (...) {
    ledger_.erase(key);
    throw;
  }
  ledgerSize_ = rewards.size();
  ledgerData_ = rewards.data();
  ledgerLast_ = key;
  return true;
}

bool TikoProfile::Marked(std::string_view key) const {
  SyncLedger();
  return ledger_.contains(std::string(key));
}

bool TikoProfile::MarkedPrefix(std::string_view prefix) const {
  for (const std::string& key : rewards)
    if (key.starts_with(prefix)) return true;
  return false;
}

}  // namespace tiko
