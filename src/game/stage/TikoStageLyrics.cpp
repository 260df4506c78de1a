/*
 * Shows the sung line above the lanes, word by word, with the coming words beneath it. Bind loads
 * a timeline for the song and ties it to a run; Tick then turns song time into recording time,
 * finds phrase and word, and lays out, eases and paints them. Judged feeds vocal hits in from the
 * side as a flash that the next Tick paints. A line reported by the flow object leaves as gold
 * text while the incoming pair is held back. ShowLiveLine uses the same band for plain text
 * without a timeline.
 */
#include "game/stage/TikoStageLyrics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "core/catalog/Song.h"
#include "core/catalog/SongPackage.h"
#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/text/TextLayout.h"
#include "game/stage/StageMaths.h"
#include "game/stage/TikoStage.h"

namespace tiko {

using engine::Color;
using engine::RectTransform;
using engine::Vector2;

namespace {

// 2 MiB, the size limit passed to ReadText for a package's lyric file.
constexpr std::uint64_t LyricFileLimit = 2097152;

RectTransform* Child(const std::string& name, RectTransform& parent) {
  return RectTransform::Of(*engine::Object::Create(name, &parent.Owner()));
}

// Places a rect by fractions of its parent. With both offsets at 0 it follows the parent when that
// changes size.
void Place(RectTransform& rect, float x, float y, float w, float h) {
  rect.SetAnchors({x, y}, {x + w, y + h});
  rect.SetOffsetMin({0, 0});
  rect.SetOffsetMax({0, 0});
}

// Called for many objects every frame, so it touches the object only on a real change.
void Show(engine::Object& object, bool visible) {
  if (object.ActiveSelf() != visible) object.SetActive(visible);
}

// The groups fade whole subtrees and let touches through to whatever lies beneath the lyrics.
engine::CanvasGroup* FadeGroup(RectTransform& rect) {
  auto* group = rect.Owner().AddComponent<engine::CanvasGroup>();
  group->SetBlocksRaycasts(false);
  group->SetInteractable(false);
  return group;
}

int RoundedSize(float size) { return static_cast<int>(std::lrint(size)); }  // halves to even

std::string Trimmed(const std::string& text) {
  // The cast to unsigned char matters for UTF-8 text: isspace is undefined for negative values.
  auto begin = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
  auto end = std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); }).base();
  // In text made only of blanks the two searches cross, and the comparison turns that into an
  // empty string.
  return begin < end ? std::string(begin, end) : std::string();
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Stage directions of the live radio ("tempo: …", ", palm-muted") are not sung words.
bool IsDirection(const std::string& text) {
  std::string lower = Lower(text);
  return (!text.empty() && text[0] == ',') || lower.find("palm-muted") != std::string::npos ||
         lower.find("low-tuned") != std::string::npos || lower.find("tempo:") != std::string::npos;
}

// Splits at spaces; runs of spaces produce no empty words.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

float ScreenBottom(const RectTransform& rect) { return rect.WorldCorners()[0].y; }
float ScreenTop(const RectTransform& rect) { return rect.WorldCorners()[2].y; }

}  // namespace

// ---- Build and layout ----

engine::Text* TikoStageLyrics::MakeText(const std::string& name, RectTransform& parent, int size, Color color) {
  RectTransform* rect = Child(name, parent);
  auto* text = rect->Owner().AddComponent<engine::Text>();
  text->SetFont(font);
  text->SetFontSize(size);
  // Lyrics are shown as written, so characters that look like markup stay visible.
  text->SetRichText(false);
  text->SetAlignment(engine::TextAnchor::MiddleCenter);
  // Nothing wraps or clips here because ShowLine and BoundPreview measure the text before they
  // show it.
  text->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
  text->SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
  text->raycastTarget = false;
  text->SetColor(color);
  auto* shadow = rect->Owner().AddComponent<engine::Shadow>();
  shadow->SetEffectColor({0, 0, 0, 0.9f});
  shadow->SetEffectDistance({0, -1.5f});
  shadow->useGraphicAlpha = true;
  return text;
}

