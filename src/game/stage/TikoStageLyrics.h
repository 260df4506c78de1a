#pragma once
// The lyric band of a run: the sung line just above the far end of the lanes, the sung word in
// gold, a held vocal note filling its word, a Perfect vocal hit flashing its word, the next line
// small below, and a flawless line popping out in gold. It fades out in long silences and hides
// while a card passes behind it. During the live radio it shows the streamed text line instead.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/lyrics/LyricFlow.h"
#include "core/lyrics/LyricTimeline.h"
#include "core/session/Judgement.h"
#include "engine/math/Color.h"
#include "engine/math/Vector4.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class CanvasGroup;
class Font;
class RectTransform;
class Text;
}  // namespace engine

namespace tiko {

class RhythmSession;
class TikoStage;
struct Song;

class TikoStageLyrics : public engine::Behaviour {
 public:
  static constexpr float WordPulse = 1.08f;

  struct WordView {
    engine::Text* text = nullptr;
    engine::Text* fill = nullptr;
    engine::RectTransform* mask = nullptr;
    int word = -1;
    float width = 0;
  };

  void Build(engine::RectTransform& parent, std::shared_ptr<engine::Font> typeface, TikoStage* presentation,
             engine::RectTransform* header, engine::RectTransform* wideHeader);
  void Relayout();
  void Bind(const Song* song, const RhythmSession* run, double sourceShift, double from, double to);
  void Clear();
  void Tick(double songTime, bool animate, bool reduced);
  void Judged(const Judgement& judgement);
  void ShowLiveLine(const std::optional<std::string>& line, bool visible);

  engine::RectTransform* Rect() const { return root; }
  // The band in screen fractions: left, bottom, width, height.
  engine::Vector4 ScreenBand() const;
  float Opacity() const;
  float IncomingOpacity() const;
  float OutgoingOpacity() const;
  const std::string& PreviewText() const;
  bool PreviewVisible() const;
  bool LinesFit() const;
  double SourceTime() const { return sourceNow; }
  const LyricTimeline* Timeline() const { return timeline.get(); }
  int ActiveWord() const { return activeWord; }
  const std::string& CurrentText() const { return currentText; }
  int FlawlessLines() const { return flawlessLines; }
  int HitFlashes() const { return hitFlashes; }
  bool HoldingWord() const { return holdingWord; }
  float HoldFill() const { return holdFill; }
  float ActiveScale() const { return activeScale; }
  bool PreviewFits() const { return previewFits; }
  bool CompactLine() const { return compactLine; }
  float FontSize() const { return fontSize; }
  const std::vector<WordView>& Views() const { return views; }
  // The song's lyrics (built in, else the package's own for its recording), cached; none when the
  // song has none. Throws for a file that cannot be read.
  std::shared_ptr<const LyricTimeline> Load(const Song& song);

  bool Enabled = true;
  engine::RectTransform* Slot = nullptr;
  bool LargeLine = false;

  static constexpr engine::Color Gold{0.9137255f, 0.7294118f, 0.4509804f, 1};
  static constexpr engine::Color Cream{0.94f, 0.91f, 0.84f, 0.78f};

 private:
  using TimelinePtr = std::shared_ptr<const LyricTimeline>;

  engine::Text* MakeText(const std::string& name, engine::RectTransform& parent, int size, engine::Color color);
  static TimelinePtr Parse(const std::string& text);
  std::string PackageLyrics(const Song& song) const;
  void Layout();
  void LayoutIfResized();
  float ScaleFactor() const;
  float Measure(const std::string& text, int size) const;
  float BandWidth();
  void ShowLine(int phrase, int word);
  void PlaceViews();
  void BoundPreview(const std::string& text);
  void EaseBand(int phrase, double now);
  void FindHold(int word);
  void PaintWords(int word, bool reduced, double now);
  void SetBandOpacity(float value);

  std::vector<WordView> views;
  std::map<std::string, TimelinePtr> cache;
  std::map<int, std::string> captions;
  std::vector<int> holds;
  engine::RectTransform* root = nullptr;
  engine::RectTransform* activeLine = nullptr;
  engine::CanvasGroup* group = nullptr;
  engine::CanvasGroup* incoming = nullptr;
  engine::Text* preview = nullptr;
  engine::Text* outgoing = nullptr;
  std::shared_ptr<engine::Font> font;
  TikoStage* stage = nullptr;
  TimelinePtr timeline;
  std::unique_ptr<LyricFlow> flow;
  const RhythmSession* session = nullptr;
  engine::RectTransform *headerFloor = nullptr, *wideHeaderFloor = nullptr;
  int shownPhrase = -2;
  int chunkStart = -1, chunkEnd = -1;
  int lastActive = -1;
  double shift = 0;
  double flashAt = -100, flowAt = -100;
  double sourceNow = 0;
  int flashWord = -1;
  float fontSize = 30;
  float alpha = 0;
  int oldWidth = -1, oldHeight = -1;
  bool compactLine = false;
  int activeWord = -1;
  std::string currentText;
  int flawlessLines = 0, hitFlashes = 0;
  bool holdingWord = false;
  float holdFill = 0, activeScale = 1;
  bool previewFits = true;
  std::string scratch;
};

}  // namespace tiko
