// The sprite commands and functions of the language: the properties of any
// sprite variable, the walking commands of the two main sprites and the
// main-map cells under and in front of them, the shift of every sprite, and
// sprites read from and written to files.
#include <cmath>
#include <numbers>

#include "compiler/compiler.h"
#include "compiler/recipes.h"
#include "compiler/run_buffer.h"
#include "compiler/variables.h"
#include "graphics/map_ops.h"
#include "graphics/icon_ops.h"
#include "graphics/screen.h"
#include "graphics/sprite_file.h"
#include "graphics/sprite_world.h"
#include "interp/run.h"
#include "interp/value_lists.h"
#include "interp/variables.h"
#include "startup/image.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

// A quarter turn in radians; Turn multiplies it by its count, so 1, -1 and 2 quarters add π/2,
// subtract π/2 and add π to the angle.
constexpr double kQuarterTurn = std::numbers::pi / 2;

// Null when there is no value store or the index is outside the sprite list; the commands and
// functions below use it to skip a missing sprite.
Sprite* SpriteOrNull(std::int64_t index) {
  if (g_values == nullptr || !g_values->sprites.Has(index)) return nullptr;
  return &g_values->sprites[static_cast<std::size_t>(index)];
}

// Map 0 is the main map; when it does not exist, the cell commands do nothing and the cell
// functions read 0 or the default icon.
Map* MainMapOrNull() { return g_values != nullptr && g_values->maps.Has(0) ? &g_values->maps[0] : nullptr; }

// ---- Sprite variables ----

// The variable is found before the operand is computed; a frame popped by
// the operand's own calls leaves an index that the check catches.
template <void (*Apply)(std::int32_t, double), VariableForm F>
void SpriteNumberCommand() {
  std::int64_t descriptor;
  // LocateSpriteVariable also fills descriptor, which AdvanceListDescriptor takes once the work is
  // done, whether or not the sprite was found.
  const std::int64_t at = LocateSpriteVariable(F, OwnItem(), descriptor);
  const double value = NextNumber();
  // Checked only now, after NextNumber, so a missing or stale index discards the computed value.
  if (SpriteOrNull(at) != nullptr) Apply(static_cast<std::int32_t>(at), value);
  AdvanceListDescriptor(descriptor);
}

template <void (*Apply)(std::int32_t, bool), VariableForm F>
void SpriteBooleanCommand() {
  std::int64_t descriptor;
  const std::int64_t at = LocateSpriteVariable(F, OwnItem(), descriptor);
  const bool value = NextBoolean();
  if (SpriteOrNull(at) != nullptr) Apply(static_cast<std::int32_t>(at), value);
  AdvanceListDescriptor(descriptor);
}

template <double (*Get)(const Sprite&), VariableForm F>
double SpriteNumber() {
  std::int64_t descriptor;
  // A missing sprite reads as 0 here and as false in SpriteBoolean below; the descriptor is
  // advanced either way.
  const Sprite* s = SpriteOrNull(LocateSpriteVariable(F, OwnItem(), descriptor));
  const double value = s != nullptr ? Get(*s) : 0;
  AdvanceListDescriptor(descriptor);
  return value;
}

template <bool (*Get)(const Sprite&), VariableForm F>
std::uint8_t SpriteBoolean() {
  std::int64_t descriptor;
  const Sprite* s = SpriteOrNull(LocateSpriteVariable(F, OwnItem(), descriptor));
  const bool value = s != nullptr && Get(*s);
  AdvanceListDescriptor(descriptor);
  return value ? 1 : 0;
}

// One run function per way of naming the variable.
template <template <VariableForm> class Forms>
RunFunction ByForm(VariableForm form) {
  // Picks the template instance for the variable's form, so the form is chosen once when compiling
  // and not tested on each run.
  switch (form) {
    case VariableForm::Global: return Forms<VariableForm::Global>::kFunction;
    case VariableForm::GlobalList: return Forms<VariableForm::GlobalList>::kFunction;
    case VariableForm::Local: return Forms<VariableForm::Local>::kFunction;
    // LocalList leaves the switch and falls to the return after it, which also covers any value
    // outside the four named forms.
    case VariableForm::LocalList: break;
  }
  return Forms<VariableForm::LocalList>::kFunction;
}