// Creates the objects and ends with Layout, which needs all of them to exist. The band starts
// fully transparent; Tick or ShowLiveLine raises it.
void TikoStageLyrics::Build(RectTransform& parent, std::shared_ptr<engine::Font> typeface, TikoStage* presentation,
                            RectTransform* header, RectTransform* wideHeader) {
  font = std::move(typeface);
  stage = presentation;
  headerFloor = header;
  wideHeaderFloor = wideHeader;
  root = Child("Concert lyric horizon", parent);
  group = FadeGroup(*root);
  RectTransform* pair = Child("Incoming lyric pair", *root);
  Place(*pair, 0, 0, 1, 1);
  incoming = FadeGroup(*pair);
  activeLine = Child("Sung line words", *pair);
  Place(*activeLine, 0, 0.37f, 1, 0.63f);
  preview = MakeText("Next sung line", *pair, 18, {Cream.r, Cream.g, Cream.b, 0.45f});
  preview->SetBestFit(true, 16, 18);
  Place(preview->GetRectTransform(), 0, 0, 1, 0.36f);
  // Hangs on the root and not on the pair, because EaseBand hides the incoming pair while this
  // line is still fading out.
  outgoing = MakeText("Flawless outgoing line", *root, 30, Gold);
  Place(outgoing->GetRectTransform(), 0, 0.37f, 1, 0.63f);
  Show(outgoing->Owner(), false);
  group->SetAlpha(0);
  Layout();
}

void TikoStageLyrics::Relayout() {
  if (root) Layout();
}

// Falls back to 1 without a canvas or with a scale that is not positive, since Layout divides by
// the result.
float TikoStageLyrics::ScaleFactor() const {
  auto* canvas = root->Owner().GetComponentInParent<engine::Canvas>();
  float scale = canvas ? canvas->ScaleFactor() : 1;
  return scale > 0 ? scale : 1;
}

// Fits the band either into the given slot or into the gap between the lanes' end and the header,
// then picks the font size and whether there is room for a preview row. Positions are worked out
// in screen units and turned into fractions of the parent.
void TikoStageLyrics::Layout() {
  int width = engine::Graphics::ScreenWidth(), height = engine::Graphics::ScreenHeight();
  oldWidth = width, oldHeight = height;
  auto W = static_cast<float>(width), H = static_cast<float>(height), scale = ScaleFactor();
  RectTransform* parent = root->ParentRect();
  float parentBottom = parent ? ScreenBottom(*parent) : 0, parentTop = parent ? ScreenTop(*parent) : H;
  // The lower limit of 1 avoids dividing by zero while the parent has no size yet.
  float parentHeight = std::max(1.0f, parentTop - parentBottom);
  if (Slot) {
    float left = Slot->WorldCorners()[0].x, right = Slot->WorldCorners()[2].x;
    float bottom = ScreenBottom(*Slot), top = ScreenTop(*Slot);
    float parentLeft = parent ? parent->WorldCorners()[0].x : 0, parentRight = parent ? parent->WorldCorners()[2].x : W;
    float parentWidth = std::max(1.0f, parentRight - parentLeft);
    float w = std::max(1.0f, right - left), h = std::max(1.0f, top - bottom);
    Place(*root, (left - parentLeft) / parentWidth, (bottom - parentBottom) / parentHeight, w / parentWidth,
          h / parentHeight);
    float units = h / scale;
    // Below 58 canvas units there is room for one row only. A large line takes the whole slot
    // whatever its height.
    compactLine = units < 58 || LargeLine;
    // A slot 60 units high gives a font size of 27.6, or 40 with LargeLine, where 43.2 is capped.
    fontSize = LargeLine ? std::clamp(units * 0.72f, 20.0f, 40.0f) : std::clamp(units * 0.46f, 20.0f, 32.0f);
  } else {
    float ceiling = stage ? stage->LyricLaneCeiling() : 0.72f;
    // The band starts 3 pixels above the lanes' end, but never below 72% of the screen height.
    float bottom = std::max(0.72f * H, ceiling * H + 3);
    RectTransform* floor = W > 0.8f * H && wideHeaderFloor ? wideHeaderFloor : headerFloor;
    float headerBottom = floor ? ScreenBottom(*floor) : H;
    // Ends 2 pixels under the header and is at most 4.5% of the screen high. With H = 2000, bottom
    // = 1440 and the header at 1500, the band is 58 pixels; at scale 2 that is 29 units, so the
    // layout is compact.
    float band = std::min(headerBottom - 2, bottom + 0.045f * H) - bottom;
    Place(*root, 0.245f, (bottom - parentBottom) / parentHeight, 0.51f, std::max(1.0f, band) / parentHeight);
    compactLine = band / scale < 58;
    fontSize = std::clamp(band / scale * 0.51f, 25.0f, 36.0f);
  }
  if (compactLine) {
    Place(*activeLine, 0, 0, 1, 1);
    Place(outgoing->GetRectTransform(), 0, 0, 1, 1);
  } else {
    Place(*activeLine, 0, 0.37f, 1, 0.63f);
    Place(outgoing->GetRectTransform(), 0, 0.37f, 1, 0.63f);
  }
  Show(preview->Owner(), !compactLine);
  // -2 matches neither a phrase nor the value for no phrase, so the next Tick lays the words out
  // again at the new size.
  shownPhrase = -2;
}

