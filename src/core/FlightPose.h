#pragma once
// The pose of one hit-feedback card relative to its lane position: an immutable value.

namespace tiko {

class FlightPose {
 public:
  constexpr FlightPose(double x, double y, double z, double pitch, double roll, double scale, double light)
      : X(static_cast<float>(x)),
        Y(static_cast<float>(y)),
        Z(static_cast<float>(z)),
        Pitch(static_cast<float>(pitch)),
        Roll(static_cast<float>(roll)),
        Scale(static_cast<float>(scale)),
        Light(static_cast<float>(light)) {}

  // Offset in stage units.
  const float X, Y, Z;
  // Angles in degrees.
  const float Pitch, Roll;
  // Size factor.
  const float Scale;
  // Glow strength 0..1.
  const float Light;
};

}  // namespace tiko
