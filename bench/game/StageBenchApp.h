#pragma once
// A headless app at a fixed step with a built stage and its camera on the generated assets, for the
// stage's benchmarks: a small window (nothing is drawn), the screen size the placement reads.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Object.h"
#include "game/stage/TikoStage.h"

namespace tiko::bench {

struct StageBenchApp {
  TempFolder data;
  std::unique_ptr<engine::App> app;
  engine::Camera* camera = nullptr;
  TikoStage* stage = nullptr;

  // False (the benchmark skipped) without the built assets.
  bool Open(benchmark::State& state, const std::string& name, int screenWidth, int screenHeight) {
    auto assets = engine::Resources::FolderBesideProgram();
    if (!assets) {
      state.SkipWithError("no built assets folder beside the program");
      return false;
    }
    app = std::make_unique<engine::App>(
        engine::AppIdentity{"TikoBench", name, name + " benchmark"},
        engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "180x320", "--assets-dir",
                                      assets->string(), "--data-dir", data.Path()}));
    app->Start();
    engine::Graphics::SetScreenSize(screenWidth, screenHeight);
    camera = engine::Object::Create("Main Camera")->AddComponent<engine::Camera>();
    camera->isMain = true;
    camera->SetAspect(static_cast<float>(screenWidth) / static_cast<float>(screenHeight));
    stage = engine::Object::Create("Stage")->AddComponent<TikoStage>();
    stage->Build(camera);
    return true;
  }
};

}  // namespace tiko::bench