void TikoStageLyrics::LayoutIfResized() {
  if (engine::Graphics::ScreenWidth() != oldWidth || engine::Graphics::ScreenHeight() != oldHeight) Layout();
}

float TikoStageLyrics::Measure(const std::string& text, int size) const {
  engine::TextSettings settings;
  settings.font = font;
  settings.fontSize = size;
  // Best fit would shrink the text; the width is wanted at exactly this size.
  settings.bestFit = false;
  return engine::TextLayout::PreferredWidth(text, settings);
}

float TikoStageLyrics::BandWidth() {
  float width = root->GetRect().width;
  // Before the first layout pass the rect can still be empty, so the placements are applied at
  // once and the width is read again.
  if (width <= 0) {
    engine::Canvas::ApplyPlacements(root->Owner());
    width = root->GetRect().width;
  }
  return width;
}

// ---- Binding ----

TikoStageLyrics::TimelinePtr TikoStageLyrics::Parse(const std::string& text) {
  return std::make_shared<const LyricTimeline>(JsonRead<LyricData>(text));
}

// Returns empty text if the song has no package revision, no app is running or the file does not
// exist; Load treats all three as no package lyrics.
std::string TikoStageLyrics::PackageLyrics(const Song& song) {
  engine::App* app = engine::App::Current();
  if (song.packageRevision.empty() || !app) return {};
  std::string path = SongPackage::PackageFolder(app->DataPath(), song.packageRevision) + "/lyrics.json";
  return FileExists(path) ? ReadText(path, LyricFileLimit) : std::string();
}

// Built-in lyrics come first; lyrics of another recording give way to the package's own file. The
// cache key names the recording and the package revision, so an updated or newly installed package
// is read again instead of finding the timeline of what was there before.
TikoStageLyrics::TimelinePtr TikoStageLyrics::Load(const Song& song) {
  std::string key = song.id + "\n" + song.recordingId + "\n" + song.packageRevision;
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  std::string text = engine::Resources::LoadText("Tiko/Lyrics/" + song.id).value_or("");
  TimelinePtr loaded;
  if (!text.empty()) loaded = Parse(text);
  if (!loaded || loaded->Data().recordingId != song.recordingId) {
    std::string packaged = PackageLyrics(song);
    if (!packaged.empty()) {
      TimelinePtr own = Parse(packaged);
      // The package's file replaces a built-in one only if it belongs to the right recording. With
      // no built-in lyrics it is taken as it is, and Bind checks the recording itself.
      if (!loaded || own->Data().recordingId == song.recordingId) loaded = own;
    }
  }
  // Only a found timeline is cached. A song without lyrics is looked up again each time, so lyrics
  // that arrive later are found.
  if (loaded) cache[key] = loaded;
  return loaded;
}

