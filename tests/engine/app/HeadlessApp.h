#pragma once
// A started headless app for the app tests, its data folder inside the test's own folder.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/App.h"

namespace engine {

inline std::unique_ptr<App> StartHeadless(const AppIdentity& identity, const std::filesystem::path& root,
                                          const std::vector<std::string>& extra) {
  std::vector<std::string> arguments{"--headless", "--data-dir", (root / "data").string()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  auto app = std::make_unique<App>(identity, LaunchOptions::Parse(arguments));
  app->Start();
  return app;
}

}  // namespace engine
