/*
 * Holds a float colour, a byte colour and the conversions between them. Color arithmetic covers
 * all four channels, alpha included, and does not clamp, so sums may leave 0..1 until
 * Color32::From brings them back. A Color32 that goes through ToColor and From comes back
 * unchanged.
 */
#pragma once
// Colours as RGBA floats in gamma space (used as stored, never linearised), and 8-bit colours for
// vertex colours and pixels.

#include <cstdint>

#include "engine/math/Mathf.h"
#include "engine/math/Vector4.h"

namespace engine {

struct Color32;

struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  constexpr Color() = default;
  constexpr Color(float red, float green, float blue, float alpha = 1) : r(red), g(green), b(blue), a(alpha) {}

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }

  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr bool operator==(const Color&) const = default;
  constexpr explicit operator Vector4() const { return {r, g, b, a}; }
  // Clamping t keeps the result between the two colours. LerpUnclamped extrapolates instead: from
  // 0 to 1 with t at 1.5, a channel becomes 1.5.
  static Color Lerp(Color x, Color y, float t) { return x + (y - x) * Mathf::Clamp01(t); }
  static constexpr Color LerpUnclamped(Color x, Color y, float t) { return x + (y - x) * t; }
};

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;

  constexpr Color32() = default;
  constexpr Color32(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255)
      : r(red), g(green), b(blue), a(alpha) {}
  constexpr bool operator==(const Color32&) const = default;

  // Each channel clamped to 0..1 and rounded to the nearest step.
  static Color32 From(Color c) {
    // The cast truncates, so adding 0.5 first makes it round: 0.5 becomes 127.5 + 0.5 = 128. Full
    // intensity gives 255.5, which truncates to 255 and still fits the byte.
    auto channel = [](float v) { return static_cast<std::uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
  }
  constexpr Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

}  // namespace engine