// Clears first, so every early return leaves the band empty and not showing the last song. The
// shift is what has to be added to song time to get the recording's time. The run is kept as a
// pointer and has to stay alive until Clear or the next Bind.
void TikoStageLyrics::Bind(const Song* song, const RhythmSession* run, double sourceShift, double from, double to) {
  Clear();
  if (!song) return;
  try {
    TimelinePtr loaded = Load(*song);
    if (!loaded) {
      LogWarning("Songtext nicht vorhanden: " + song->id);
      return;
    }
    if (loaded->Data().recordingId != song->recordingId) {
      LogWarning("Songtext gehört zu einer anderen Aufnahme: " + song->id);
      return;
    }
    // Without a run the call only loads the lyrics into the cache and reports problems.
    if (!run) return;
    timeline = std::move(loaded);
    session = run;
    shift = sourceShift;
    // Built from the members, so timeline and session have to be set before it. The catch block
    // drops all three together, since Tick relies on flow whenever the other two are set.
    flow = std::make_unique<LyricFlow>(*timeline, *session, sourceShift, from, to);
  } catch (const std::exception& error) {
    // Broken lyrics must not stop the run from starting: it plays without them.
    LogFailure("Songtext ungültig: " + song->id, error);
    flow.reset();
    timeline.reset();
    session = nullptr;
    return;
  }
  // Holds are collected once here so that FindHold does not walk all notes every frame.
  flawlessLines = hitFlashes = 0;
  for (int i = 0; i < session->Count(); ++i)
    if (RhythmSession::IsHold(session->KindAt(i))) holds.push_back(i);
  if (root) Layout();
}

// The plain state is reset before the check for root, so this also works before Build. -1 means no
// word, -2 forces a new layout, and the times of -100 make flash and line change count as long
// over.
void TikoStageLyrics::Clear() {
  flow.reset();
  timeline.reset();
  session = nullptr;
  flashWord = activeWord = chunkStart = chunkEnd = lastActive = -1;
  shownPhrase = -2;
  flashAt = flowAt = -100;
  currentText.clear();
  alpha = 0;
  captions.clear();
  holds.clear();
  if (!root) return;
  SetBandOpacity(0);
  preview->SetText("");
  for (WordView& view : views) Show(view.text->Owner(), false);
  Show(outgoing->Owner(), false);
}

// ---- Showing lines ----

void TikoStageLyrics::ShowLiveLine(const std::optional<std::string>& line, bool visible) {
  if (!root) return;
  LayoutIfResized();
  std::string text = Trimmed(line.value_or(""));
  // A stage direction is treated like an empty line, which hides the band.
  if (IsDirection(text)) text.clear();
  SetBandOpacity(visible && Enabled && !text.empty() ? 0.78f : 0);
  for (WordView& view : views) Show(view.text->Owner(), false);
  Show(outgoing->Owner(), false);
  // Live text uses the preview row even in the compact layout, where that row is normally hidden.
  Show(preview->Owner(), true);
  BoundPreview(text);
  incoming->SetAlpha(1);
  // Read back from the label because BoundPreview may have shortened the line.
  currentText = preview->GetText();
}

