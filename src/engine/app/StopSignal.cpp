/*
 * Notes SIGTERM and SIGINT in one process-wide atomic for other code to poll, so no work happens
 * inside the handler. After Install, Received gives the latest signal, or 0 for none, until Clear
 * resets it.
 */
#include "engine/app/StopSignal.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <string>

namespace engine {
namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free value");

void Note(int signal) { received.store(signal, std::memory_order_relaxed); }

}  // namespace

void StopSignal::Install() {
  // The static's initialiser runs once, even with concurrent callers, so repeated calls are
  // harmless.
  static const bool installed = [] {
    // SDL would otherwise turn both signals into a quit event that only a loop polling SDL sees.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    // Lets many interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
  }();
  (void)installed;
}

int StopSignal::Received() noexcept { return received.load(std::memory_order_relaxed); }

void StopSignal::Clear() noexcept { received.store(0, std::memory_order_relaxed); }

StopRequested::StopRequested(int signal)
    : std::runtime_error("Stopped by signal " + std::to_string(signal)), signal_(signal) {}

}  // namespace engine
