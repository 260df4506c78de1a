#pragma once
// The backup archive: the player's progress as a text that can leave the device and come back,
// without the device's online identity or unfinished online actions.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/Time.h"
#include "profile/TikoProfile.h"

namespace tiko {

class TikoProfileArchive {
 public:
  TikoProfileArchive() = delete;

  static constexpr std::uint64_t MaxBytes = 4194304;
  static constexpr std::string_view Game = "de.ostrabel.tiko";

  struct Envelope {
    std::int32_t schema = 1;
    std::string game = std::string(Game);
    std::string created;  // UTC, round-trip form
    std::string payload;  // the profile's compact JSON text
    std::string sha256;   // of the payload's UTF-8 bytes, lower-case hex

    template <class F>
    void Fields(F& f) {
      f("schema", schema);
      f("game", game);
      f("created", created);
      f("payload", payload);
      f("sha256", sha256);
    }
  };

  // SHA-256 of the text's UTF-8 bytes as 64 lower-case hex digits.
  static std::string Hash(std::string_view value);
  // The backup text of a profile; the profile is left untouched. Raises InvalidOperation with a
  // German message while an online action is pending or when the backup would be too large.
  static std::string Encode(const TikoProfile& source);
  // A checked and migrated profile for the data folder, and the backup's creation time. Raises
  // InvalidOperation with a German message; the JSON reader's own errors on malformed text pass on,
  // without the reader's quote of the text (a backup may hold anything, a token too).
  static std::unique_ptr<TikoProfile> Decode(std::string_view text, DateTime& created, const std::string& dataFolder,
                                             std::shared_ptr<TikoCatalogState> catalog = nullptr);
  static bool Finite(double value) noexcept;
  // Writes a backup of the profile to path, only when it reads back, through path + ".next".
  static void WriteRecovery(const TikoProfile& current, const std::string& path);
  // Moves the device's online identity into a restored profile before it takes the device's place.
  static void RetainDeviceIdentity(TikoProfile& restored, const TikoProfile& device);
};

}  // namespace tiko