// These wrappers bind the setter or getter first and leave the form open, so ByForm can take
// Forms::Of as a template of the form alone.
template <void (*Apply)(std::int32_t, double)>
struct NumberCommandForms {
  template <VariableForm F>
  struct Of {
    static constexpr CommandFunction kFunction = SpriteNumberCommand<Apply, F>;
  };
};
template <void (*Apply)(std::int32_t, bool)>
struct BooleanCommandForms {
  template <VariableForm F>
  struct Of {
    static constexpr CommandFunction kFunction = SpriteBooleanCommand<Apply, F>;
  };
};
template <double (*Get)(const Sprite&)>
struct NumberForms {
  template <VariableForm F>
  struct Of {
    static constexpr NumberFunction kFunction = SpriteNumber<Get, F>;
  };
};
template <bool (*Get)(const Sprite&)>
struct BooleanForms {
  template <VariableForm F>
  struct Of {
    static constexpr BooleanFunction kFunction = SpriteBoolean<Get, F>;
  };
};

// A command: the node names the variable and its first child is the value.
template <class Forms, Kind kOperand>
bool CompileVariableCommand(int node) {
  // ResolveVariable fails unless the node names a variable of the sprite kind; compiling then
  // stops with false.
  VariableRef ref;
  if (!ResolveVariable(node, Kind::Sprite, element::kSprite, ref)) return false;
  // The run function chosen by the variable's form goes out with the variable's two parameters and
  // an operand of kind kOperand.
  return CompileOperand(kOperand, node, ByForm<Forms::template Of>(ref.form), ref.param1, ref.param2);
}

template <class Forms>
bool CompileVariableFunction(int node) {
  VariableRef ref;
  if (!ResolveVariable(node, Kind::Sprite, element::kSprite, ref)) return false;
  // A function has no operand: only the run function and the variable's parameters are emitted.
  Emit(ByForm<Forms::template Of>(ref.form), ref.param1, ref.param2);
  return true;
}

// Each setter keeps the other coordinate at the target, not the current position; e.g. with target
// (4, 7), SetX 2 sends the sprite to (2, 7) even mid-step.
void SetX(std::int32_t index, double x) { SetSpritePosition(index, x, g_values->sprites[index].TargetY); }
void SetY(std::int32_t index, double y) { SetSpritePosition(index, g_values->sprites[index].TargetX, y); }

void RequestPhase(std::int32_t index, double phase) {
  // The phase is rounded to a whole number and only stored as a request; the sprite is then marked
  // for redrawing.
  g_values->sprites[index].RequestedPhase = RoundToInt32(phase);
  MarkSpriteDirty(index);
}

void SetStatus(std::int32_t index, double value) {
  Sprite& s = g_values->sprites[index];
  // An unchanged value returns before the sprite is marked, so repeating a status costs no redraw.
  if (value == s.StatusValue) return;
  s.StatusValue = value;
  // The status shows only for values above -1; e.g. 0 shows, while the default -1 and -5 hide it.
  s.ShowStatus = value > -1 ? 1 : 0;
  MarkSpriteDirty(index);
}

double TargetXOf(const Sprite& s) { return s.TargetX; }
double TargetYOf(const Sprite& s) { return s.TargetY; }
double AngleOf(const Sprite& s) { return s.Angle; }
double PhaseOf(const Sprite& s) { return s.Phase; }
double StatusOf(const Sprite& s) { return s.StatusValue; }
bool VisibleOf(const Sprite& s) { return s.Visible != 0; }
bool MovingOf(const Sprite& s) { return s.Moving != 0; }

// ---- The two main sprites ----

template <int kSprite>
void StepForward() {
  // The previous step ends first, so the cell in front is taken from where the sprite stands and
  // not from mid-step.
  WaitStepEnd(kSprite);
  const Sprite* s = SpriteOrNull(kSprite);
  const Map* map = MainMapOrNull();
  if (s == nullptr || map == nullptr) return;
  std::int64_t x, y;
  CellInFront(*s, x, y);
  // A cell outside the main map leaves the sprite where it is.
  if (!InsideMap(*map, x, y)) return;
  SetSpritePosition(kSprite, static_cast<double>(x), static_cast<double>(y));
  // Sprite 0 walks with the program; sprite 1 walks on its own.
  if (kSprite == 0) WaitStepEnd(kSprite);
}

template <int kSprite, int kQuarters>
void Turn() {
  // Waits so the turn adds to the settled angle; e.g. Turn<0, 2> on sprite 0 at angle 0 sets π.
  WaitStepEnd(kSprite);
  if (const Sprite* s = SpriteOrNull(kSprite)) SetSpriteAngle(kSprite, s->Angle + kQuarters * kQuarterTurn);
}

template <int kSprite>
void AngleCommand() {
  // The operand is taken before waiting for the current step to end; the angle changes only after
  // that step.
  const double angle = NextNumber();
  WaitStepEnd(kSprite);
  SetSpriteAngle(kSprite, angle);
}

