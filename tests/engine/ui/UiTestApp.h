/*
 * Starts a fresh App in SetUp, gives it a canvas and runs one frame, so a test body begins with a
 * canvas that has already been through the loop. A test then builds objects with Box or Panel
 * under canvasObject, calls Frame to let the app act on them, and looks at the result through
 * Pixel or Screenshot. The fixture owns the app, but canvasObject and canvas are plain pointers
 * that it does not delete.
 */
#pragma once
// A headless app for interface tests: offscreen GLES, a fixed frame step, the built assets, and
// helpers to build interface objects and read the screen.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine::test {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    // Set before the assertion that can end SetUp early, because TearDown runs even then and
    // removes this folder.
    data = fs::temp_directory_path() / ("engine-ui-" + std::to_string(::getpid()));
    auto assets = Resources::FolderBesideProgram();
    ASSERT_TRUE(assets.has_value());
    app = std::make_unique<App>(AppIdentity{"EngineTests", "Ui", "Ui test"},
                                LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "540x960",
                                                      "--assets-dir", assets->string(), "--data-dir", data.string()}));
    app->Start();
    canvasObject = Object::Create("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
    Frame();
  }
  void TearDown() override {
    // The app goes first, so that it is gone before its data folder is deleted.
    app.reset();
    std::filesystem::remove_all(data);
  }

  void Frame(int count = 1) {
    for (int i = 0; i < count; ++i) app->RunFrame();
  }

  // An object under parent stretched over the box (x, y, w, h) of it, in anchor fractions.
  static RectTransform* Box(const char* name, Object* parent, float x, float y, float w, float h) {
    Object* o = Object::Create(name, parent);
    RectTransform* rect = RectTransform::Of(*o);
    rect->SetAnchors({x, y}, {x + w, y + h});
    rect->SetSizeDelta({0, 0});
    rect->SetAnchoredPosition({0, 0});
    return rect;
  }

  static Image* Panel(const char* name, Object* parent, Color color, float x, float y, float w, float h) {
    Image* image = Box(name, parent, x, y, w, h)->Owner().AddComponent<Image>();
    image->SetColor(color);
    return image;
  }

  // The rounded-panel picture: a 64 × 64 white square with corners of radius 15 in its alpha.
  static std::shared_ptr<Sprite> RoundedSprite() {
    auto texture = std::make_shared<Texture2D>(64, 64, TextureFormat::RGBA8);
    std::vector<Color32> pixels(64 * 64);
    for (int i = 0; i < 64; ++i) {
      for (int j = 0; j < 64; ++j) {
        // How far the pixel centre lies beyond an inner square reaching 17 from the middle.
        // Halfway along the left edge dx is 31.5 - 17 = 14.5 and dy is 0, so alpha is 0.5, stored
        // as 127; in the corner both are 14.5, the distance is about 20.5 and alpha is 0.
        float dx = std::max(std::abs(j + 0.5f - 32) - 17, 0.0f), dy = std::max(std::abs(i + 0.5f - 32) - 17, 0.0f);
        float a = std::clamp(15 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
        pixels[static_cast<std::size_t>(i * 64 + j)] = {255, 255, 255, static_cast<std::uint8_t>(a * 255)};
      }
    }
    texture->SetPixels32(pixels);
    texture->SetWrap(TextureWrap::Clamp);
    texture->Apply();
    return Sprite::Create(texture, Rect(0, 0, 64, 64), {0.5f, 0.5f}, 100, {16, 16, 16, 16});
  }

  static Color32 Pixel(int x, int y) {
    // Reads back the whole screen for one pixel. x and y must lie on the screen, since they become
    // an index without a check.
    auto pixels = Graphics::ReadScreenPixels();
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Graphics::ScreenWidth()) +
                  static_cast<std::size_t>(x)];
  }

  static void Screenshot(const std::string& name) {
    std::filesystem::create_directories("screenshots");
    Graphics::SaveScreenshot("screenshots/" + name);
  }

  std::filesystem::path data;
  std::unique_ptr<App> app;
  Object* canvasObject = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace engine::test
