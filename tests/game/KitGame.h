#pragma once
// The interface kit's game object as kit tests and benchmarks build it inside a started app: the
// fallback fonts, one TikoGame on "Tiko" with its Barlow fonts, the interface canvas and its menu
// root stretched over it.

#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/text/Font.h"
#include "game/shell/TikoGame.h"

namespace tiko::test {

inline TikoGame* MakeKitGame() {
  engine::Font::SetDefaultFallbacks(
      {engine::Font::Load("Tiko/Fonts/DejaVuSans"), engine::Font::Load("Tiko/Fonts/NotoColorEmoji")});
  auto* game = engine::Object::Create("Tiko")->AddComponent<TikoGame>();
  game->font = engine::Font::Load("Tiko/Fonts/Barlow-Medium");
  game->bold = engine::Font::Load("Tiko/Fonts/Barlow-Bold");
  engine::Object* canvasObject = engine::Object::Create("TIKO interface");
  game->canvas = canvasObject->AddComponent<engine::Canvas>();
  game->menu = engine::RectTransform::Of(*engine::Object::Create("Song selection", canvasObject));
  TikoGame::Anchor(*game->menu, 0, 0, 1, 1);
  return game;
}

}  // namespace tiko::test