template <int kSprite>
void VisibleCommand() {
  const bool visible = NextBoolean();
  WaitStepEnd(kSprite);
  SetSpriteVisible(kSprite, visible);
}

template <int kSprite>
void XCommand() {
  // No WaitStepEnd here, unlike the angle and visibility commands: the new x applies at once, even
  // during a step.
  const double x = NextNumber();
  if (SpriteOrNull(kSprite) != nullptr) SetX(kSprite, x);
}

template <int kSprite>
void YCommand() {
  const double y = NextNumber();
  if (SpriteOrNull(kSprite) != nullptr) SetY(kSprite, y);
}

template <int kSprite, double (*Get)(const Sprite&)>
double MainNumber() {
  // Reading a main sprite that does not exist gives 0; MainVisible below gives 0 likewise.
  const Sprite* s = SpriteOrNull(kSprite);
  return s != nullptr ? Get(*s) : 0;
}

template <int kSprite>
std::uint8_t MainVisible() {
  const Sprite* s = SpriteOrNull(kSprite);
  return s != nullptr && s->Visible ? 1 : 0;
}

// ---- Main-map cells under and in front of the main sprites ----

// The cell under or in front of a main sprite; false when the sprite or
// the main map is missing (the cell is checked against the map by the caller).
template <int kSprite, bool kFront>
bool CellOf(std::int64_t& x, std::int64_t& y) {
  const Sprite* s = SpriteOrNull(kSprite);
  if (s == nullptr || MainMapOrNull() == nullptr) return false;
  // kFront is fixed per instance: the cell-number and cell-flag commands and functions use the
  // cell under the sprite, the icon ones use either.
  if (kFront) CellInFront(*s, x, y);
  else CellUnderSprite(*s, x, y);
  return true;
}

template <int kSprite, const CellField& kField>
void SetCellNumberCommand() {
  // The value is read before the sprite and map are checked, so the operand is taken even when
  // nothing is set.
  const double value = NextNumber();
  std::int64_t x, y;
  // CellFieldOperand turns the number into the field's value; the flag command below stores 1 or
  // 0.
  if (CellOf<kSprite, false>(x, y)) SetCellField(*MainMapOrNull(), x, y, kField, CellFieldOperand(value));
}

template <int kSprite, const CellField& kField>
void SetCellFlagCommand() {
  const bool value = NextBoolean();
  std::int64_t x, y;
  if (CellOf<kSprite, false>(x, y)) SetCellField(*MainMapOrNull(), x, y, kField, value ? 1 : 0);
}

template <int kSprite, const CellField& kField>
double CellNumber() {
  std::int64_t x, y;
  // A missing sprite or map reads as 0; CellFlag below also reads 0 then.
  return CellOf<kSprite, false>(x, y) ? GetCellField(CellValueAt(*MainMapOrNull(), x, y), kField) : 0;
}

template <int kSprite, const CellField& kField>
std::uint8_t CellFlag() {
  std::int64_t x, y;
  return CellOf<kSprite, false>(x, y) && GetCellField(CellValueAt(*MainMapOrNull(), x, y), kField) != 0 ? 1 : 0;
}

// The sprite finishes its step first, so that the icon lands where it
// stands rather than where it came from.
template <int kSprite, bool kFront>
void PutIconCommand() {
  Icon icon;
  NextIcon(icon);
  // An empty icon returns at once, without waiting for the step or changing the map.
  if (icon.IsEmpty()) return;
  WaitStepEnd(kSprite);
  std::int64_t x, y;
  // The cell is marked for composing only when SetCellIcon returns true.
  if (CellOf<kSprite, kFront>(x, y) && SetCellIcon(*MainMapOrNull(), x, y, icon)) MarkDirtyCell(x, y);
}

template <int kSprite, bool kFront>
void CellIconFunction(Icon& out) {
  std::int64_t x, y;
  // Without the sprite or the main map the result is the default Icon().
  out = CellOf<kSprite, kFront>(x, y) ? IconOfMapCell(*MainMapOrNull(), x, y) : Icon();
}

// ---- Every sprite at once ----

