// Starts the game: a portrait window with a GLES 3.0 context running the platform layer's frame
// loop, the game put in by StartGame. Headless (--headless) uses SDL's offscreen driver and stops after a few frames
// (or
// --frames N), so the start can be checked without a display.
#include <string>

#include "base/Log.h"
#include "engine/app/App.h"
#include "game/shell/GameStart.h"

int main(int argc, char** argv) {
  try {
    engine::App app(tiko::GameIdentity(), engine::LaunchOptions::Parse(argc, argv, tiko::GameFlags()));
    app.Start();
    tiko::LogTagged("TIKO_WINDOW", app.GraphicsDeviceName());
    tiko::StartGame(app);
    return app.Run();
  } catch (const std::exception& error) {
    tiko::LogError(std::string("The app could not start: ") + error.what());
    return 1;
  }
}
