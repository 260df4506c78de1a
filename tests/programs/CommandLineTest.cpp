// The three programs as built, run with wrong and helpful command lines.
#include <gtest/gtest.h>

#include "base/TempFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs the built programs as child processes, with their output captured in files, and compares
// exit codes and texts with what is expected. StartProgram spawns a child and hands back its
// process id and file paths; Wait polls it to its end and turns the status and files into a
// Finished. RunProgram joins the two for programs that end by themselves, while the signal test
// calls them apart so it can read stderr and send a signal in between. Wait reaps the child, so it
// may be called once for a Started. Children inherit this process's environment through `environ`.
extern char** environ;

namespace tiko {
namespace {

namespace fs = std::filesystem;

struct Finished {
  // Wait also uses -1 for a program that never started and -2 for one it killed at the limit; a
  // real exit status lies in 0 to 255, so neither can be mistaken for one.
  int exitCode;  // 128 + the signal when one ended it, as a shell reports it
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as empty text.
std::string Read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A program started with its output going to files in a folder of its own.
struct Started {
  pid_t pid = 0;  // 0: it could not start
  TempFolder output;
  // These paths are built from `output`, so it has to stay declared above them: members are
  // initialised in declaration order.
  std::string out = output / "out", err = output / "err";
};

// The result is never null; a failed start shows only as pid 0, which callers must check before
// they signal it.
std::unique_ptr<Started> StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  auto started = std::make_unique<Started>();
  const std::string& out = started->out;
  const std::string& err = started->err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child opens its descriptors 1 and 2 on these files before the program begins, so even its
  // earliest output is caught.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The array borrows the strings' own buffers, which outlive the spawn call; the casts only
  // satisfy its non-const signature. It begins with the program's path and must end in a null
  // pointer.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  // posix_spawn returns an error number instead of setting errno, and takes the path as given
  // without searching PATH.
  int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed == 0) started->pid = child;
  return started;
}

// Waits for the program's end; one still running after `limit` is killed and reported as -2.
Finished Wait(const Started& started, std::chrono::seconds limit = std::chrono::hours(24)) {
  // Pid 0 must not reach waitpid, where it means any child of this process group.
  if (started.pid == 0) return {-1, "", "could not start the program"};
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (waitpid(started.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(started.pid, SIGKILL);
      // This wait blocks until the killed child is gone, which leaves no zombie and no writer on
      // the files read next.
      waitpid(started.pid, &status, 0);
      return {-2, Read(started.out), Read(started.err)};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A program ended by SIGTERM (15) gives 143 and by SIGKILL (9) gives 137.
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {code, Read(started.out), Read(started.err)};
}

Finished RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  // The temporary Started lives until the whole expression is done, so its files are read before
  // it is destroyed.
  return Wait(*StartProgram(program, arguments));
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
std::string AfterFirstLine(const std::string& text) {
  auto end = text.find('\n');
  // Text without a newline has no rest, so both that and a single complete line give an empty
  // string.
  return end == std::string::npos ? "" : text.substr(end + 1);
}

const std::string kApp = TIKO_APP_PROGRAM;
const std::string kServer = TIKO_SERVER_PROGRAM;
const std::string kContent = TIKO_CONTENT_PROGRAM;

std::string Name(const std::string& program) { return fs::path(program).filename().string(); }

TEST(ProgramArguments, AreRefusedWithOneLineAndTheUsage) {
  TempFolder temp;
  // Only the names are made here, so a folder found at the end must come from one of the programs.
  const std::string certs = temp / "certs", out = temp / "generated";
  struct Case {
    const std::string& program;
    std::vector<std::string> arguments;
    std::string message;  // after "<program>: "
    int exitCode;
  };
  // The ranges differ on purpose: the server accepts port 0, the other two start at 1. The "-1"
  // row shows that a word after a flag is taken as its value even when it starts with a dash.
  const Case cases[] = {
      {kApp, {"--bogus"}, "Unknown argument: --bogus", 2},
      {kApp, {"--headless", "--frames"}, "--frames needs a value.", 2},
      {kApp, {"--frames", "abc"}, "--frames takes a whole number from 1 to 2147483647, not \"abc\".", 2},
      {kApp, {"--server-port", "70000"}, "--server-port takes a whole number from 1 to 65535, not \"70000\".", 2},
      {kApp, {"--fixed-step", "0"}, "--fixed-step must be more than 0 and at most 10 seconds.", 2},
      {kServer, {"--certs", certs, "--port", "abc"}, "--port takes a whole number from 0 to 65535, not \"abc\".", 2},
      {kServer,
       {"--certs", certs, "--port", "70000"},
       "--port takes a whole number from 0 to 65535, not \"70000\".",
       2},
      {kServer, {"--certs", certs, "--port", "-1"}, "--port takes a whole number from 0 to 65535, not \"-1\".", 2},
      {kServer, {"--certs", certs, "--contnt", "x"}, "Unknown argument: --contnt", 2},
      {kServer, {"--content", "x"}, "--certs is required.", 2},
      {kServer, {"--certs"}, "--certs needs a value.", 2},
      {kContent,
       {"--assets", out, "--server-content", out, "--fonts", out, "--server-port", "abc"},
       "--server-port takes a whole number from 1 to 65535, not \"abc\".",
       2},
      {kContent, {"--asets", out}, "Unknown argument: --asets", 2},
      {kContent, {"--server-content", out, "--fonts", out}, "--assets is required.", 2},
  };
  for (const auto& c : cases) {
    Finished refused = RunProgram(c.program, c.arguments);
    Finished help = RunProgram(c.program, {"--help"});
    EXPECT_EQ(refused.exitCode, c.exitCode) << c.message;
    EXPECT_EQ(FirstLine(refused.err), Name(c.program) + ": " + c.message);
    EXPECT_EQ(AfterFirstLine(refused.err), help.out) << c.message;  // the same usage as --help
    EXPECT_EQ(refused.out, "") << c.message;
  }
  EXPECT_FALSE(fs::exists(certs) || fs::exists(out));  // nothing was started
}

TEST(ProgramArguments, HelpListsEveryFlagOnItsOwnLine) {
  struct Case {
    const std::string& program;
    std::vector<std::string> flags;
  };
  // The flags stand in the order the help prints them, since lines and flags are walked in step; a
  // new flag must be added at the same place.
  const Case cases[] = {
      {kApp,
       {"--headless",
        "--fixed-step",
        "--frames",
        "--window",
        "--safe-area",
        "--screenshot",
        "--input-script",
        "--data-dir",
        "--assets-dir",
        "--server-host",
        "--server-port",
        "--ca-file",
        "--watch-prefix",
        "--version-name",
        "--version-code",
        "--culture",
        "--time-zone",
        "--transfer-cancel",
        "--transfer-fail-write",
        "--natural-size",
        "--files-dir",
        "--transfer-dir",
        "--bridge-missing",
        "--share-fault",
        "--help"}},
      {kServer, {"--certs", "--content", "--port", "--arena-dir", "--port-file", "--rewrite-origin", "--help"}},
      {kContent, {"--assets", "--server-content", "--fonts", "--server-host", "--server-port", "--help"}},
  };
  for (const auto& c : cases) {
    Finished help = RunProgram(c.program, {"--help"});
    EXPECT_EQ(help.exitCode, 0) << c.program;
    EXPECT_EQ(help.err, "") << c.program;
    std::istringstream lines(help.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "usage: " + Name(c.program) + " [flags]");
    for (const auto& flag : c.flags) {
      ASSERT_TRUE(std::getline(lines, line)) << flag;
      // The space after the flag stops a longer flag with the same beginning from matching.
      EXPECT_EQ(line.rfind("  " + flag + " ", 0), 0u) << line;
      // Indent, flag and one space take the flag's size plus 3, so at least six more characters
      // must follow.
      EXPECT_GT(line.size(), flag.size() + 8) << "a line of help for " << flag;
    }
    // A line left over means the help lists a flag that the table lacks.
    EXPECT_FALSE(std::getline(lines, line)) << line;
  }
}

// The certificate folder's place holds someone's file: the server refuses to start and keeps it.
TEST(ProgramArguments, ServerKeepsAFileWhereTheCertificateFolderShouldBe) {
  TempFolder temp;
  const std::string file = temp / "notes.txt";
  // The temporary stream closes at the end of this statement, so the text is on file before the
  // server runs.
  std::ofstream(file) << "mine";
  Finished refused = RunProgram(kServer, {"--certs", file});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("Not a certificate folder"), std::string::npos) << refused.err;
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(Read(file), "mine");
  // The one entry is notes.txt, so the server left nothing beside it either.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

// The headless game with no frame limit ends on SIGTERM and on SIGINT (as `timeout`, ctest and
// Ctrl-C send them) within a frame, and ends as a quit does.
TEST(ProgramSignals, TheHeadlessGameEndsOnTermAndInt) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    TempFolder data;
    std::unique_ptr<Started> game = StartProgram(kApp, {"--headless", "--fixed-step", "1/60", "--frames", "2147483647",
                                                        "--window", "90x160", "--data-dir", data.Path()});
    // This has to stop the test, because kill with pid 0 would signal the whole process group, the
    // test included.
    ASSERT_NE(game->pid, 0);
    // It runs frames once its window is open; the limit only catches a start that hangs.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (Read(game->err).find("TIKO_WINDOW") == std::string::npos && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A missing marker does not stop the test here, so the game is still signalled and reaped
    // below.
    EXPECT_NE(Read(game->err).find("TIKO_WINDOW"), std::string::npos) << Read(game->err);
    kill(game->pid, signal);
    Finished ended = Wait(*game, std::chrono::minutes(2));
    // The signals' default action would show as 143 or 130, so 0 means that the game ended itself.
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
  }
}

}  // namespace
}  // namespace tiko