// The world scrolled: every sprite moves with it. A shift that is not a
// finite number would leave every position undefined; it is ignored.
template <bool kVertical>
void ShiftSprites() {
  const double d = NextNumber();
  // A zero shift changes nothing and returns early, sparing the full redraw from MarkAllDirty.
  if (d == 0 || !std::isfinite(d) || g_values == nullptr) return;
  ValueList<Sprite>& sprites = g_values->sprites;
  for (std::int32_t i = 0; i < sprites.Count(); ++i) {
    Sprite& s = sprites[static_cast<std::size_t>(i)];
    // Target and current position move together, so a sprite in mid-step keeps its remaining
    // distance; e.g. d = 2 with CurrentX 3.5 and TargetX 5 gives 5.5 and 7.
    if (kVertical) {
      s.TargetY += d;
      s.CurrentY += d;
      // Only the shifted axis's pixel position is recomputed, from the current position.
      s.PixelY = ToPixels(s.CurrentY);
    } else {
      s.TargetX += d;
      s.CurrentX += d;
      s.PixelX = ToPixels(s.CurrentX);
    }
  }
  // The whole screen is marked because every sprite may have moved on it.
  MarkAllDirty();
}

// ---- Files ----

void FileSpriteFunction(Sprite& out) {
  // Reset first so no position, direction or movement state of the previous value survives; only
  // the look comes from the file.
  out = Sprite();
  ReadSpriteFromFile(out.Data);  // the default look when it fails
}

void WriteSpriteCommand() {
  Sprite sprite;
  // Only the look is written; position and movement state do not go into the file.
  NextSprite(sprite);
  WriteSpriteToFile(sprite.Data);
}

}  // namespace

