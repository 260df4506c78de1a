#pragma once
// The interface graphics that draw their own meshes: the metallic edge of panels and buttons, the
// atlas glyphs, glows and discs, the run-control symbols, rounded outlines and the check mark.
// Every mesh is a pure function of the rectangle and the graphic's fields (the static Fill
// functions), so tests read the geometry without a canvas. Vertex colours carry all colour.

#include <array>
#include <memory>
#include <string>

#include "engine/math/Geometry.h"
#include "engine/ui/Graphic.h"

namespace tiko {

class TikoPanelFinish : public engine::Graphic {
 public:
  bool primary = false;
  bool judgementFrame = false;
  bool isControl = false;

  struct Metrics {
    float radius, edge, inner;
  };
  // Corner radius R, edge width e and inner radius R2 for a rect and these flags.
  static Metrics MetricsFor(float width, float height, bool primary, bool judgementFrame);
  // Point i (0..31) around a rounded rectangle, counter-clockwise from the right end of the top.
  static engine::Vector2 Edge(int i, float x, float y, float w, float h, float r);

  struct Look {
    bool primary = false, judgementFrame = false, isControl = false, goldFace = false;
    float interaction = 0, confirmation = 0;
    int state = 0;
    engine::Color own = engine::Color::White();
  };
  static void Fill(engine::VertexHelper& vh, engine::Rect rect, const Look& look);
  // Whether a parent image colour counts as the gold face of a primary button.
  static bool IsGold(engine::Color c);

  int State() const { return confirmation_ > 0.001f ? 4 : state_; }
  void SetState(int value);
  void SetInteraction(float value);
  void SetConfirmation(float value);
  float Interaction() const { return interaction_; }
  float Confirmation() const { return confirmation_; }
  // Interaction and confirmation back to exactly 0 (a motion that is switched off).
  void Rest();
  // Rebuilds after a change of the plain flags.
  void Rebuild() { SetVerticesDirty(); }

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;

 private:
  float interaction_ = 0, confirmation_ = 0;
  int state_ = 0;
};

class TikoGlyph : public engine::Graphic {
 public:
  static constexpr std::array<const char*, 19> Symbols = {
      "play",     "pause", "back", "next",   "info",  "radio",    "audio",     "muted",    "library", "progress",
      "settings", "heart", "lock", "unlock", "check", "external", "medal-dot", "download", "share"};
  static int Cell(const std::string& symbol);
  static void Fill(engine::VertexHelper& vh, engine::Rect rect, int cell, engine::Color color, float response);

  std::string symbol = "play";
  bool Reduced = false;
  float age = 10;
  float Response = 0;

  void SetSymbol(std::string value);
  void React();
  // The shared atlas; raises "ZELM icon atlas is missing." the first time it cannot be loaded.
  std::shared_ptr<engine::Texture> MainTexture() const override;
  static bool AtlasMissing();
  // Forgets the loaded atlas (tests that swap the assets folder).
  static void ResetAtlas();

 protected:
  void Update() override;
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

class TikoGlowDisc : public engine::Graphic {
 public:
  float Rim = -1;
  static void Fill(engine::VertexHelper& vh, engine::Rect rect, engine::Color color, float rim);

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

class TikoMiniIcon : public engine::Graphic {
 public:
  std::string Kind = "loop";
  static void Fill(engine::VertexHelper& vh, engine::Rect rect, engine::Color color, const std::string& kind);

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

class TikoOutline : public engine::Graphic {
 public:
  float Width = 2;
  float Radius = 12;
  // The 36 points of a rounded rect loop, 9 per corner, from the top-right corner.
  static std::array<engine::Vector2, 36> Corners(float x, float y, float w, float h, float r);
  static void Fill(engine::VertexHelper& vh, engine::Rect rect, engine::Color color, float width, float radius);

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

class TikoCheckMark : public engine::Graphic {
 public:
  static void Fill(engine::VertexHelper& vh, engine::Rect rect, engine::Color color);

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

}  // namespace tiko
