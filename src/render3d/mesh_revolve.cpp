// Turns a (radius, height) profile about the Y axis.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "render3d/detail/revolve.h"

namespace arbor::detail {
namespace {

// Profile segments that turn by at least this much keep separate normals,
// so that rims and tips stay sharp. Coarse bodies have coarse facets, so
// they tolerate larger turns before an edge counts as sharp.
double SharpAngle(int segments) {
  if (segments == 2) return 1.4;
  if (segments == 3) return 1.1;
  return 0.8;
}

double TurnAngle(double from, double to) { return std::fabs(std::remainder(to - from, 2 * std::numbers::pi)); }

struct Segment {
  double angle;   // direction in the (radius, height) plane
  double nr, nh;  // unit normal, to the left of the direction
};

// One circle of vertices: a profile point with the normal it has there.
struct Ring {
  std::size_t point;
  double nr, nh;
};

std::vector<ProfilePoint> CleanProfile(const std::vector<ProfilePoint>& profile) {
  std::vector<ProfilePoint> points;
  for (ProfilePoint p : profile) {
    if (!std::isfinite(p.r) || !std::isfinite(p.h)) return {};
    p.r = std::max(p.r, 0.0);
    // A repeated point would make a segment without a direction.
    if (points.empty() || !(points.back() == p)) points.push_back(p);
  }
  return points;
}

std::vector<Segment> Segments(const std::vector<ProfilePoint>& points) {
  std::vector<Segment> segments;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const double dr = points[i + 1].r - points[i].r, dh = points[i + 1].h - points[i].h;
    const double length = std::hypot(dr, dh);
    segments.push_back({std::atan2(dh, dr), -dh / length, dr / length});
  }
  return segments;
}

// The rings of the profile, and for every segment the ring at its start and
// at its end.
struct RingPlan {
  std::vector<Ring> rings;
  std::vector<std::size_t> start, end;
};

RingPlan PlanRings(const std::vector<ProfilePoint>& points, const std::vector<Segment>& segs, int segments) {
  const std::size_t n = points.size(), last = n - 1;
  const bool closed = n >= 4 && points.front() == points.back();
  const double sharp = SharpAngle(segments);
  RingPlan plan;
  plan.start.resize(segs.size());
  plan.end.resize(segs.size());
  auto add = [&](std::size_t i, double nr, double nh) {
    plan.rings.push_back({i, nr, nh});
    return plan.rings.size() - 1;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const bool joint = closed || (i > 0 && i < last);
    if (!joint) {
      const Segment& s = i == 0 ? segs.front() : segs.back();
      double nr = s.nr, nh = s.nh;
      // An end on the axis meets its own mirror image from the far side: a
      // flat enough approach makes a smooth pole rather than a tip.
      if (points[i].r == 0 && 2 * std::atan2(std::fabs(nr), std::fabs(nh)) < sharp) {
        nr = 0;
        nh = nh >= 0 ? 1 : -1;
      }
      (i == 0 ? plan.start.front() : plan.end.back()) = add(i, nr, nh);
      continue;
    }
    const Segment& in = segs[i > 0 ? i - 1 : segs.size() - 1];
    const Segment& out = segs[i < last ? i : 0];
    if (TurnAngle(in.angle, out.angle) < sharp) {
      const double nr = in.nr + out.nr, nh = in.nh + out.nh, length = std::hypot(nr, nh);
      const std::size_t ring = add(i, nr / length, nh / length);
      if (i > 0) plan.end[i - 1] = ring;
      if (i < last) plan.start[i] = ring;
    } else {
      if (i > 0) plan.end[i - 1] = add(i, in.nr, in.nh);
      if (i < last) plan.start[i] = add(i, out.nr, out.nh);
    }
  }
  return plan;
}

// Texture v runs along the profile by its length.
std::vector<double> ProfileV(const std::vector<ProfilePoint>& points) {
  std::vector<double> v(points.size(), 0.0);
  for (std::size_t i = 1; i < points.size(); ++i)
    v[i] = v[i - 1] + std::hypot(points[i].r - points[i - 1].r, points[i].h - points[i - 1].h);
  for (double& x : v) x /= v.back();
  return v;
}

}  // namespace

int ClampSegments(int segments) { return std::clamp(segments, 2, 200); }

MeshData RevolveProfile(std::vector<ProfilePoint> profile, int segments) {
  segments = ClampSegments(segments);
  const std::vector<ProfilePoint> points = CleanProfile(profile);
  if (points.size() < 2 || points.size() > kMaxProfilePoints) return {};
  const std::vector<Segment> segs = Segments(points);
  const RingPlan plan = PlanRings(points, segs, segments);
  const std::vector<double> v = ProfileV(points);

  // Two steps around would fold the body flat into a sheet edge-on to its
  // own normals: it takes at least three. The last column repeats the
  // first at u = 1, with the first's angle exactly so that the seam's
  // positions match.
  const int around = std::max(segments, 3);
  const std::size_t columns = static_cast<std::size_t>(around) + 1;
  std::vector<double> cosines(columns), sines(columns);
  for (std::size_t j = 0; j < columns; ++j) {
    const double angle = 2 * std::numbers::pi * static_cast<double>(j % around) / around;
    cosines[j] = std::cos(angle);
    sines[j] = std::sin(angle);
  }
  MeshData mesh;
  for (const Ring& ring : plan.rings) {
    const ProfilePoint& p = points[ring.point];
    for (std::size_t j = 0; j < columns; ++j) {
      const double c = cosines[j], s = sines[j];
      mesh.positions.push_back({static_cast<float>(p.r * c), static_cast<float>(p.h), static_cast<float>(p.r * s)});
      mesh.normals.push_back({static_cast<float>(ring.nr * c), static_cast<float>(ring.nh),
                              static_cast<float>(ring.nr * s)});
      mesh.tex_coords[0].push_back(
          {static_cast<float>(static_cast<double>(j) / around), static_cast<float>(v[ring.point])});
    }
  }
  // Between the rings A (upper in the walk) and B of a segment, columns j
  // and j + 1: a point on the axis would make one triangle of each quad a
  // line, so that one is left out.
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const auto a = static_cast<std::uint32_t>(plan.start[i] * columns);
    const auto b = static_cast<std::uint32_t>(plan.end[i] * columns);
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(around); ++j) {
      if (points[i].r > 0) mesh.faces.push_back({b + j, a + j, a + j + 1});
      if (points[i + 1].r > 0) mesh.faces.push_back({b + j, a + j + 1, b + j + 1});
    }
  }
  if (mesh.faces.empty()) return {};
  return mesh;
}

}  // namespace arbor::detail
