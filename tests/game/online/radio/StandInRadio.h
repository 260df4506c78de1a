#pragma once
// The stand-in server and its radio programme as the radio tests run them: the demo content on a
// free port, the programme's clock bound to the game's virtual time, and server answers that reach
// the game within a frame or two, as over a real network, however busy the machine.

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "base/TempFolder.h"
#include "engine/app/Time.h"
#include "server/RadioProgramme.h"
#include "server/StandInServer.h"

namespace tiko::test {

// A server for the demo content, not yet started; its certificates go below `folder`.
inline std::unique_ptr<server::StandInServer> DemoContentServer(const TempFolder& folder) {
  return std::make_unique<server::StandInServer>(server::StandInServer::Options{
      TIKO_SERVER_CONTENT_DIR, (std::filesystem::path(folder.Path()) / "certs").string(), 0});
}

// The demo content's programme on `server`, running on the game's virtual clock; null when the
// content holds none.
inline std::unique_ptr<server::RadioProgramme> GameClockProgramme(server::StandInServer& server) {
  std::unique_ptr<server::RadioProgramme> programme = server::RadioProgramme::Load(TIKO_SERVER_CONTENT_DIR);
  if (programme == nullptr) return nullptr;
  programme->Attach(server);
  programme->SetClock([] { return engine::Time::RealTime(); });
  return programme;
}

// Called before each frame: whenever the server took a request since the last frame, the virtual
// clock waits a moment of wall time, so the answer is in before game seconds pass.
class AnswerWait {
 public:
  void BeforeFrame(const server::StandInServer& server) {
    if (const std::size_t asked = server.RequestCount(); asked != seen_) {
      seen_ = asked;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  }
  void Reset() { seen_ = 0; }

 private:
  std::size_t seen_ = 0;
};

}  // namespace tiko::test
