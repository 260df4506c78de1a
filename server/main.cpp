// tiko-server: the stand-in web server on 127.0.0.1, serving a content folder over HTTPS.
//   tiko-server --certs DIR [--content DIR] [--port N]     (--help lists the flags)
// Prints "TIKO_SERVER port=<n> ca=<file>" once it listens (and writes the port into --port-file),
// then serves until interrupted.
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/CommandLine.h"
#include "base/Files.h"
#include "base/Log.h"
#include "server/ArenaStandIn.h"
#include "server/RadioProgramme.h"
#include "server/StandInServer.h"

namespace {

using tiko::server::ArenaStandIn;
using tiko::server::RadioProgramme;
using tiko::server::StandInServer;

struct ServeOptions {
  StandInServer::Options server;
  std::string arenaFolder;  // "": no arena routes
  std::string portFile;     // "": the port is only printed
};

volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

ServeOptions OptionsFrom(const std::vector<tiko::GivenFlag>& given) {
  ServeOptions options;
  for (const auto& [flag, value] : given) {
    if (flag == "--content")
      options.server.contentFolder = value;
    else if (flag == "--certs")
      options.server.certificateFolder = value;
    else if (flag == "--port")
      options.server.port = static_cast<int>(tiko::WholeNumber(value, flag, 0, 65535));
    else if (flag == "--arena-dir")
      options.arenaFolder = value;
    else if (flag == "--port-file")
      options.portFile = value;
    else if (flag == "--rewrite-origin")
      options.server.rewriteOrigin = value;
  }
  // The arena takes small JSON bodies only; a larger one is refused unread.
  if (!options.arenaFolder.empty()) options.server.limits.bodyBytes = ArenaStandIn::MaxBodyBytes;
  return options;
}

int Serve(const ServeOptions& options) {
  try {
    StandInServer server(options.server);
    std::unique_ptr<ArenaStandIn> arena;
    if (!options.arenaFolder.empty())
      arena = std::make_unique<ArenaStandIn>(server, options.arenaFolder, ArenaStandIn::LoadSeed(options.arenaFolder));
    // The radio programme of the content folder, when it has one.
    std::unique_ptr<RadioProgramme> radio = RadioProgramme::Load(options.server.contentFolder);
    if (radio) radio->Attach(server);
    if (radio && arena) arena->TakeRadioFrom([&radio] { return radio->NowAndNext(); });
    int port = server.Start();
    tiko::LogTagged("TIKO_SERVER", "port=" + std::to_string(port) + " ca=" + server.CaFile());
    // Whole or not at all: whoever waits for the file reads a complete number.
    if (!options.portFile.empty()) tiko::WriteTextAtomic(options.portFile, std::to_string(port) + "\n");
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();  // before the routes' arena and radio are gone
  } catch (const std::exception& error) {
    tiko::LogError(std::string("tiko-server stopped: ") + error.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const tiko::CommandLine commandLine(
      "tiko-server",
      {
          {"--certs", "DIR", "folder of the CA and server certificate, made there when missing", true},
          {"--content", "DIR", "folder whose files GET requests are answered from"},
          {"--port", "N", "port on 127.0.0.1, 0 for any free one (default 0)"},
          {"--arena-dir", "DIR", "folder of the arena's seed and journal; serves the arena routes"},
          {"--port-file", "FILE", "file the bound port is written to once the server listens"},
          {"--rewrite-origin", "URL",
           "origin the feeds and update manifest name (https://127.0.0.1:8443), served as this server's"},
      });
  return commandLine.Main(argc, argv, OptionsFrom, Serve);
}
