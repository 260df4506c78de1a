#pragma once
// Desktop stand-ins of the platform classes, behaving as the Android classes would: the boot
// video never shows, the display supports min(refresh, cap), display metrics come from a natural
// size (the start window unless given), haptics and install requests are recorded, audio focus
// is granted, updates report scripted states, and the legacy files folder is a setting. Each
// stand-in records its calls so tests can read what the game asked.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "game/platform/Bridge.h"

namespace engine {
class App;
}

namespace tiko {

// Class names of the app's Android classes and of the system reads.
namespace PlatformClasses {
inline constexpr const char* BootVideo = "de.ostrabel.tiko.TikoBootVideo";
inline constexpr const char* Display = "de.ostrabel.tiko.TikoDisplay";
inline constexpr const char* Haptics = "de.ostrabel.tiko.TikoHaptics";
inline constexpr const char* Updates = "de.ostrabel.tiko.TikoUpdates";
// The default display of the activity's window manager: "realWidth", "realHeight", "rotation",
// "sdkInt" (android.os.Build$VERSION.SDK_INT), "maximumWidth", "maximumHeight" (the maximum
// window bounds of SDK 30 and later).
inline constexpr const char* DisplayMetrics = "android.view.Display";
// The app's context: "filesDir", the Android files folder.
inline constexpr const char* Context = "android.content.Context";
// Android's audio service (the activity's "audio" system service) and its focus request:
// "register" (activity, listener) builds the request (usage game, content music, focus gain,
// paused when ducked, no delayed gain) whose changes reach the listener on the main looper, and
// below API 26 takes the deprecated listener request instead; "requestAudioFocus" answers 1 when
// granted; "abandonAudioFocusRequest"; "getMode" (1 ringing, 2 in a call, 3 in communication);
// "unregister": the listener hears nothing once it returns.
inline constexpr const char* AudioFocus = "android.media.AudioManager";
// The save export and import activity: "begin" (activity, export, payload) opens the file picker;
// "state" is "busy" while it runs, then "exported", "imported", "cancelled" or a failure;
// "received" is the opened file's text, "error" a German message, "clear" resets. The Android
// class checks the picked file's size before reading it and refuses one longer than the backup
// limit + 1 byte unread, so no file of any size is read into memory whole.
inline constexpr const char* Transfer = "de.ostrabel.tiko.TikoTransferActivity";
}  // namespace PlatformClasses

struct DesktopSettings {
  int refreshHz = 60;
  int naturalWidth = 1080, naturalHeight = 1920;
  int rotation = 0;
  int sdk = 30;
  std::optional<std::string> filesDir;
  std::int32_t installedCode = 1;
  std::string transferDir;  // where the save transfer stand-in writes and reads its file
  bool transferCancel = false, transferFailWrite = false;
  // The app's data folder (where the share stand-in writes its cards) and the --share-fault flag.
  std::string dataDir, shareFault;
};

struct DesktopShare;

class DesktopBridges {
 public:
  struct Recorder : SwitchedClass {
    using SwitchedClass::SwitchedClass;
    std::vector<std::string> calls;
  };
  struct BootVideo : Recorder {
    using Recorder::Recorder;
    bool showing = false;  // the video still shows after "finish" (a test switch)
    std::vector<float> progress;
    BridgeValue Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) override;
  };
  struct Display : Recorder {
    using Recorder::Recorder;
    int refreshHz = 60;
    int rateReads = 0;
    std::vector<float> requests;
    BridgeValue Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) override;
  };
  struct Metrics : Recorder {
    using Recorder::Recorder;
    int realWidth = 1080, realHeight = 1920, maximumWidth = 1080, maximumHeight = 1920, rotation = 0, sdk = 30;
    BridgeValue Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) override;
  };
  struct Haptics : Recorder {
    using Recorder::Recorder;
    std::int32_t status = 1, accepted = 0, cancels = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> plays;  // (strong, pattern)
    BridgeValue Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) override;
  };
  struct Updates : Recorder {
    using Recorder::Recorder;
    std::int32_t installedCode = 1;
    std::string metadata;
    bool acceptOffers = true, acceptDownloads = true, acceptInstall = true;
    std::vector<std::string> offers;
    std::vector<bool> downloads;  // allowMobile of each request
    int installs = 0, cancels = 0;
    // States (TikoUpdateState JSON) the next polls report, in order; the last one stays.
    std::deque<std::string> script;
    std::string current = R"({"state":"idle","message":"","ready":false,"downloaded":0,"total":0})";
    // What a download reports by itself: downloading half, all, verifying, then ready.
    void ScriptDownload(std::int64_t total);
    BridgeValue Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) override;
  };
  struct Context : Recorder {
    using Recorder::Recorder;
    std::optional<std::string> filesDir;
    BridgeValue Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) override;
  };
  // Grants focus and reports mode 0 unless told otherwise; changes are posted from a thread of
  // their own, as Android's looper posts them. Set-up fails through the failing switch of
  // "register" (or the class missing).
  struct AudioFocus : Recorder {
    using Recorder::Recorder;
    std::int32_t grant = 1;  // the answer to "requestAudioFocus"
    std::int32_t mode = 0;   // a call while 1..3
    int requests = 0, abandons = 0, modeReads = 0;
    // Delivers a focus change to the registered listener on another thread; returns once it was
    // delivered (or dropped, with no listener).
    void PostFromLooper(std::int32_t code);
    bool Registered();
    BridgeValue Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) override;

   private:
    std::mutex lock_;
    PlatformListener* listener_ = nullptr;
  };

  // The file picker as a folder: an export writes the payload to FileName there, an import reads
  // it. Each outcome is reported at the second poll after "begin" (the first one says "busy").
  struct Transfer : Recorder {
    using Recorder::Recorder;
    static constexpr const char* FileName = "tiko-backup.json";
    std::string folder;
    bool cancel = false;     // the player closes the picker
    bool failWrite = false;  // the chosen place refuses the file
    std::string FilePath() const;
    BridgeValue Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) override;

   private:
    void Finish();
    void Export();
    void Import();
    void Fail(std::string message);
    std::string state_ = "idle", payload_, received_, error_;
    bool exporting_ = false, polled_ = false;
  };

  // Registers the stand-ins (replacing any earlier ones) and returns them.
  static DesktopBridges& Install(const DesktopSettings& settings);
  // The settings of a running app: its refresh rate, its start window, its version code and the
  // game flags --natural-size WxH, --files-dir DIR, --transfer-dir DIR (default "transfer" in the
  // data folder), --transfer-cancel and --transfer-fail-write.
  static DesktopSettings SettingsOf(const engine::App& app);
  // The installed stand-ins, or null.
  static DesktopBridges* Current();

  std::shared_ptr<BootVideo> bootVideo;
  std::shared_ptr<Display> display;
  std::shared_ptr<Metrics> metrics;
  std::shared_ptr<Haptics> haptics;
  std::shared_ptr<Updates> updates;
  std::shared_ptr<Context> context;
  std::shared_ptr<AudioFocus> audioFocus;
  std::shared_ptr<Transfer> transfer;
  std::shared_ptr<DesktopShare> share;
};

}  // namespace tiko
