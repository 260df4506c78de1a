// Building the stage on an assets folder that lacks one required file: each names what is missing
// before any run needs it. The folder mirrors the built assets through links, bar that one file.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/Errors.h"
#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/render/Camera.h"
#include "engine/scene/Object.h"
#include "game/stage/TikoStage.h"

namespace tiko::test {
namespace {

namespace fs = std::filesystem;

// Links every entry of `from` into `to`, descending only into the folders on the way to `missing`
// (a path relative to `from`), which is left out.
void MirrorWithout(const fs::path& from, const fs::path& to, const fs::path& missing) {
  fs::create_directories(to);
  fs::path first = *missing.begin(), rest;
  for (auto part = std::next(missing.begin()); part != missing.end(); ++part) rest /= *part;
  for (const auto& entry : fs::directory_iterator(from)) {
    fs::path name = entry.path().filename();
    if (name != first)
      fs::create_symlink(entry.path(), to / name);
    else if (!rest.empty())
      MirrorWithout(entry.path(), to / name, rest);
  }
}

TEST(StageBuild, NamesEachMissingAsset) {
  auto assets = engine::Resources::FolderBesideProgram();
  ASSERT_TRUE(assets.has_value());
  struct Case {
    const char* missing;
    const char* message;
  } cases[] = {{"Tiko/Models/Track.glb", "Stage models are missing."},
               {"Tiko/Models/Receptor.glb", "Stage models are missing."},
               {"Tiko/Models/Note.glb", "Stage models are missing."},
               {"Tiko/Models/MissFragments.glb", "Stage models are missing."},
               {"Tiko/MissCeramic.glsl", "Missed card material is missing."},
               {"Tiko/Materials/Ceramic.png", "Baked surface textures are missing."},
               {"Tiko/Materials/Brushed.png", "Baked surface textures are missing."},
               {"Tiko/Models/Receptor.glb.absent", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    TempFolder data;
    fs::path mirror = fs::path(data.Path()) / "assets";
    MirrorWithout(*assets, mirror, c.missing);
    engine::App app({"TikoTests", "StageBuild", "Stage build test"},
                    engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "90x160",
                                                  "--assets-dir", mirror.string(), "--data-dir", data.Path()}));
    app.Start();
    auto* camera = engine::Object::Create("Main Camera")->AddComponent<engine::Camera>();
    auto* stage = engine::Object::Create("Stage")->AddComponent<TikoStage>();
    if (c.message == nullptr) {
      EXPECT_NO_THROW(stage->Build(camera)) << "the complete folder builds";
      continue;
    }
    try {
      stage->Build(camera);
      ADD_FAILURE() << "built without " << c.missing;
    } catch (const InvalidOperation& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace tiko::test
