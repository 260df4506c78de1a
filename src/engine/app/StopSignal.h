#pragma once
// The stop request of the process: SIGTERM or SIGINT (a `timeout`, ctest's kill, Ctrl-C). The
// handler only notes the signal; the frame loop reads it and ends within a frame. A program that
// drives frames itself (a test, a benchmark) learns of it as a StopRequested thrown by the next
// frame, so its own loops end there too and its objects are torn down on the way out.

#include <stdexcept>

namespace engine {

class StopSignal {
 public:
  // Installs the handlers once; SDL is told to leave both signals alone.
  static void Install();
  // The signal that asked the process to stop, 0 while none did.
  static int Received() noexcept;
  // Forgets a received signal (for the tests of the handler itself).
  static void Clear() noexcept;
};

// Thrown by a frame run outside App::Run once a stop signal arrived.
class StopRequested : public std::runtime_error {
 public:
  explicit StopRequested(int signal);
  int Signal() const noexcept { return signal_; }
  // The exit code a program stopped this way returns: 128 plus the signal, as the shell reports it.
  int ExitCode() const noexcept { return 128 + signal_; }

 private:
  int signal_;
};

}  // namespace engine
