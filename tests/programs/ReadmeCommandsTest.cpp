// The README's commands for the stand-in server and the game, run as written there on this build,
// with the folders it keeps in build/ moved into a temporary folder.
#include <gtest/gtest.h>

#include "base/TempFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Files.h"
#include "engine/web/WebClient.h"

extern char** environ;

namespace tiko {
namespace {

namespace fs = std::filesystem;

// A log or text file of the test, whole.
std::string Read(const fs::path& file) { return ReadText(file.string(), 1 << 20); }

// The words of the README's indented command line that starts with the program.
std::vector<std::string> Documented(const std::string& program) {
  std::istringstream lines(Read(fs::path(TIKO_SOURCE_DIR) / "README.md"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("    " + program + " ", 0) != 0) continue;
    std::istringstream words(line);
    std::vector<std::string> found;
    for (std::string word; words >> word;) found.push_back(word);
    return found;
  }
  return {};
}

// The README's paths: the build tree is this build, the rest of build/ the temporary folder.
std::string Placed(const std::string& word, const fs::path& temp) {
  if (word.rfind("build/main/", 0) == 0) return (fs::path(TIKO_BINARY_DIR) / word.substr(11)).string();
  if (word.rfind("build/", 0) == 0) return (temp / word.substr(6)).string();
  return word;
}

std::string ValueOf(const std::vector<std::string>& words, const std::string& flag) {
  for (std::size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == flag) return words[i + 1];
  return "";
}

pid_t Spawn(std::vector<std::string> words, const fs::path& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? child : -1;
}

int ExitCode(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The port from the server's "TIKO_SERVER port=<n> ca=<file>" line once it is there; 0 when the
// server ended first or never printed it (a limit that only catches a hang).
int AnnouncedPort(pid_t server, const fs::path& err) {
  const std::string tag = "TIKO_SERVER port=";
  for (int tries = 0; tries < 6000; ++tries) {
    std::string text = Read(err);
    if (auto at = text.find(tag); at != std::string::npos && text.find('\n', at) != std::string::npos)
      return std::stoi(text.substr(at + tag.size()));
    if (waitpid(server, nullptr, WNOHANG) != 0) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

TEST(ReadmeCommands, TheServerServesTheFeedWithItsPortToTheCaTheGameIsGiven) {
  TempFolder temp;
  const std::vector<std::string> serverCommand = Documented("build/main/server/tiko-server");
  const std::vector<std::string> gameCommand = Documented("build/main/src/app/tiko");
  ASSERT_FALSE(serverCommand.empty());
  ASSERT_FALSE(gameCommand.empty());
  std::vector<std::string> server;
  for (const auto& word : serverCommand) server.push_back(Placed(word, temp.Path()));
  ASSERT_EQ(fs::path(server[0]), fs::path(TIKO_SERVER_PROGRAM));

  const fs::path log = temp / "server.err";
  pid_t running = Spawn(server, log);
  ASSERT_GT(running, 0);
  const int port = AnnouncedPort(running, log);
  ASSERT_GT(port, 0) << Read(log);
  EXPECT_TRUE(fs::is_directory(Placed(ValueOf(serverCommand, "--arena-dir"), temp.Path())));

  engine::WebClient client(Placed(ValueOf(gameCommand, "--ca-file"), temp.Path()));
  const std::string origin = "https://127.0.0.1:" + std::to_string(port);
  auto feed = client.Send({.url = origin + "/assets/spiel/20261016-3d/tiko/catalog/zelm-6.json"});
  for (int frame = 0; frame < 6000 && !feed->IsFinished(); ++frame) {
    client.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(feed->Succeeded()) << feed->Error();
  EXPECT_NE(feed->Body().find("\"" + origin + "/assets/"), std::string::npos) << "the packages name this server";
  EXPECT_EQ(feed->Body().find("https://127.0.0.1:8443"), std::string::npos);

  // The game's command with the port the server printed starts the game (headless, a few frames).
  std::vector<std::string> game;
  for (const auto& word : gameCommand)
    game.push_back(word == "PORT" ? std::to_string(port) : Placed(word, temp.Path()));
  game.insert(game.end(), {"--headless", "--data-dir", temp / "player"});
  pid_t played = Spawn(game, temp / "game.err");
  ASSERT_GT(played, 0);
  EXPECT_EQ(ExitCode(played), 0) << Read(temp / "game.err");

  kill(running, SIGTERM);
  EXPECT_EQ(ExitCode(running), 0) << Read(log);
}

}  // namespace
}  // namespace tiko
