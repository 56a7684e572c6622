// The nine value kinds as types, so that variables, frames, calls and
// branches are written once for all of them.
#pragma once

#include <cstdint>

#include "interp/run.h"
#include "interp/value_lists.h"
#include "startup/image.h"

namespace arbor {

// Number and boolean run functions return their value; the others assign it
// to a value their caller made.
template <class Derived, class V, class F, Kind K, std::uint32_t Declaration>
struct KindBase {
  using Value = V;
  using Function = F;
  static constexpr Kind kKind = K;
  static constexpr std::uint32_t kDeclaration = Declaration;
  static constexpr int kIndex = static_cast<int>(K) - static_cast<int>(Kind::Number);
};

struct NumberKind : KindBase<NumberKind, double, NumberFunction, Kind::Number, element::kNumber> {
  static constexpr bool kReturns = true;
  static ValueList<double>& List() { return g_values->numbers; }
  static double Next() { return NextNumber(); }
  static bool Same(double a, double b) { return a == b; }
};

struct BooleanKind : KindBase<BooleanKind, std::uint8_t, BooleanFunction, Kind::Boolean, element::kBoolean> {
  static constexpr bool kReturns = true;
  static ValueList<std::uint8_t>& List() { return g_values->booleans; }
  static std::uint8_t Next() { return NextBoolean() ? 1 : 0; }
  static bool Same(std::uint8_t a, std::uint8_t b) { return (a != 0) == (b != 0); }
};

struct TextKind : KindBase<TextKind, Text, TextFunction, Kind::Text, element::kText> {
  static constexpr bool kReturns = false;
  static ValueList<Text>& List() { return g_values->texts; }
  static void Next(Text& out) { NextText(out); }
  static bool Same(const Text& a, const Text& b) { return a == b; }
};

template <class Derived, class V, class F, Kind K, std::uint32_t Declaration, ValueList<V> ValueLists::*Member,
          void (*NextFn)(V&)>
struct HandleKind : KindBase<Derived, V, F, K, Declaration> {
  static constexpr bool kReturns = false;
  static ValueList<V>& List() { return g_values->*Member; }
  static void Next(V& out) { NextFn(out); }
  static bool Same(const V& a, const V& b) { return a.SameBlock(b); }
};

struct IconKind : HandleKind<IconKind, Icon, IconFunction, Kind::Icon, element::kIcon, &ValueLists::icons, NextIcon> {};
struct MapKind : HandleKind<MapKind, Map, MapFunction, Kind::Map, element::kMap, &ValueLists::maps, NextMap> {};
struct PictureKind : HandleKind<PictureKind, Picture, PictureFunction, Kind::Picture, element::kPicture,
                                &ValueLists::pictures, NextPicture> {};
struct SoundKind : HandleKind<SoundKind, Sound, SoundFunction, Kind::Sound, element::kSound, &ValueLists::sounds,
                              NextSound> {};
struct MusicKind : HandleKind<MusicKind, Music, MusicFunction, Kind::Music, element::kMusic, &ValueLists::music,
                              NextMusic> {};

// Sprites are records that share their look; two sprites are the same when
// they share it.
struct SpriteKind : KindBase<SpriteKind, Sprite, SpriteFunction, Kind::Sprite, element::kSprite> {
  static constexpr bool kReturns = false;
  static ValueList<Sprite>& List() { return g_values->sprites; }
  static void Next(Sprite& out) { NextSprite(out); }
  static bool Same(const Sprite& a, const Sprite& b) { return a.Data.SameBlock(b.Data); }
};

inline constexpr int kKindCount = 9;
inline constexpr int kDescriptorCounter = 9;  // PendingPushes slot of list descriptors

}  // namespace arbor