// Shows as many whole words as fit into 96% of the band and marks a cut with an ellipsis.
void TikoStageLyrics::BoundPreview(const std::string& text) {
  float band = BandWidth(), room = 0.96f * band;
  std::vector<std::string> words = Words(text);
  std::string joined;
  std::size_t fitted = 0;
  for (; fitted < words.size(); ++fitted) {
    std::string next = joined.empty() ? words[fitted] : joined + " " + words[fitted];
    bool more = fitted + 1 < words.size();
    // The ellipsis is counted only while more words follow. A line that fits exactly is therefore
    // not cut for the sake of a mark it does not need.
    if (Measure(more ? next + " …" : next, 18) > room) break;
    joined = std::move(next);
  }
  std::string shown = joined;
  if (fitted < words.size()) {
    if (fitted > 0) {
      shown = joined + " …";
    } else {
      std::string first = words[0];
      // Not even the first word fits, so it is shortened from the end, down to one byte at the
      // least.
      while (first.size() > 1 && Measure(first + "…", 18) > room) {
        first.pop_back();
        // Never end inside a UTF-8 sequence: drop continuation bytes with their lead byte.
        while (first.size() > 1 && (static_cast<unsigned char>(first.back()) & 0xC0) == 0x80) first.pop_back();
        if (!first.empty() && (static_cast<unsigned char>(first.back()) & 0xC0) == 0xC0) first.pop_back();
      }
      shown = first + "…";
    }
  }
  preview->SetText(shown);
  // Slightly more generous than the limit used for cutting. It turns false when even the shortest
  // cut is too wide.
  previewFits = Measure(shown, 18) <= 0.98f * band + 0.5f;
}

// Shows the part of a phrase that contains the given word. A phrase too wide for the band is split
// into chunks, and Tick calls this again when the singing reaches the next one.
void TikoStageLyrics::ShowLine(int phrase, int word) {
  Show(preview->Owner(), !compactLine);
  shownPhrase = phrase;
  chunkStart = chunkEnd = -1;
  // Between phrases the last words stay where they are, and EaseBand fades them out with the band.
  if (phrase < 0) return;
  const LyricPhrase& line = timeline->Phrases()[phrase];
  const auto& all = timeline->Words();
  float room = 0.98f * BandWidth(), gap = std::max(6.0f, 0.28f * fontSize);
  int size = RoundedSize(fontSize);
  auto count = static_cast<int>(line.woerter.size());
  std::vector<float> slots(line.woerter.size());
  // Each slot is as wide as the word at its largest pulse, so a word that swells while sung does
  // not push into its neighbours.
  for (int k = 0; k < count; ++k) slots[k] = Measure(all[line.woerter[k]].wort, size) * WordPulse;
  // Greedy chunks: each takes its first word whatever its width, then words while they fit.
  int begin = 0, firstEnd = 0;
  while (begin < count) {
    int end = begin + 1;
    // With room for 300, a gap of 10 and slots of 120, 100 and 90, the first two words take 230.
    // The third would make it 330, so it starts the next chunk.
    float used = slots[begin];
    while (end < count && used + gap + slots[end] <= room) used += gap + slots[end++];
    if (begin == 0) firstEnd = end;
    auto from = line.woerter.begin() + begin, to = line.woerter.begin() + end;
    if (std::find(from, to, word) != to) {
      chunkStart = begin, chunkEnd = end;
      break;
    }
    begin = end;
  }
  // No chunk holds the word, for instance because none is being sung yet, so the line opens with
  // its first chunk.
  if (chunkStart < 0) chunkStart = 0, chunkEnd = firstEnd;
  // Views are only ever added and are reused by later lines; surplus ones are hidden below.
  while (static_cast<int>(views.size()) < chunkEnd - chunkStart) {
    WordView view;
    view.text = MakeText("Lyric word", *activeLine, 30, Cream);
    view.mask = Child("Held word light clip", view.text->GetRectTransform());
    view.mask->Owner().AddComponent<engine::RectClip>();
    view.fill = MakeText("Held word gold", *view.mask, 30, Gold);
    views.push_back(view);
  }
  currentText.clear();
  for (std::size_t v = 0; v < views.size(); ++v) {
    WordView& view = views[v];
    int k = chunkStart + static_cast<int>(v);
    bool shown = k < chunkEnd;
    Show(view.text->Owner(), shown);
    if (!shown) continue;
    view.word = line.woerter[k];
    const std::string& text = all[view.word].wort;
    for (engine::Text* t : {view.text, view.fill}) {
      t->SetText(text);
      t->SetFontSize(size);
    }
    view.text->SetColor(Cream);
    view.fill->SetColor(Gold);
    view.width = slots[k];
    currentText += (currentText.empty() ? "" : " ") + text;
  }
  // Kept by phrase because the flow may report this line as done after the next one is already on
  // show. For a split phrase the last chunk shown remains.
  captions[phrase] = currentText;
  PlaceViews();
  // The preview first offers the rest of this phrase, then the text of the next one.
  std::string rest;
  for (int k = chunkEnd; k < count; ++k) rest += (rest.empty() ? "" : " ") + all[line.woerter[k]].wort;
  if (rest.empty()) {
    int next = timeline->NextPhrase(line.ende);
    if (next >= 0) rest = timeline->Phrases()[next].text;
  }
  BoundPreview(rest);
}

