#pragma once
// A headless game app for the interface kit: offscreen GLES at 540 × 960 with the canvas scaler,
// a fixed frame step, the built assets, a profile in a temporary folder and one TikoGame with its
// canvas, menu root, fonts and menu audio.

#include <gtest/gtest.h>

#include <memory>

#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/text/Font.h"
#include "game/KitGame.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoMenuAudio.h"
#include "profile/TikoProfile.h"

namespace tiko::test {

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto assets = engine::Resources::FolderBesideProgram();
    ASSERT_TRUE(assets.has_value());
    app = std::make_unique<engine::App>(
        engine::AppIdentity{"TikoTests", "Kit", "Kit test"},
        engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "540x960", "--assets-dir",
                                      assets->string(), "--data-dir", folder.Path()}));
    app->Start();
    events = engine::Object::Create("EventSystem")->AddComponent<engine::EventSystem>();
    profile = std::make_unique<TikoProfile>(folder.Path());
    game = MakeKitGame();
    game->profile = profile.get();
    engine::Object* celebration = engine::Object::Create("Celebration audio", &game->Owner());
    game->menuAudio = celebration->AddComponent<TikoMenuAudio>();
    Frame();
  }

  void Frame(int count = 1) {
    for (int i = 0; i < count; ++i) app->RunFrame();
  }

  TempFolder folder;
  std::unique_ptr<engine::App> app;
  engine::EventSystem* events = nullptr;
  std::unique_ptr<TikoProfile> profile;
  TikoGame* game = nullptr;
};

}  // namespace tiko::test
