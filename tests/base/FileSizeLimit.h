#pragma once
// A disk that is full, for tests that need one without a file system to mount: the action runs in
// a child process whose files may grow only to a given size (RLIMIT_FSIZE, which binds root too,
// with SIGXFSZ ignored so that a write past the limit fails with EFBIG as a full disk fails with
// ENOSPC). The parent then looks at what the child left on the disk.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace tiko {

struct LimitedRun {
  bool raised = false;  // the action raised an exception
  std::string message;  // its what()
};

inline LimitedRun RunWithFileSizeLimit(std::uint64_t maxFileBytes, const std::function<void()>& action) {
  int pipe[2];
  if (::pipe(pipe) != 0) return {true, "pipe failed"};
  pid_t child = ::fork();
  if (child < 0) return {true, "fork failed"};
  if (child == 0) {
    ::close(pipe[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(maxFileBytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    std::string message;
    int status = 0;
    try {
      action();
    } catch (const std::exception& error) {
      message = error.what();
      status = 1;
    }
    if (::write(pipe[1], message.data(), message.size()) < 0) status = 4;
    ::_exit(status);
  }
  ::close(pipe[1]);
  LimitedRun run;
  char buffer[512];
  for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) run.message.append(buffer, got);
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.raised = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  if (WIFEXITED(status) && WEXITSTATUS(status) > 1)
    run.message = "child failed: " + std::to_string(WEXITSTATUS(status));
  return run;
}

}  // namespace tiko
