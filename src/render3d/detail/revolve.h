// The routine behind every round body: a profile of (radius, height) points
// turned about the Y axis.
#pragma once

#include <string_view>
#include <vector>

#include "render3d/mesh.h"

namespace arbor::detail {

struct ProfilePoint {
  double r = 0, h = 0;
  friend bool operator==(const ProfilePoint&, const ProfilePoint&) = default;
};

// The most points a profile may have; longer ones give an empty mesh.
inline constexpr std::size_t kMaxProfilePoints = 1000;
// The largest coordinate a profile text may give.
inline constexpr double kMaxProfileCoordinate = 1e6;

int ClampSegments(int segments);

// Walks the profile from its first point; the outside of the body lies to
// the left of that walk in the (radius, height) plane, so a profile running
// from the top down faces outward. Negative radii count as 0. Empty when
// fewer than two distinct points remain or no face has an area.
MeshData RevolveProfile(std::vector<ProfilePoint> profile, int segments);

// "r h r h ..." separated by blanks, commas or semicolons. Empty when a
// token is not a finite number within kMaxProfileCoordinate, when a radius
// lacks its height, or when there are more than kMaxProfilePoints points.
std::vector<ProfilePoint> ParseProfile(std::string_view text);

}  // namespace arbor::detail
