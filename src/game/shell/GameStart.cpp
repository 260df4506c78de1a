#include "game/shell/GameStart.h"

#include "engine/scene/Object.h"
#include "engine/ui/text/Font.h"
#include "game/platform/Bridge.h"
#include "game/platform/TikoNativeBoot.h"
#include "game/platform/desktop/DesktopBridges.h"
#include "game/shell/TikoBranding.h"
#include "game/shell/TikoGame.h"

namespace tiko {

// The version stands here as text and, with the same digits, as the number 129, so a new version
// changes both.
engine::AppIdentity GameIdentity() {
  // The app's one version, also what its first update check compares with.
  return {"Ostrabel", "Tiko", "Tiko", "1.2.9", 129};
}

// The first group holds plain switches with an empty value name; the flags in the second group
// take a value.
engine::LaunchOptions::ExtraFlags GameFlags() {
  return {{{"--transfer-cancel", "", "the save transfer's file picker is closed (test switch)"},
           {"--transfer-fail-write", "", "the save transfer's chosen place refuses the file (test switch)"}},
          {{"--natural-size", "WxH", "the display's natural size (default: the start window)"},
           {"--files-dir", "DIR", "the files folder of the earlier app (default: none)"},
           {"--transfer-dir", "DIR",
            "the folder standing for the save transfer's file picker (default: \"transfer\" in the data folder)"},
           {"--bridge-missing", "CLASS", "a platform class that is missing (test switch)"},
           {"--share-fault", "KIND",
            "a fault of the share stand-in: bad-report, foreign-report, never-ready, refuse, undecodable (test "
            "switch)"}}};
}

TikoGame* StartGame(engine::App& app) {
  Bridge::Reset();
  DesktopBridges::Install(DesktopBridges::SettingsOf(app));
  // Marked after the install, so that the named class is missing from a set that is already in
  // place.
  if (auto missing = app.Options().Extra("--bridge-missing")) Bridge::SetMissing(*missing, true);
  TikoNativeBoot::Reset();
  TikoBranding::Variant = "zelm";
  engine::Font::SetDefaultFallbacks(
      {engine::Font::Load("Tiko/Fonts/DejaVuSans"), engine::Font::Load("Tiko/Fonts/NotoColorEmoji")});
  auto* game = engine::Object::Create("TIKO")->AddComponent<TikoGame>();
  game->Create();
  return game;
}

}  // namespace tiko
