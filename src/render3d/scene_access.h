// What the 3D commands share: operand conversions, the current object and
// the setters that store a value only when it differs.
#pragma once

#include <cmath>
#include <cstdint>

#include "render3d/scene.h"
#include "values/number_convert.h"

namespace arbor {

// Indices and modes: 32-bit integers.
inline std::int32_t ToIndex(double value) { return RoundToInt32(value); }
inline ColourNumber ToColour(double value) { return ToUnsignedBits(value); }
// 0xFFFFFFFF (none) reads back as -1.
inline double ColourValue(ColourNumber colour) { return colour == 0xFFFFFFFFu ? -1.0 : static_cast<double>(colour); }
// Finite, else `fallback`.
inline double Finite(double value, double fallback = 0) { return std::isfinite(value) ? value : fallback; }
inline double Clamped(double value, double low, double high, double fallback) {
  if (std::isnan(value)) return fallback;
  return value < low ? low : value > high ? high : value;
}
// An angle in 0 .. 2 pi.
double NormalisedAngle(double radians);

// Stores `value` when it differs; true when it did.
template <class T, class U>
bool Store(T& field, U value) {
  if (field == static_cast<T>(value)) return false;
  field = static_cast<T>(value);
  return true;
}

// Makes a new object current and returns its index (-1: none made).
double MakeCurrent(std::int32_t index);
// A new mesh object from the arrays, current; -1 when they are unusable.
double NewMeshObject(MeshData mesh, std::uint32_t kind = kKindMesh);

// The stage chain after a change: a stage whose colour operation is 1 ends
// it, and every later stage is reset and loses its texture.
void NormaliseStages(SceneObject& object);
// Sets the texture of a stage (the old one released).
void SetStageTexture(SceneObject& object, int stage, const Picture& picture);
// Blend code 0..99 (above 99: 1) with its factors and the render group.
void SetBlendCode(SceneObject& object, std::int64_t code);
void SetAlphaReference(SceneObject& object, double reference);

}  // namespace arbor
