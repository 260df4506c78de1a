// Starts the game: a portrait window with a GLES 3.0 context running the platform layer's frame
// loop. Headless (--headless) uses SDL's offscreen driver and stops after a few frames (or
// --frames N), so the start can be checked without a display. --help lists the flags.
#include <string>

#include "base/Log.h"
#include "engine/app/App.h"
#include "engine/render/Camera.h"
#include "engine/scene/Object.h"

namespace {

int Play(const engine::LaunchOptions& options) {
  try {
    engine::App app({"Ostrabel", "Tiko", "Tiko"}, options);
    app.Start();
    tiko::LogTagged("TIKO_WINDOW", app.GraphicsDeviceName());
    auto* camera = engine::Object::Create("Main Camera")->AddComponent<engine::Camera>();
    camera->isMain = true;
    camera->backgroundColor = {0.05f, 0.04f, 0.08f, 1.0f};
    return app.Run();
  } catch (const std::exception& error) {
    tiko::LogError(std::string("The app could not start: ") + error.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return engine::LaunchOptions::Flags("tiko").Main(argc, argv, engine::LaunchOptions::From, Play);
}
