/*
 * Holds a process-wide table of class factories and test switches, and answers look-ups and calls
 * from it. Register fills the table, Find turns a name into a handle, and SwitchedClass checks the
 * failing switch before passing a call to its subclass's Answer.
 */
#include "game/platform/Bridge.h"

#include <map>
#include <set>
#include <utility>

namespace tiko {
namespace {

struct Registry {
  std::map<std::string, Bridge::Factory, std::less<>> factories;
  std::set<std::string, std::less<>> missing;
  std::set<std::pair<std::string, std::string>, std::less<>> failing;
};

// Built on first use, so registrations made during static initialisation find it ready.
Registry& State() {
  static Registry registry;
  return registry;
}

}  // namespace

std::shared_ptr<PlatformClass> Bridge::Find(std::string_view className) {
  Registry& state = State();
  auto found = state.factories.find(className);
  // The missing switch hides a class without removing its factory, so clearing the switch brings
  // it back.
  if (found == state.factories.end() ||
      (!state.missing.empty() && state.missing.find(className) != state.missing.end()))
    throw BridgeError("Class not found: " + std::string(className));
  // The factory runs on each successful look-up; whether two callers share one object is the
  // factory's choice.
  return found->second();
}

HostActivity Bridge::CurrentActivity() {
  const auto& missing = State().missing;
  // The activity shares the set of missing classes under the reserved name "activity".
  if (!missing.empty() && missing.find(std::string_view("activity")) != missing.end())
    throw BridgeError("No current activity");
  return {};
}

void Bridge::Register(const std::string& className, Factory factory) {
  State().factories[className] = std::move(factory);
}

void Bridge::Reset() { State() = Registry{}; }

void Bridge::SetMissing(const std::string& className, bool missing) {
  if (missing)
    State().missing.insert(className);
  else
    State().missing.erase(className);
}

void Bridge::SetFailing(const std::string& className, const std::string& method, bool failing) {
  auto key = std::make_pair(className, method);
  if (failing)
    State().failing.insert(key);
  else
    State().failing.erase(key);
}

bool Bridge::Failing(const std::string& className, std::string_view method) {
  const auto& failing = State().failing;
  if (failing.empty()) return false;  // the usual case: no look-up, no allocation
  return failing.contains(std::make_pair(className, std::string(method)));
}

BridgeValue SwitchedClass::CallStatic(std::string_view method, std::initializer_list<BridgeValue> arguments) {
  // Throws before Answer runs, so a call switched to fail has no effect in the class.
  if (Bridge::Failing(name_, method)) throw BridgeError(name_ + "." + std::string(method) + " failed");
  return Answer(method, arguments);
}

void SwitchedClass::Unknown(std::string_view method) const {
  throw BridgeError("No method " + std::string(method) + " in " + name_);
}

}  // namespace tiko
