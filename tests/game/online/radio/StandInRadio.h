#pragma once
// The stand-in server and its radio programme as the radio tests run them: the demo content on a
// free port, the programme's clock bound to the game's virtual time, and server answers that reach
// the game before game time moves on, however busy the machine.

#include <filesystem>
#include <memory>

#include "base/TempFolder.h"
#include "engine/app/Time.h"
#include "game/platform/desktop/DesktopBridges.h"
#include "game/platform/desktop/DesktopRadio.h"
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

// The game's radio decoder waits for the bytes `programme` has sent before it lets game time
// pass, so the virtual clock never outruns the connection or the stream, however busy the machine.
inline void BindDecoder(DesktopBridges& platform, const server::RadioProgramme& programme) {
  platform.radio->sentWhenWaiting = [&programme] { return programme.SentWhenWaiting(); };
}

}  // namespace tiko::test
