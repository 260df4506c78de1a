// Starts the game: a portrait window with a GLES 3.0 context running the platform layer's frame
// loop, with the game put in by StartGame. Headless (--headless) uses SDL's offscreen driver and stops after a few frames (or
// --frames N), so the start can be checked without a display. --help lists the flags.
#include <string>

#include "base/Log.h"
#include "engine/app/App.h"
#include "game/shell/GameStart.h"

namespace {

int Play(const engine::LaunchOptions& options) {
  try {
    engine::App app(tiko::GameIdentity(), options);
    app.Start();
    tiko::LogTagged("TIKO_WINDOW", app.GraphicsDeviceName());
    tiko::StartGame(app);
    return app.Run();
  } catch (const std::exception& error) {
    tiko::LogError(std::string("The app could not start: ") + error.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return engine::LaunchOptions::Flags("tiko", tiko::GameFlags()).Main(argc, argv, engine::LaunchOptions::From, Play);
}
