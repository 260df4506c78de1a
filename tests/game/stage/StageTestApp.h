#pragma once
// A headless app at a fixed step with a built, shown stage and its camera, for the stage's tests
// that draw frames: a small window, since the software renderer is slow.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/TempFolder.h"
#include "core/chart/ChartData.h"
#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Object.h"
#include "game/stage/TikoStage.h"

namespace tiko::test {

// One note of a test chart; a hold-like note without an end lasts half a second.
inline NoteData StageNote(int id, int lane, double time, const char* kind = "tap", double end = 0, int direction = 0) {
  NoteData note;
  note.id = id;
  note.lane = lane;
  note.time = time;
  note.kind = kind;
  note.end_time = end == 0 && RhythmSession::IsHold(kind) ? time + 0.5 : end;
  note.direction = direction;
  return note;
}

// A 30-second test chart of these notes.
inline ChartData StageChart(std::vector<NoteData> notes) {
  ChartData chart;
  chart.duration = 30;
  chart.notes = std::move(notes);
  return chart;
}

class StageTestApp : public ::testing::Test {
 protected:
  void Open(const std::string& name, int width, int height) {
    auto assets = engine::Resources::FolderBesideProgram();
    ASSERT_TRUE(assets.has_value());
    std::string window = std::to_string(width) + "x" + std::to_string(height);
    app = std::make_unique<engine::App>(
        engine::AppIdentity{"TikoTests", name, name + " test"},
        engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", window, "--assets-dir",
                                      assets->string(), "--data-dir", folder.Path()}));
    app->Start();
    engine::Graphics::SetScreenSize(width, height);
    camera = engine::Object::Create("Main Camera")->AddComponent<engine::Camera>();
    camera->isMain = true;
    camera->ResetAspect();
    camera->SetAspect(static_cast<float>(width) / static_cast<float>(height));
    stage = engine::Object::Create("Stage")->AddComponent<TikoStage>();
    stage->Build(camera);
    stage->SetVisible(true);
  }

  // One frame; with a name, its picture goes to screenshots/ in the build folder.
  void Frame(const std::string& screenshot = "") {
    app->RunFrame();
    if (screenshot.empty()) return;
    std::filesystem::create_directories("screenshots");
    engine::Graphics::SaveScreenshot("screenshots/" + screenshot);
  }

  TempFolder folder;
  std::unique_ptr<engine::App> app;
  engine::Camera* camera = nullptr;
  TikoStage* stage = nullptr;
};

}  // namespace tiko::test
