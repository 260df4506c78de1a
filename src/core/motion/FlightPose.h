#pragma once
// The pose of one hit-feedback card relative to its lane position: an immutable value.

namespace tiko {

class FlightPose {
 public:
  constexpr FlightPose(double x, double y, double z, double pitch, double roll, double scale, double light) noexcept
      : x_(static_cast<float>(x)),
        y_(static_cast<float>(y)),
        z_(static_cast<float>(z)),
        pitch_(static_cast<float>(pitch)),
        roll_(static_cast<float>(roll)),
        scale_(static_cast<float>(scale)),
        light_(static_cast<float>(light)) {}

  // Offset in stage units.
  constexpr float X() const noexcept { return x_; }
  constexpr float Y() const noexcept { return y_; }
  constexpr float Z() const noexcept { return z_; }
  // Angles in degrees.
  constexpr float Pitch() const noexcept { return pitch_; }
  constexpr float Roll() const noexcept { return roll_; }
  // Size factor.
  constexpr float Scale() const noexcept { return scale_; }
  // Glow strength 0..1.
  constexpr float Light() const noexcept { return light_; }

 private:
  float x_, y_, z_, pitch_, roll_, scale_, light_;
};

}  // namespace tiko