// Fills the recipe book with this file's commands and functions, keyed by instruction id; a
// command and a function may share an id.
void RegisterSpriteRecipes(RecipeBook& book) {
  constexpr Kind N = Kind::Number, B = Kind::Boolean, I = Kind::Icon;
  // Each helper registers a one-operand command and a plain function of the same kind under one
  // id, e.g. 77 sets and reads sprite 0's angle.
  auto mixed_number = [&](std::uint32_t id, CommandFunction command, NumberFunction number) {
    book.Command(id) = {RecipeType::OneOperand, command, {}, N};
    book.Function(N, id) = {RecipeType::Plain, number};
  };
  auto mixed_flag = [&](std::uint32_t id, CommandFunction command, BooleanFunction flag) {
    book.Command(id) = {RecipeType::OneOperand, command, {}, B};
    book.Function(B, id) = {RecipeType::Plain, flag};
  };
  auto mixed_icon = [&](std::uint32_t id, CommandFunction command, IconFunction icon) {
    book.Command(id) = {RecipeType::OneOperand, command, {}, I};
    book.Function(I, id) = {RecipeType::Plain, icon};
  };

  // Sprite variables.
  // The sprite is named on the instruction's line: `SpriteX walker`.
  constexpr const char* kSetsNumber = "names a sprite variable; a number";
  constexpr const char* kSetsBoolean = "names a sprite variable; a boolean";
  constexpr const char* kReads = "names a sprite variable";
  // Special recipes compile through CompileVariableCommand or CompileVariableFunction because the
  // sprite variable is resolved from the instruction; the string describes what the instruction
  // takes.
  book.Command(250) = SpecialRecipe(CompileVariableCommand<NumberCommandForms<SetX>, N>, kSetsNumber);
  book.Command(251) = SpecialRecipe(CompileVariableCommand<NumberCommandForms<SetY>, N>, kSetsNumber);
  book.Command(252) = SpecialRecipe(CompileVariableCommand<NumberCommandForms<SetSpriteAngle>, N>, kSetsNumber);
  book.Command(254) = SpecialRecipe(CompileVariableCommand<BooleanCommandForms<SetSpriteVisible>, B>, kSetsBoolean);
  book.Command(636) = SpecialRecipe(CompileVariableCommand<NumberCommandForms<RequestPhase>, N>, kSetsNumber);
  book.Command(637) = SpecialRecipe(CompileVariableCommand<NumberCommandForms<SetStatus>, N>, kSetsNumber);
  book.Function(N, 250) = SpecialRecipe(CompileVariableFunction<NumberForms<TargetXOf>>, kReads);
  book.Function(N, 251) = SpecialRecipe(CompileVariableFunction<NumberForms<TargetYOf>>, kReads);
  book.Function(N, 252) = SpecialRecipe(CompileVariableFunction<NumberForms<AngleOf>>, kReads);
  book.Function(N, 636) = SpecialRecipe(CompileVariableFunction<NumberForms<PhaseOf>>, kReads);
  book.Function(N, 637) = SpecialRecipe(CompileVariableFunction<NumberForms<StatusOf>>, kReads);
  // Moving (253) is only read: no command is registered with that id.
  book.Function(B, 253) = SpecialRecipe(CompileVariableFunction<BooleanForms<MovingOf>>, kReads);
  book.Function(B, 254) = SpecialRecipe(CompileVariableFunction<BooleanForms<VisibleOf>>, kReads);

  // The main sprites.
  book.Command(58) = {RecipeType::Plain, StepForward<0>};
  // Ids 58 to 61 act on sprite 0: step, quarter turn each way, half turn.
  book.Command(59) = {RecipeType::Plain, Turn<0, 1>};
  book.Command(60) = {RecipeType::Plain, Turn<0, -1>};
  book.Command(61) = {RecipeType::Plain, Turn<0, 2>};
  // Ids 68 to 71 do the same for sprite 1.
  book.Command(68) = {RecipeType::Plain, StepForward<1>};
  book.Command(69) = {RecipeType::Plain, Turn<1, 1>};
  book.Command(70) = {RecipeType::Plain, Turn<1, -1>};
  book.Command(71) = {RecipeType::Plain, Turn<1, 2>};
  mixed_number(77, AngleCommand<0>, MainNumber<0, AngleOf>);
  mixed_number(78, XCommand<0>, MainNumber<0, TargetXOf>);
  mixed_number(79, YCommand<0>, MainNumber<0, TargetYOf>);
  mixed_number(81, AngleCommand<1>, MainNumber<1, AngleOf>);
  mixed_number(82, XCommand<1>, MainNumber<1, TargetXOf>);
  mixed_number(83, YCommand<1>, MainNumber<1, TargetYOf>);
  mixed_flag(72, VisibleCommand<0>, MainVisible<0>);
  mixed_flag(74, VisibleCommand<1>, MainVisible<1>);

  // The main map under and in front of them.
  mixed_number(260, SetCellNumberCommand<0, kCellNumber1>, CellNumber<0, kCellNumber1>);
  // From 260 to 275 each pair of ids names one field, the even id for sprite 0 and the odd one for
  // sprite 1.
  mixed_number(261, SetCellNumberCommand<1, kCellNumber1>, CellNumber<1, kCellNumber1>);
  mixed_number(262, SetCellNumberCommand<0, kCellNumber2>, CellNumber<0, kCellNumber2>);
  mixed_number(263, SetCellNumberCommand<1, kCellNumber2>, CellNumber<1, kCellNumber2>);
  mixed_number(264, SetCellNumberCommand<0, kCellNumber3>, CellNumber<0, kCellNumber3>);
  mixed_number(265, SetCellNumberCommand<1, kCellNumber3>, CellNumber<1, kCellNumber3>);
  mixed_flag(266, SetCellFlagCommand<0, kCellFlag1>, CellFlag<0, kCellFlag1>);
  mixed_flag(267, SetCellFlagCommand<1, kCellFlag1>, CellFlag<1, kCellFlag1>);
  mixed_flag(268, SetCellFlagCommand<0, kCellFlag2>, CellFlag<0, kCellFlag2>);
  mixed_flag(269, SetCellFlagCommand<1, kCellFlag2>, CellFlag<1, kCellFlag2>);
  mixed_flag(270, SetCellFlagCommand<0, kCellFlag3>, CellFlag<0, kCellFlag3>);
  mixed_flag(271, SetCellFlagCommand<1, kCellFlag3>, CellFlag<1, kCellFlag3>);
  mixed_flag(272, SetCellFlagCommand<0, kCellFlag4>, CellFlag<0, kCellFlag4>);
  mixed_flag(273, SetCellFlagCommand<1, kCellFlag4>, CellFlag<1, kCellFlag4>);
  mixed_flag(274, SetCellFlagCommand<0, kCellFlag5>, CellFlag<0, kCellFlag5>);
  mixed_flag(275, SetCellFlagCommand<1, kCellFlag5>, CellFlag<1, kCellFlag5>);
  // 385 and 386 put or read the icon under sprites 0 and 1; 76 and 80 do so for the cell in front.
  mixed_icon(385, PutIconCommand<0, false>, CellIconFunction<0, false>);
  mixed_icon(386, PutIconCommand<1, false>, CellIconFunction<1, false>);
  mixed_icon(76, PutIconCommand<0, true>, CellIconFunction<0, true>);
  mixed_icon(80, PutIconCommand<1, true>, CellIconFunction<1, true>);

  // 570 shifts every sprite horizontally and 571 vertically by the number operand.
  book.Command(570) = {RecipeType::OneOperand, ShiftSprites<false>, {}, N};
  book.Command(571) = {RecipeType::OneOperand, ShiftSprites<true>, {}, N};

  // Id 632 reads a sprite from the open file as a function and writes one as a command.
  book.Function(Kind::Sprite, 632) = {RecipeType::Plain, FileSpriteFunction};
  book.Command(632) = {RecipeType::OneOperand, WriteSpriteCommand, {}, Kind::Sprite};
}

}  // namespace arbor