// Centres the chunk as a whole. Widths of 100 and 60 with a gap of 10 make 170, so the row starts
// at -85 and the words are centred at -35 and 55.
void TikoStageLyrics::PlaceViews() {
  float gap = std::max(6.0f, 0.28f * fontSize), total = 0;
  int shown = chunkEnd - chunkStart;
  for (int v = 0; v < shown; ++v) total += views[v].width + (v > 0 ? gap : 0);
  float x = -total / 2;
  for (int v = 0; v < shown; ++v) {
    WordView& view = views[v];
    RectTransform& rect = view.text->GetRectTransform();
    rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect.SetPivot({0.5f, 0.5f});
    rect.SetSizeDelta({view.width, fontSize * 1.1f});
    rect.SetAnchoredPosition({x + view.width / 2, 0});
    rect.Owner().SetLocalScale({1, 1, 1});
    // The clip starts at the word's left edge with no width; PaintWords widens it as the word is
    // held.
    view.mask->SetAnchors({0, 0}, {0, 1});
    view.mask->SetPivot({0, 0.5f});
    view.mask->SetSizeDelta({0, 0});
    view.mask->SetAnchoredPosition({0, 0});
    RectTransform& gold = view.fill->GetRectTransform();
    gold.SetAnchors({0, 0}, {0, 1});
    gold.SetPivot({0, 0.5f});
    // The gold copy keeps the full word width although its parent is the narrow clip. Widening the
    // clip therefore uncovers the letters from the left without moving them.
    gold.SetSizeDelta({view.width, 0});
    gold.SetAnchoredPosition({0, 0});
    Show(view.fill->Owner(), false);
    x += view.width + gap;
  }
}

// ---- Per frame ----

void TikoStageLyrics::Tick(double songTime, bool animate, bool reduced) {
  if (!root) return;
  LayoutIfResized();
  if (!timeline || !session || !Enabled || !animate) {
    SetBandOpacity(0);
    return;
  }
  double now = engine::Time::RealTime();
  sourceNow = shift + songTime;
  int phrase = timeline->PhraseAt(sourceNow);
  int word = timeline->WordAt(phrase, sourceNow);
  // Also true after Layout or Clear, since shownPhrase is then -2.
  if (phrase != shownPhrase) {
    ShowLine(phrase, word);
  } else if (phrase >= 0 && word >= 0) {
    const auto& list = timeline->Phrases()[phrase].woerter;
    auto at = static_cast<int>(std::find(list.begin(), list.end(), word) - list.begin());
    // Same phrase, but the singing has moved out of the visible chunk. A word not found in the
    // phrase changes nothing.
    if (at < static_cast<int>(list.size()) && (at < chunkStart || at >= chunkEnd)) ShowLine(phrase, word);
  }
  activeWord = word;
  // A result of 0 or more is a phrase to send off. Its text comes from captions because ShowLine
  // above may already have put up the next line.
  if (int done = flow->Advance(sourceNow); done >= 0) {
    ++flawlessLines;
    flowAt = now;
    auto caption = captions.find(done);
    outgoing->SetText(caption != captions.end() ? caption->second : std::string());
    int size = RoundedSize(fontSize);
    outgoing->SetFontSize(size);
    outgoing->SetBestFit(true, 23, size);
    Show(outgoing->Owner(), true);
  }
  EaseBand(phrase, now);
  FindHold(word);
  PaintWords(word, reduced, now);
  // The preview is emptied once the nearest singing is more than 2 away and no phrase is running.
  if (phrase < 0 && timeline->VocalDistance(sourceNow) > 2 && !preview->GetText().empty()) preview->SetText("");
  lastActive = word;
}

