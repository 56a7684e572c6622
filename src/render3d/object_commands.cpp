// The 3D commands and functions on the current object: selecting,
// deleting and attaching objects, transforms, colours, lights, blending,
// depth, shadows and level of detail.
#include <algorithm>
#include <numbers>

#include "compiler/recipes.h"
#include "interp/run.h"
#include "render3d/scene_access.h"

namespace arbor {

// Folds a finite angle into 0 to 2π. fmod keeps the sign of its input, so a negative remainder is
// shifted up by one turn: -π/2 gives 3π/2. NaN and infinities become 0.
double NormalisedAngle(double radians) {
  if (!std::isfinite(radians)) return 0;
  double a = std::fmod(radians, 2 * std::numbers::pi);
  if (a < 0) a += 2 * std::numbers::pi;
  return a;
}

// Returns the index it stores, so a function that creates an object can make it current and hand
// its index back in one expression.
double MakeCurrent(std::int32_t index) {
  g_scene.settings.current = index;
  return index;
}

// Stage 0 is never touched. From stage 1 on, the first stage whose colour operation is 1 ends the
// chain and keeps its own settings. Every later stage is reset to operations 1 with arguments 2
// and 1, and its texture is released and set to -1.
void NormaliseStages(SceneObject& o) {
  bool ended = false;
  for (int s = 1; s < kTextureStages; ++s) {
    TextureStage& st = o.stages[static_cast<std::size_t>(s)];
    if (ended) {
      st.colour_op = st.alpha_op = 1;
      st.colour_arg1 = st.alpha_arg1 = 2;
      st.colour_arg2 = st.alpha_arg2 = 1;
      ReleaseTexture(st.texture);
      st.texture = -1;
    } else if (st.colour_op == 1) {
      ended = true;
    }
  }
}

void SetStageTexture(SceneObject& o, int stage, const Picture& picture) {
  TextureStage& st = o.stages[static_cast<std::size_t>(stage)];
  const std::int32_t texture = TextureForPicture(picture);
  ReleaseTexture(st.texture);
  st.texture = texture;
}

// Codes outside 0..99 fall back to 1. The ones digit is the source factor and the tens digit the
// destination: 65 gives source 5 and destination 6. Only code 1 turns blending off. Sorting is
// needed unless the destination is 0 and the source below 6, so 65 sorts and lands in group 10.
// Screen pictures always take group 14.
void SetBlendCode(SceneObject& o, std::int64_t code) {
  if (code < 0 || code > 99) code = 1;
  o.blend_code = static_cast<std::uint32_t>(code);
  o.blend_source = static_cast<std::uint32_t>(code % 10);
  o.blend_destination = static_cast<std::uint32_t>(code / 10);
  o.blending = code != 1;
  o.needs_sorting = !(o.blend_destination == 0 && o.blend_source < 6);
  o.render_group = o.kind == kKindScreenPicture ? 14 : o.needs_sorting ? 10 : 4;
}

// A reference of 0 turns the alpha test off. The byte form is the reference times 255, rounded:
// 0.5 gives 128.
void SetAlphaReference(SceneObject& o, double reference) {
  o.alpha_reference = Clamped(reference, 0, 1, 0);
  o.alpha_test = o.alpha_reference != 0;
  o.alpha_reference_byte = static_cast<std::uint32_t>(std::lround(o.alpha_reference * 255));
}

namespace {

// Every command below acts on the current object. It reads its operand before looking the object
// up, so the operand is consumed even when nothing is current. Getters then return a fixed
// default.
SceneObject* Cur() { return g_scene.Current(); }

// Selecting: a kind-6 object leaves none; a terrain also becomes the terrain.
void SelectObject() {
  // An index with no object, or one naming an instance, clears the selection. Only a terrain
  // updates the current terrain, so selecting anything else leaves that setting as it was.
  const std::int32_t index = ToIndex(NextNumber());
  SceneObject* o = g_scene.Get(index);
  if (!o || o->kind == kKindInstance) {
    g_scene.settings.current = -1;
    return;
  }
  g_scene.settings.current = index;
  if (o->terrain) g_scene.settings.current_terrain = index;
}
double CurrentIndex() { return g_scene.settings.current; }

void DeleteOne() { DeleteObject(ToIndex(NextNumber())); }
void DeleteList() {
  // The loop counts param1 down to 0, so it runs param1 + 1 times and reads one index each time.
  // For example, param1 2 deletes three objects.
  for (std::int32_t more = OwnItem().param1; more >= 0; --more) DeleteOne();
}
// The current object is passed as the second argument, the parent slot that SetLodNext also uses
// when it attaches a link under a parent.
void AttachOne() { AttachObject(ToIndex(NextNumber()), g_scene.settings.current); }
void AttachList() {
  for (std::int32_t more = OwnItem().param1; more >= 0; --more) AttachOne();
}

double CopyObjectFunction() {
  const std::int32_t copy = CopyObject(ToIndex(NextNumber()));
  // A failed copy returns -1 and leaves the selection alone. A successful copy becomes the current
  // object.
  return copy < 0 ? -1 : MakeCurrent(copy);
}

void SetVisible() {
  const bool on = NextBoolean();
  SceneObject* o = Cur();
  // Objects at or below kCameraObject keep their visibility. For a light object, the record's
  // enabled flag follows, and changed is set only when Store reports a different value.
  if (!o || o->own_index <= kCameraObject) return;
  o->visible = on;
  if (o->light >= 0) {
    LightRecord& l = g_scene.lights[static_cast<std::size_t>(o->light)];
    if (Store(l.enabled, on)) l.changed = true;
  }
}
std::uint8_t GetVisible() {
  const SceneObject* o = Cur();
  return o && o->visible ? 1 : 0;
}

// Transforms. A change marks the transform; an equal value does nothing.
template <double SceneObject::*Field>
void SetTransform(double value) {
  SceneObject* o = Cur();
  if (o && Store(o->*Field, value)) MarkTransformChanged(*o);
}
template <double SceneObject::*Field>
void SetScale() {
  SetTransform<Field>(Finite(NextNumber(), 1));
}
template <double SceneObject::*Field>
void SetRotation() {
  // Rotations are stored already folded, so setting -π/2 reads back as 3π/2.
  SetTransform<Field>(NormalisedAngle(NextNumber()));
}
// A position moves the whole level-of-detail chain.
template <double SceneObject::*Field>
void SetPosition() {
  const double value = Finite(NextNumber());
  SceneObject* o = Cur();
  if (!o) return;
  // The walk starts at the chain's first object and follows lod_next, so every link ends up at one
  // position. An object outside a chain is handled alone by the break below. The walk stops at an
  // invalid index or after 4,194,304 links.
  std::int32_t i = o->lod_first >= 0 ? o->lod_first : o->own_index;
  for (int guard = 0; g_scene.Valid(i) && guard < (1 << 22); ++guard) {
    SceneObject& member = g_scene.objects[static_cast<std::size_t>(i)];
    if (Store(member.*Field, value)) MarkTransformChanged(member);
    if (o->lod_first < 0) break;
    i = member.lod_next;
  }
}
template <double SceneObject::*Field>
double GetDouble() {
  const SceneObject* o = Cur();
  return o ? o->*Field : 0;
}
template <double SceneObject::*Field>
double GetScale() {
  const SceneObject* o = Cur();
  return o ? o->*Field : 1;
}

// Colours and the material.
template <ColourNumber SceneObject::*Field>
void SetMaterialColour() {
  const ColourNumber c = ToColour(NextNumber());
  SceneObject* o = Cur();
  // The material is rebuilt only when the colour actually differs from the stored one.
  if (o && Store(o->*Field, c)) UpdateMaterial(*o);
}
template <ColourNumber SceneObject::*Field, std::int64_t Default>
double GetColour() {
  const SceneObject* o = Cur();
  return o ? ColourValue(o->*Field) : static_cast<double>(Default);
}
void SetPower() {
  // Powers are held to 0..128 before being stored.
  const double p = Clamped(NextNumber(), 0, 128, 0);
  SceneObject* o = Cur();
  if (o && Store(o->power, p)) UpdateMaterial(*o);
}
double GetPower() {
  const SceneObject* o = Cur();
  return o ? o->power : 0;
}

// Lights: the current object's record, updated after each change.
LightRecord* CurLight(SceneObject*& o) {
  // Returns null when there is no current object, when it has no light, or when its light index
  // lies past the record array. `o` is set in every case, and callers only use it once a record
  // came back, when it is non-null.
  o = Cur();
  if (!o || o->light < 0 || static_cast<std::size_t>(o->light) >= g_scene.lights.size()) return nullptr;
  return &g_scene.lights[static_cast<std::size_t>(o->light)];
}
template <class T>
void SetLightValue(T LightRecord::*field, T value) {
  SceneObject* o;
  LightRecord* l = CurLight(o);
  // UpdateLight runs only when Store finds a different value, so repeating a setting costs
  // nothing.
  if (l && Store(l->*field, value)) UpdateLight(*o);
}
void SetLightColour() { SetLightValue(&LightRecord::colour, ToColour(NextNumber())); }
void SetLightType() {
  const std::int32_t t = ToIndex(NextNumber());
  // Types other than 1, 2 and 3 are stored as 1.
  SetLightValue(&LightRecord::type, static_cast<std::uint32_t>(t >= 1 && t <= 3 ? t : 1));
}
void SetLightInner() { SetLightValue(&LightRecord::inner, Clamped(NextNumber(), 0, std::numbers::pi, 0)); }
void SetLightOuter() { SetLightValue(&LightRecord::outer, Clamped(NextNumber(), 0, std::numbers::pi, 0)); }
void SetLightRange() { SetLightValue(&LightRecord::range_value, Clamped(NextNumber(), 0, 1e30, 0)); }
void SetLightIntensity() { SetLightValue(&LightRecord::intensity, Finite(NextNumber(), 1)); }
void SetLightLinear() { SetLightValue(&LightRecord::linear, Clamped(NextNumber(), 0, 1e30, 0)); }
void SetLightQuadratic() { SetLightValue(&LightRecord::quadratic, Clamped(NextNumber(), 0, 1e30, 0)); }
template <class T, T LightRecord::*Field, int Default>
double GetLight() {
  SceneObject* o;
  const LightRecord* l = CurLight(o);
  // With no light record the template's Default is returned, for example 3 for the type and
  // 0xFFFFFF for the colour. Colours go through ColourValue and other fields are cast to double.
  if (!l) return Default;
  if constexpr (std::is_same_v<T, ColourNumber>) return ColourValue(l->*Field);
  return static_cast<double>(l->*Field);
}

double NewLight() {
  // Returns -1 without touching the selection when no object could be made. Otherwise the new
  // object gets a light record, UpdateLight pushes the record's initial values, and the object
  // becomes current.
  const std::int32_t index = NewObject(kKindLight);
  if (index < 0) return -1;
  SceneObject& o = g_scene.objects[static_cast<std::size_t>(index)];
  o.light = NewLightRecord(index);
  UpdateLight(o);
  return MakeCurrent(index);
}

// Drawing flags.
template <bool SceneObject::*Field>
void SetFlag() {
  const bool on = NextBoolean();
  SceneObject* o = Cur();
  // Flags are only stored. Nothing is marked or updated, unlike the transform and material
  // setters.
  if (o) Store(o->*Field, on);
}
template <bool SceneObject::*Field, bool Default>
std::uint8_t GetFlag() {
  const SceneObject* o = Cur();
  return (o ? o->*Field : Default) ? 1 : 0;
}

void SetCulling() {
  const std::int32_t c = ToIndex(NextNumber());
  SceneObject* o = Cur();
  // Values outside 0..2 are stored as 0.
  if (o) o->culling = c >= 0 && c <= 2 ? static_cast<std::uint32_t>(c) : 0;
}
double GetCulling() {
  const SceneObject* o = Cur();
  return o ? o->culling : 1;
}

void SetGroup() {
  // The value is rounded to the nearest group. A later blend change sets render_group again to 4,
  // 10 or 14, overriding what is set here.
  const double g = Clamped(NextNumber(), 0, kRenderGroups - 1, 0);
  SceneObject* o = Cur();
  if (o) o->render_group = static_cast<std::uint32_t>(std::lround(g));
}
double GetGroup() {
  const SceneObject* o = Cur();
  return o ? o->render_group : 0;
}
void SetGroupSorted() {
  const bool on = NextBoolean();
  const SceneObject* o = Cur();
  // The sorted flag lives in the scene settings per render group, not on the object, so it affects
  // every object in that group. The modulo keeps the index inside the array.
  if (o) g_scene.settings.sorted_groups[o->render_group % kRenderGroups] = on;
}
std::uint8_t GetGroupSorted() {
  const SceneObject* o = Cur();
  return o && g_scene.settings.sorted_groups[o->render_group % kRenderGroups] ? 1 : 0;
}

void SetDepthFunction() {
  const std::int32_t f = ToIndex(NextNumber());
  SceneObject* o = Cur();
  // Functions are held to 1..8. With no current object the getter reports 4.
  if (o) o->depth_function = static_cast<std::uint32_t>(std::clamp(f, 1, 8));
}
double GetDepthFunction() {
  const SceneObject* o = Cur();
  return o ? o->depth_function : 4;
}

void SetBlend() {
  const double code = NextNumber();
  SceneObject* o = Cur();
  // NaN means code 1. Otherwise the code is rounded and clamped to -1..100 before the cast, so the
  // cast cannot overflow. SetBlendCode then turns -1 and 100 into 1; 21.4 gives 21.
  if (o) SetBlendCode(*o, std::isnan(code) ? 1 : static_cast<std::int64_t>(std::clamp(std::nearbyint(code), -1.0, 100.0)));
}
double GetBlend() {
  const SceneObject* o = Cur();
  return o ? o->blend_code : 1;
}
void SetAlphaRef() {
  const double r = NextNumber();
  SceneObject* o = Cur();
  if (o) SetAlphaReference(*o, r);
}
double GetAlphaRef() {
  const SceneObject* o = Cur();
  return o ? o->alpha_reference : 0;
}

// Shadows: the object and its whole subtree.
void SetShadowLength() {
  // The subtree is walked breadth-first through `work`. Children are appended during the walk, and
  // `work` is indexed rather than iterated, so its growth is harmless. Every object gets the same
  // length and casts a shadow when the length is positive. All objects but the first are marked
  // below_caster.
  const double length = Clamped(NextNumber(), 0, 1e30, 0);
  SceneObject* o = Cur();
  if (!o) return;
  std::vector<std::int32_t> work{o->own_index};
  for (std::size_t i = 0; i < work.size(); ++i) {
    SceneObject& m = g_scene.objects[static_cast<std::size_t>(work[i])];
    m.shadow_length = length;
    m.casts_shadow = length > 0;
    m.below_caster = i > 0 && length > 0;
    m.shadow_dirty = true;
    for (std::int32_t c = m.first_child; c >= 0; c = g_scene.objects[static_cast<std::size_t>(c)].next_sibling)
      work.push_back(c);
  }
}
double GetShadowLength() {
  const SceneObject* o = Cur();
  return o ? o->shadow_length : 0;
}

// Level of detail: the chain starts at the first object; each link's far
// limit is the next one's near limit.
void SetLodDistance() {
  // far_limit stores the squared distance, so 10 stores 100. The next link's near limit copies it,
  // so adjacent links share one boundary.
  const double d = Clamped(NextNumber(), 0, kNoLodDistance, kNoLodDistance);
  SceneObject* o = Cur();
  if (!o) return;
  o->lod_distance = d;
  o->far_limit = static_cast<float>(d * d);
  if (SceneObject* next = g_scene.Get(o->lod_next)) next->near_limit = o->far_limit;
}
double GetLodDistance() {
  const SceneObject* o = Cur();
  return o ? o->lod_distance : kNoLodDistance;
}
void SetLodNext() {
  const std::int32_t next = ToIndex(NextNumber());
  SceneObject* o = Cur();
  if (!o) return;
  // A different earlier link is unlinked and deleted first; relinking the same index deletes
  // nothing.
  const std::int32_t self = o->own_index;
  const std::int32_t old = o->lod_next;
  if (old >= 0 && old != next) {
    o->lod_next = -1;
    DeleteObject(old);
  }
  // The deletion may have taken either of them with its subtree.
  o = g_scene.Get(self);
  // Indices below 2, the object itself and missing objects cannot become the next link. The chain
  // then ends here.
  SceneObject* n = next >= 2 && next != self ? g_scene.Get(next) : nullptr;
  if (!o) return;
  if (!n) {
    o->lod_next = -1;
    return;
  }
  // The new link joins this chain's first object and starts where this link's far limit ends. It
  // is attached under this object's parent, or the root, and moved to this object's position.
  const std::int32_t first = o->lod_first >= 0 ? o->lod_first : self;
  o->lod_first = first;
  o->lod_next = next;
  n->lod_first = first;
  n->near_limit = o->far_limit;
  AttachObject(next, o->parent >= 0 ? o->parent : kRootObject);
  Store(n->position_x, o->position_x);
  Store(n->position_y, o->position_y);
  Store(n->position_z, o->position_z);
  MarkTransformChanged(*n);
}
double GetLodNext() {
  const SceneObject* o = Cur();
  return o ? o->lod_next : -1;
}

void SetOrientation() {
  const std::int32_t m = ToIndex(NextNumber());
  SceneObject* o = Cur();
  // Modes outside 0..5 are stored as 0. Only a real change marks the transform.
  if (o && Store(o->orientation, static_cast<std::uint32_t>(m >= 0 && m <= 5 ? m : 0))) MarkTransformChanged(*o);
}
double GetOrientation() {
  const SceneObject* o = Cur();
  return o ? o->orientation : 0;
}

// The current object draws its nearest other ancestor's arrays from now
// on; such an object cannot be selected, so none is current afterwards.
void MakeInstance() {
  SceneObject* o = Cur();
  // Objects at or below kDefaultLightObject, and light objects, cannot become instances.
  if (!o || o->own_index <= kDefaultLightObject || o->light >= 0) return;
  o->kind = kKindInstance;
  g_scene.settings.current = -1;
}

}  // namespace

// Most setter commands share their number with a getter function that reads the value back.
// Numbers 807 and 847 register only a function, and 811, 813 and 904 register only a command.
void RegisterSceneObjectRecipes(RecipeBook& book) {
  constexpr Kind N = Kind::Number, B = Kind::Boolean;
  book.Command(810) = {RecipeType::OneOperand, SelectObject, {}, N};
  book.Function(N, 810) = {RecipeType::Plain, CurrentIndex};
  // The list commands carry both the routine for the whole list and the routine for one item.
  book.Command(811) = {RecipeType::OperandList, DeleteList, DeleteOne, N};
  book.Command(813) = {RecipeType::OperandList, AttachList, AttachOne, N};
  book.Function(N, 807) = {RecipeType::OneOperand, CopyObjectFunction, {}, N};
  book.Command(812) = {RecipeType::OneOperand, SetVisible, {}, B};
  book.Function(B, 812) = {RecipeType::Plain, GetVisible};
  book.Command(816) = {RecipeType::OneOperand, SetScale<&SceneObject::scale_x>, {}, N};
  book.Command(817) = {RecipeType::OneOperand, SetScale<&SceneObject::scale_y>, {}, N};
  book.Command(818) = {RecipeType::OneOperand, SetScale<&SceneObject::scale_z>, {}, N};
  book.Function(N, 816) = {RecipeType::Plain, GetScale<&SceneObject::scale_x>};
  book.Function(N, 817) = {RecipeType::Plain, GetScale<&SceneObject::scale_y>};
  book.Function(N, 818) = {RecipeType::Plain, GetScale<&SceneObject::scale_z>};
  book.Command(819) = {RecipeType::OneOperand, SetRotation<&SceneObject::rotate_x>, {}, N};
  book.Command(820) = {RecipeType::OneOperand, SetRotation<&SceneObject::rotate_y>, {}, N};
  book.Command(821) = {RecipeType::OneOperand, SetRotation<&SceneObject::rotate_z>, {}, N};
  book.Function(N, 819) = {RecipeType::Plain, GetDouble<&SceneObject::rotate_x>};
  book.Function(N, 820) = {RecipeType::Plain, GetDouble<&SceneObject::rotate_y>};
  book.Function(N, 821) = {RecipeType::Plain, GetDouble<&SceneObject::rotate_z>};
  book.Command(822) = {RecipeType::OneOperand, SetPosition<&SceneObject::position_x>, {}, N};
  book.Command(823) = {RecipeType::OneOperand, SetPosition<&SceneObject::position_y>, {}, N};
  book.Command(824) = {RecipeType::OneOperand, SetPosition<&SceneObject::position_z>, {}, N};
  book.Function(N, 822) = {RecipeType::Plain, GetDouble<&SceneObject::position_x>};
  book.Function(N, 823) = {RecipeType::Plain, GetDouble<&SceneObject::position_y>};
  book.Function(N, 824) = {RecipeType::Plain, GetDouble<&SceneObject::position_z>};
  book.Command(826) = {RecipeType::OneOperand, SetMaterialColour<&SceneObject::diffuse>, {}, N};
  // With no current object, diffuse reads 0xFFFFFF and the specular, emissive and ambient getters
  // read -1.
  book.Function(N, 826) = {RecipeType::Plain, GetColour<&SceneObject::diffuse, 0xFFFFFF>};
  book.Command(827) = {RecipeType::OneOperand, SetMaterialColour<&SceneObject::specular>, {}, N};
  book.Function(N, 827) = {RecipeType::Plain, GetColour<&SceneObject::specular, -1>};
  book.Command(828) = {RecipeType::OneOperand, SetPower, {}, N};
  book.Function(N, 828) = {RecipeType::Plain, GetPower};
  book.Command(829) = {RecipeType::OneOperand, SetMaterialColour<&SceneObject::emissive>, {}, N};
  book.Function(N, 829) = {RecipeType::Plain, GetColour<&SceneObject::emissive, -1>};
  book.Command(884) = {RecipeType::OneOperand, SetMaterialColour<&SceneObject::ambient>, {}, N};
  book.Function(N, 884) = {RecipeType::Plain, GetColour<&SceneObject::ambient, -1>};
  book.Function(N, 847) = {RecipeType::Plain, NewLight};
  book.Command(848) = {RecipeType::OneOperand, SetLightColour, {}, N};
  book.Function(N, 848) = {RecipeType::Plain, GetLight<ColourNumber, &LightRecord::colour, 0xFFFFFF>};
  book.Command(849) = {RecipeType::OneOperand, SetLightType, {}, N};
  book.Function(N, 849) = {RecipeType::Plain, GetLight<std::uint32_t, &LightRecord::type, 3>};
  book.Command(850) = {RecipeType::OneOperand, SetLightInner, {}, N};
  book.Function(N, 850) = {RecipeType::Plain, GetLight<double, &LightRecord::inner, 0>};
  book.Command(851) = {RecipeType::OneOperand, SetLightOuter, {}, N};
  book.Function(N, 851) = {RecipeType::Plain, GetLight<double, &LightRecord::outer, 0>};
  book.Command(852) = {RecipeType::OneOperand, SetLightRange, {}, N};
  book.Function(N, 852) = {RecipeType::Plain, GetLight<double, &LightRecord::range_value, 0>};
  book.Command(853) = {RecipeType::OneOperand, SetLightIntensity, {}, N};
  book.Function(N, 853) = {RecipeType::Plain, GetLight<double, &LightRecord::intensity, 1>};
  book.Command(854) = {RecipeType::OneOperand, SetLightLinear, {}, N};
  book.Function(N, 854) = {RecipeType::Plain, GetLight<double, &LightRecord::linear, 0>};
  book.Command(855) = {RecipeType::OneOperand, SetLightQuadratic, {}, N};
  book.Function(N, 855) = {RecipeType::Plain, GetLight<double, &LightRecord::quadratic, 0>};
  book.Command(896) = {RecipeType::OneOperand, SetFlag<&SceneObject::filled>, {}, B};
  // With no current object, every drawing flag reads as on.
  book.Function(B, 896) = {RecipeType::Plain, GetFlag<&SceneObject::filled, true>};
  book.Command(897) = {RecipeType::OneOperand, SetFlag<&SceneObject::lit>, {}, B};
  book.Function(B, 897) = {RecipeType::Plain, GetFlag<&SceneObject::lit, true>};
  book.Command(898) = {RecipeType::OneOperand, SetFlag<&SceneObject::smooth>, {}, B};
  book.Function(B, 898) = {RecipeType::Plain, GetFlag<&SceneObject::smooth, true>};
  book.Command(932) = {RecipeType::OneOperand, SetFlag<&SceneObject::depth_write>, {}, B};
  book.Function(B, 932) = {RecipeType::Plain, GetFlag<&SceneObject::depth_write, true>};
  book.Command(902) = {RecipeType::OneOperand, SetCulling, {}, N};
  book.Function(N, 902) = {RecipeType::Plain, GetCulling};
  book.Command(930) = {RecipeType::OneOperand, SetGroup, {}, N};
  book.Function(N, 930) = {RecipeType::Plain, GetGroup};
  book.Command(931) = {RecipeType::OneOperand, SetGroupSorted, {}, B};
  book.Function(B, 931) = {RecipeType::Plain, GetGroupSorted};
  book.Command(933) = {RecipeType::OneOperand, SetDepthFunction, {}, N};
  book.Function(N, 933) = {RecipeType::Plain, GetDepthFunction};
  book.Command(839) = {RecipeType::OneOperand, SetBlend, {}, N};
  book.Function(N, 839) = {RecipeType::Plain, GetBlend};
  book.Command(840) = {RecipeType::OneOperand, SetAlphaRef, {}, N};
  book.Function(N, 840) = {RecipeType::Plain, GetAlphaRef};
  book.Command(945) = {RecipeType::OneOperand, SetShadowLength, {}, N};
  book.Function(N, 945) = {RecipeType::Plain, GetShadowLength};
  book.Command(956) = {RecipeType::OneOperand, SetLodNext, {}, N};
  book.Function(N, 956) = {RecipeType::Plain, GetLodNext};
  book.Command(957) = {RecipeType::OneOperand, SetLodDistance, {}, N};
  book.Function(N, 957) = {RecipeType::Plain, GetLodDistance};
  book.Command(880) = {RecipeType::OneOperand, SetOrientation, {}, N};
  book.Function(N, 880) = {RecipeType::Plain, GetOrientation};
  // MakeInstance is registered as Plain and reads no operand.
  book.Command(904) = {RecipeType::Plain, MakeInstance};
}

}  // namespace arbor
