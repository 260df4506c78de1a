/*
 * Splits marked-up text into visible bytes and the style spans that cover them. The parser walks
 * the input once, asks for a tag at each '<', and keeps open sizes and colours on two separate
 * stacks whose tops style the text that follows. Whatever is not an applicable tag is copied
 * through byte by byte.
 */
#include "engine/ui/text/RichText.h"

#include "base/Text.h"

namespace engine {

namespace {

struct Tag {
  enum Kind { OpenSize, CloseSize, OpenColor, CloseColor } kind;
  std::size_t length = 0;
  int size = 0;
  Color color;
};

// Recognises one tag at the start of `text`.
std::optional<Tag> ReadTag(std::string_view text) {
  // The caller guarantees a leading '<'. For "<size=20>" close is 8, the body is "size=20" and
  // length is 9, both brackets included.
  std::size_t close = text.find('>');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view body = text.substr(1, close - 1);
  Tag tag{};
  tag.length = close + 1;
  if (body == "/size") {
    tag.kind = Tag::CloseSize;
  } else if (body == "/color") {
    tag.kind = Tag::CloseColor;
  } else if (body.starts_with("size=")) {
    std::string_view digits = body.substr(5);
    auto value = tiko::ParseInt32(digits);
    if (digits.empty() || digits.size() > 4 || !value || *value <= 0) return std::nullopt;
    // Digits only, so a sign is refused whatever the parser accepts; sizes run from 1 to 9999.
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    tag.kind = Tag::OpenSize;
    tag.size = *value;
  } else if (body.starts_with("color=")) {
    auto color = RichText::ParseHexColor(body.substr(6));
    if (!color) return std::nullopt;
    tag.kind = Tag::OpenColor;
    tag.color = *color;
  } else {
    return std::nullopt;
  }
  return tag;
}

}  // namespace

std::optional<Color> RichText::ParseHexColor(std::string_view text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  float channels[4] = {0, 0, 0, 1};
  // Seven characters fill three channels and leave alpha at 1; nine fill all four. "80" becomes
  // 128 / 255, about 0.502.
  for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    int hi = tiko::HexDigitValue(text[1 + i * 2]), lo = tiko::HexDigitValue(text[2 + i * 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return Color(channels[0], channels[1], channels[2], channels[3]);
}

StyledText RichText::Parse(std::string_view text, bool rich) {
  StyledText result;
  Parse(text, rich, result);
  return result;
}

// `text` must not view result.visible, which is emptied before the text is read.
void RichText::Parse(std::string_view text, bool rich, StyledText& result) {
  result.visible.clear();
  result.spans.clear();
  if (!rich) {
    result.visible.assign(text);
    result.spans.push_back({0, text.size(), std::nullopt, std::nullopt});
    return;
  }
  // The open tags, kept per thread: nesting is shallow, and a parse allocates nothing once warm.
  static thread_local std::vector<int> sizes;
  static thread_local std::vector<Color> colors;
  // A tag left unclosed by the previous parse on this thread would otherwise style this text.
  sizes.clear();
  colors.clear();
  auto current = [&]() {
    StyledSpan span;
    span.begin = span.end = result.visible.size();
    if (!sizes.empty()) span.size = sizes.back();
    if (!colors.empty()) span.color = colors.back();
    return span;
  };
  StyledSpan span = current();
  auto restyle = [&]() {
    // Adjacent tags leave no empty span between them.
    if (span.end > span.begin) result.spans.push_back(span);
    span = current();
  };
  std::size_t i = 0;
  while (i < text.size()) {
    std::optional<Tag> tag = text[i] == '<' ? ReadTag(text.substr(i)) : std::nullopt;
    bool applied = false;
    if (tag) {
      switch (tag->kind) {
        case Tag::OpenSize:
          sizes.push_back(tag->size);
          applied = true;
          break;
        case Tag::OpenColor:
          colors.push_back(tag->color);
          applied = true;
          break;
        case Tag::CloseSize:
          // Sizes and colours close independently, so they may cross: in
          // "<size=20><color=#FF0000>a</size>b</color>" b keeps only the colour. With nothing
          // open, the tag stays as text.
          if (!sizes.empty()) {
            sizes.pop_back();
            applied = true;
          }
          break;
        case Tag::CloseColor:
          if (!colors.empty()) {
            colors.pop_back();
            applied = true;
          }
          break;
      }
    }
    if (applied) {
      restyle();
      i += tag->length;
      continue;
    }
    result.visible.push_back(text[i]);
    span.end = result.visible.size();
    ++i;
  }
  // Empty text still yields one span, which lets a lookup fall back on the last span.
  if (span.end > span.begin || result.spans.empty()) result.spans.push_back(span);
}

}  // namespace engine