// Times the change of lines: the outgoing one fades for 0.25 seconds while the incoming pair is
// hidden, then the pair appears within 0.12. From 0.37 seconds on, only the band's own target
// counts.
void TikoStageLyrics::EaseBand(int phrase, double now) {
  auto d = static_cast<float>(now - flowAt);
  if (d >= 0.25f) {
    Show(outgoing->Owner(), false);
  } else {
    outgoing->SetColor({Gold.r, Gold.g, Gold.b, stage::Clamp01(1 - 4 * d)});
  }
  incoming->SetAlpha(d < 0.25f ? 0 : stage::Smooth((d - 0.25f) / 0.12f));
  // The band is wanted while a phrase is running without a long silence, and in any case until the
  // change of lines is complete.
  float target = (phrase >= 0 && timeline->SilenceFor(sourceNow) <= 2) || d < 0.37f ? 1.0f : 0.0f;
  float dt = engine::Time::UnscaledDelta();
  // Rises in 0.16 seconds and falls in 0.32. min and max stop it exactly at the target.
  if (target > alpha)
    alpha = std::min(target, alpha + dt / 0.16f);
  else
    alpha = std::max(target, alpha - dt / 0.32f);
  // A card behind the band hides it at once. alpha keeps easing meanwhile, so the band returns at
  // the level it would have had.
  SetBandOpacity(!stage || stage->LyricsClear(ScreenBand()) ? alpha : 0);
}

// Looks for a vocal hold being played that overlaps the sung word. Note times are shifted to the
// recording's time before they are compared with the word's.
void TikoStageLyrics::FindHold(int word) {
  holdingWord = false;
  holdFill = 0;
  if (word < 0) return;
  const LyricWord& sung = timeline->Words()[word];
  for (int note : holds) {
    if (session->StateAt(note) != NoteState::Active) continue;
    const auto& voice = session->VoiceAt(note);
    if (!voice || *voice != "vocal") continue;
    if (sung.ende < session->TimeAt(note) + shift || sung.start > session->EndAt(note) + shift) continue;
    holdingWord = true;
    // The fill follows the word's length and not the hold's: a word from 10.0 to 12.0 is a quarter
    // full at 10.5. The 0.001 guards against a word without length.
    holdFill =
        static_cast<float>(std::clamp((sourceNow - sung.start) / std::max(0.001, sung.ende - sung.start), 0.0, 1.0));
    return;
  }
}

// Colours and scales the visible words. glow moves between 0.04 and 0.40 and stays 0 with reduced
// effects, which also turn the swelling off.
void TikoStageLyrics::PaintWords(int word, bool reduced, double now) {
  activeScale = 1;
  float glow = reduced ? 0 : stage::Clamp01(0.22f + 0.18f * static_cast<float>(std::sin(5 * now)));
  float ease = stage::Clamp01(1 - std::exp(-22 * engine::Time::UnscaledDelta()));
  for (int v = 0; v < chunkEnd - chunkStart && v < static_cast<int>(views.size()); ++v) {
    WordView& view = views[v];
    if (!view.text->Owner().ActiveSelf()) continue;
    bool sung = view.word == word;
    float flash = view.word == flashWord ? static_cast<float>(std::exp(-18 * (now - flashAt))) : 0;
    // A held word stays cream underneath, so that the gold copy can be seen growing across it.
    Color base = sung && !holdingWord ? Gold : Cream;
    view.text->SetColor(base + (Color{1, 1, 1, 1} - base) * stage::Clamp01(0.95f * flash));
    float target = sung && !reduced ? WordPulse : 1;
    engine::Object& owner = view.text->Owner();
    // Closes about 31% of the remaining gap per frame at 60 frames a second, both when swelling
    // and when settling back.
    float s = owner.LocalScale().x + (target - owner.LocalScale().x) * ease;
    if (sung) activeScale = s;
    owner.SetLocalScale({s, s, s});
    bool filled = sung && holdingWord;
    Show(view.fill->Owner(), filled);
    if (!filled) continue;
    view.mask->SetSizeDelta({view.width * holdFill, 0});
    view.fill->SetColor(Gold + (Color{1, 1, 1, 1} - Gold) * glow);
  }
}

