// The round bodies, each a profile for the revolve routine. Curved profiles
// step by pi / segments, half the step around the axis, so that from three
// segments on their step stays below the sharp-edge angle and they look
// round; straight profiles need no steps.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "render3d/detail/revolve.h"

namespace arbor {
namespace {

using detail::ProfilePoint;
constexpr double kPi = std::numbers::pi;

// Appends the arc about (centre_r, centre_h) from angle `from` to `to` in
// `steps` steps, its first point included. Values within rounding of 0 are
// made 0 so that poles lie exactly on the axis.
void AddArc(std::vector<ProfilePoint>& profile, double centre_r, double centre_h, double radius, double from,
            double to, int steps) {
  auto snap = [](double x) { return std::fabs(x) < 1e-12 ? 0.0 : x; };
  for (int k = 0; k <= steps; ++k) {
    const double angle = from + (to - from) * k / steps;
    profile.push_back({centre_r + snap(radius * std::cos(angle)), centre_h + snap(radius * std::sin(angle))});
  }
}

// Steps for a quarter circle at the body's step of pi / segments.
int QuarterSteps(int segments) { return (detail::ClampSegments(segments) + 1) / 2; }

}  // namespace

MeshData MakeSphere(int segments) {
  std::vector<ProfilePoint> profile;
  AddArc(profile, 0, 0, 0.5, kPi / 2, -kPi / 2, detail::ClampSegments(segments));
  return detail::RevolveProfile(profile, segments);
}

MeshData MakeHemisphere(int segments) {
  std::vector<ProfilePoint> profile;
  AddArc(profile, 0, 0, 0.5, kPi / 2, 0, QuarterSteps(segments));
  profile.push_back({0, 0});
  return detail::RevolveProfile(profile, segments);
}

MeshData MakeCylinder(int segments, bool top_cap, bool bottom_cap) {
  std::vector<ProfilePoint> profile;
  if (top_cap) profile.push_back({0, 0.5});
  profile.push_back({0.5, 0.5});
  profile.push_back({0.5, -0.5});
  if (bottom_cap) profile.push_back({0, -0.5});
  return detail::RevolveProfile(profile, segments);
}

MeshData MakeCone(int segments, bool bottom_cap) {
  std::vector<ProfilePoint> profile{{0, 0.5}, {0.5, -0.5}};
  if (bottom_cap) profile.push_back({0, -0.5});
  return detail::RevolveProfile(profile, segments);
}

// The ring's outer diameter is 1 like every body; `thickness` is the tube's
// diameter as a share of the body's radius: 1 closes the hole, NaN gives
// 0.5, and it never falls below 0.01 so that the tube keeps a direction.
MeshData MakeTorus(int segments, double thickness) {
  if (std::isnan(thickness)) thickness = 0.5;
  const double tube = 0.25 * std::clamp(thickness, 0.01, 1.0);
  std::vector<ProfilePoint> profile;
  // Clockwise from the top of the tube, so that its outside is on the left.
  AddArc(profile, 0.5 - tube, 0, tube, kPi / 2, kPi / 2 - 2 * kPi, 2 * detail::ClampSegments(segments));
  profile.back() = profile.front();  // closed exactly, not within rounding
  return detail::RevolveProfile(profile, segments);
}

// A capsule: a cylinder of diameter 1 with half spheres on its ends;
// `value` is the length of the straight part in diameters (0 gives a
// sphere), clamped to 0..100, NaN as 0.
MeshData MakeBody(int segments, double value) {
  const double middle = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 100.0);
  std::vector<ProfilePoint> profile;
  AddArc(profile, 0, middle / 2, 0.5, kPi / 2, 0, QuarterSteps(segments));
  AddArc(profile, 0, -middle / 2, 0.5, 0, -kPi / 2, QuarterSteps(segments));
  return detail::RevolveProfile(profile, segments);
}

MeshData MakeRevolve(int segments, std::string_view profile) {
  return detail::RevolveProfile(detail::ParseProfile(profile), segments);
}

}  // namespace arbor
