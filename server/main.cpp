// tiko-server: the stand-in web server on 127.0.0.1, serving a content folder over HTTPS.
//   tiko-server --content DIR --certs DIR [--port N]
// Prints "TIKO_SERVER port=<n> ca=<file>" once it listens, then serves until interrupted.
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "base/Log.h"
#include "server/StandInServer.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
  tiko::server::StandInServer::Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    if (name == "--content")
      options.contentFolder = argv[i + 1];
    else if (name == "--certs")
      options.certificateFolder = argv[i + 1];
    else if (name == "--port")
      options.port = std::stoi(argv[i + 1]);
  }
  if (options.certificateFolder.empty()) {
    tiko::LogError("usage: tiko-server --content DIR --certs DIR [--port N]");
    return 2;
  }
  try {
    tiko::server::StandInServer server(options);
    int port = server.Start();
    tiko::LogTagged("TIKO_SERVER", "port=" + std::to_string(port) + " ca=" + server.CaFile());
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } catch (const std::exception& error) {
    tiko::LogFailure("Stand-in server stopped", error);
    return 1;
  }
  return 0;
}