// Turns a perfect hit on a vocal note into a flash on the word being sung. Other voices, weaker
// grades and unknown note numbers are ignored.
void TikoStageLyrics::Judged(const Judgement& judgement) {
  if (!timeline || !session || judgement.NoteIndex < 0 || judgement.NoteIndex >= session->Count()) return;
  int note = judgement.NoteIndex;
  const auto& voice = session->VoiceAt(note);
  if (!voice || *voice != "vocal") return;
  // The start of a hold arrives as Started, which says nothing about its quality, so the grade is
  // worked out from the timing error.
  Grade grade = judgement.Grade == Grade::Started ? session->GradeAt(note, judgement.Error) : judgement.Grade;
  if (grade != Grade::Perfect && grade != Grade::PerfectPlus) return;
  auto sungAt = [&](double source) { return timeline->WordAt(timeline->PhraseAt(source), source); };
  // Tries the moment of the actual hit first, then the note's own time. An early or late hit can
  // fall between two words and would otherwise find none.
  int word = sungAt(session->TimeAt(note) + judgement.Error + shift);
  if (word < 0) word = sungAt(session->TimeAt(note) + shift);
  if (word < 0) return;
  flashWord = word;
  flashAt = engine::Time::RealTime();
  ++hitFlashes;
}

// ---- Queries ----

void TikoStageLyrics::SetBandOpacity(float value) {
  if (group && group->Alpha() != value) group->SetAlpha(value);
}

// Gives left, bottom, width and height as fractions of the screen, the order in which
// IntersectsLyricBand reads them.
engine::Vector4 TikoStageLyrics::ScreenBand() const {
  if (!root) return {};
  auto corners = root->WorldCorners();
  auto W = static_cast<float>(std::max(1, engine::Graphics::ScreenWidth()));
  auto H = static_cast<float>(std::max(1, engine::Graphics::ScreenHeight()));
  return {corners[0].x / W, corners[0].y / H, (corners[2].x - corners[0].x) / W, (corners[2].y - corners[0].y) / H};
}

float TikoStageLyrics::Opacity() const { return group ? group->Alpha() : 0; }
float TikoStageLyrics::IncomingOpacity() const { return incoming ? incoming->Alpha() : 0; }

float TikoStageLyrics::OutgoingOpacity() const {
  // A hidden line may still carry the alpha of its last fade, so it counts as 0.
  return outgoing && outgoing->Owner().ActiveSelf() ? outgoing->GetColor().a : 0;
}

const std::string& TikoStageLyrics::PreviewText() const {
  // The method returns a reference, so the empty answer needs a string that outlives the call.
  static const std::string none;
  return preview ? preview->GetText() : none;
}

bool TikoStageLyrics::PreviewVisible() const { return preview && preview->Owner().ActiveSelf(); }

bool TikoStageLyrics::LinesFit() const {
  if (!root) return false;
  float row = activeLine->GetRect().height;
  float previewRow = preview->GetRectTransform().GetRect().height;
  // The row has to hold the font with a tenth to spare at full pulse; a size of 30 needs 33 *
  // WordPulse. The preview's 18 units count only when that row is in use.
  return row >= static_cast<float>(RoundedSize(fontSize)) * 1.1f * WordPulse && (compactLine || previewRow >= 18);
}

}  // namespace tiko
