#pragma once
// The one interface to the app's platform classes (the Android classes of the app, and the
// Android system classes the game reads): static calls by class and method name, as JNI offers
// them. A class handle is made once by its user and kept; every failure is thrown as a
// BridgeError, which the callers turn into their own warnings and safe values.
//
// Classes are registered by name: the desktop stand-ins (platform/desktop/) here, a JNI
// implementation on Android later, without touching the callers. Test switches make a class
// missing or make one of its calls throw.
//
// Trust: an Android implementation of "de.ostrabel.tiko.TikoUpdates" must install only a package
// whose digest matches the offered manifest and whose signer is the installed app's own signer.
// The audio-focus bridge goes behind this interface too: its class is called on the main thread,
// and what Android reports on its own looper thread reaches a PlatformListener passed at set-up.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tiko {

// The host activity: the object that platform calls about the app's window are given.
struct HostActivity {};

// Receives what a platform class reports on a thread of its own (the audio focus's changes on
// Android's main looper). Called from any thread; it must not throw, wait or touch the scene.
class PlatformListener {
 public:
  virtual ~PlatformListener() = default;
  virtual void Changed(std::int32_t code) noexcept = 0;
};

// A value passed to or returned by a platform call.
// float[] carries sample blocks (the radio decoder's take()).
using BridgeValue = std::variant<std::monostate, bool, std::int32_t, float, double, std::string, HostActivity,
                                 PlatformListener*, std::vector<float>>;

class BridgeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One platform class, as a handle.
class PlatformClass {
 public:
  virtual ~PlatformClass() = default;
  // Calls a static method; raises BridgeError on any failure (unknown method, wrong arguments).
  virtual BridgeValue CallStatic(std::string_view method, std::initializer_list<BridgeValue> arguments) = 0;
};

class Bridge {
 public:
  using Factory = std::function<std::shared_ptr<PlatformClass>()>;

  // Makes a handle of the class; raises BridgeError when there is no such class. A look-up
  // allocates nothing (the display's rate is looked up while a run plays).
  static std::shared_ptr<PlatformClass> Find(std::string_view className);
  // The engine player's current activity; raises BridgeError when there is none.
  static HostActivity CurrentActivity();

  // A call through a handle that checks the result's type; raises BridgeError otherwise.
  template <class T>
  static T Call(PlatformClass& type, std::string_view method, std::initializer_list<BridgeValue> arguments = {}) {
    BridgeValue result = type.CallStatic(method, arguments);
    if constexpr (std::is_void_v<T>) {
      return;
    } else {
      if (const T* value = std::get_if<T>(&result)) return *value;
      throw BridgeError(std::string(method) + " returned an unexpected type");
    }
  }

  static void Register(const std::string& className, Factory factory);
  // Forgets every class and switch (tests start from nothing).
  static void Reset();

  // Test switches.
  static void SetMissing(const std::string& className, bool missing);
  static void SetFailing(const std::string& className, const std::string& method, bool failing);
  static bool Failing(const std::string& className, std::string_view method);
};

// A class whose calls are checked against the failing switch of its name first.
class SwitchedClass : public PlatformClass {
 public:
  explicit SwitchedClass(std::string name) : name_(std::move(name)) {}
  BridgeValue CallStatic(std::string_view method, std::initializer_list<BridgeValue> arguments) final;
  const std::string& Name() const { return name_; }

 protected:
  virtual BridgeValue Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) = 0;
  [[noreturn]] void Unknown(std::string_view method) const;

 private:
  std::string name_;
};

// Reads argument i as T; raises BridgeError when it is missing or of another type.
template <class T>
T Argument(std::initializer_list<BridgeValue> arguments, std::size_t i) {
  if (i >= arguments.size()) throw BridgeError("missing argument");
  if (const T* value = std::get_if<T>(arguments.begin() + i)) return *value;
  throw BridgeError("wrong argument type");
}

}  // namespace tiko
