#include "interp/variables.h"

#include <array>
#include <type_traits>

#include "compiler/run_buffer.h"
#include "graphics/screen.h"
#include "graphics/sprite_world.h"
#include "interp/leaf_operands.h"
#include "startup/stack.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

ListDescriptor* DescriptorAt(std::int64_t index) {
  ValueList<ListDescriptor>& d = g_values->descriptors;
  return d.Has(index) ? &d[static_cast<std::size_t>(index)] : nullptr;
}

ListDescriptor* LocalDescriptor(std::int32_t offset) {
  return DescriptorAt(static_cast<std::int64_t>(g_values->descriptors.Count()) - offset);
}

void Advance(ListDescriptor* d) {
  if (d) AdvanceIndex(*d);
}

// Where each form finds its element; the descriptor to advance afterwards.
// Global indices were checked by the compiler; frames are checked here,
// since a frame is only as right as the program that built it.
template <class K>
std::size_t Where(VariableForm form, const RunItem& item, ListDescriptor*& list) {
  list = nullptr;
  std::int64_t count = K::List().Count();
  std::int64_t at = -1;
  switch (form) {
    case VariableForm::Global: return static_cast<std::size_t>(item.param1);
    case VariableForm::GlobalList:
      list = DescriptorAt(item.param2);
      return static_cast<std::size_t>(item.param1 + (list ? list->index : 0));
    case VariableForm::Local: at = count - item.param1; break;
    case VariableForm::LocalList:
      list = LocalDescriptor(item.param2);
      at = count - item.param1 + (list ? list->index : 0);
      break;
  }
  return at >= 0 && at < count ? static_cast<std::size_t>(at) : kNowhere;
}

template <class K, VariableForm F>
typename K::Value ReadReturning() {
  ListDescriptor* list;
  std::size_t at = Where<K>(F, OwnItem(), list);
  typename K::Value value = at == kNowhere ? typename K::Value{} : K::List()[at];
  Advance(list);
  return value;
}

template <class K, VariableForm F>
void ReadInto(typename K::Value& out) {
  ListDescriptor* list;
  std::size_t at = Where<K>(F, OwnItem(), list);
  if (at != kNowhere) out = K::List()[at];
  Advance(list);
}

// Storing into a variable: map 0 is the main map the screen shows; a sprite
// takes the new look and keeps its position and state.
template <class K>
void Store(std::size_t at, typename K::Value&& value) {
  if constexpr (std::is_same_v<K, SpriteKind>) {
    SetSpriteData(static_cast<std::int32_t>(at), value.Data);
  } else {
    K::List()[at] = std::move(value);
    if constexpr (std::is_same_v<K, MapKind>)
      if (at == 0) SetMainMap();
  }
}

// The element is found before the value is computed; the store and the
// advance come after.
// The read form of a handle kind's item, or -1 when it is no variable read.
template <class K>
int ReadForm(const RunItem& item);

// A handle copied from one variable to another: one share and one release,
// without a temporary.
template <class K>
bool CopyVariable(std::size_t at, std::int64_t descriptor) {
  RunItem* operand = RunPointer;
  const int form = ReadForm<K>(*operand);
  if (form < 0) return false;
  RunPointer = operand + 1;
  ListDescriptor* source_list;
  const std::size_t from = Where<K>(static_cast<VariableForm>(form), *operand, source_list);
  Advance(source_list);
  if (at != kNowhere && at < static_cast<std::size_t>(K::List().Count()))
    Store<K>(at, from != kNowhere ? typename K::Value(K::List()[from]) : typename K::Value{});
  Advance(DescriptorAt(descriptor));
  return true;
}

template <class K, VariableForm F>
void Write() {
  ListDescriptor* list;
  std::size_t at = Where<K>(F, OwnItem(), list);
  std::int64_t descriptor = list ? list - &g_values->descriptors[0] : -1;
  if constexpr (!K::kReturns) {
    if (CopyVariable<K>(at, descriptor)) return;
  }
  typename K::Value value{};
  if constexpr (std::is_same_v<K, NumberKind>) value = NextNumberFast();
  else if constexpr (K::kReturns) value = K::Next();
  else K::Next(value);
  if (at != kNowhere && at < static_cast<std::size_t>(K::List().Count())) Store<K>(at, std::move(value));
  Advance(DescriptorAt(descriptor));
}

template <class K>
int ReadForm(const RunItem& item) {
  const void* f = item.function.Address();
  using Fn = typename K::Function;
  if (f == RunFunction(Fn(ReadInto<K, VariableForm::Global>)).Address()) return 0;
  if (f == RunFunction(Fn(ReadInto<K, VariableForm::GlobalList>)).Address()) return 1;
  if (f == RunFunction(Fn(ReadInto<K, VariableForm::Local>)).Address()) return 2;
  if (f == RunFunction(Fn(ReadInto<K, VariableForm::LocalList>)).Address()) return 3;
  return -1;
}

// A handle variable assigned from a handle variable, the forms of both
// known: as CopyVariable, with the block shared only when the target does
// not hold it already (sharing and releasing the same block change
// nothing). Not for sprites and maps, which store with side effects.
template <class V>
inline void ShareInto(V& to, const V& from) {
  if constexpr (std::is_same_v<V, Text>) {
    to.ShareBlock(from);
  } else {
    if (!to.SameBlock(from)) to = from;
  }
}

template <class K, VariableForm To, VariableForm From>
void CopyHandle() {
  RunItem* operand = RunPointer;
  ListDescriptor* list;
  const std::size_t at = Where<K>(To, operand[-1], list);
  RunPointer = operand + 1;
  ListDescriptor* source_list;
  const std::size_t from = Where<K>(From, *operand, source_list);
  Advance(source_list);
  ValueList<typename K::Value>& values = K::List();
  if (at != kNowhere && at < static_cast<std::size_t>(values.Count())) {
    if (from != kNowhere) ShareInto(values[at], values[from]);
    else values[at] = typename K::Value{};
  }
  Advance(list);
}

template <class K, VariableForm To>
constexpr std::array<CommandFunction, 4> CopyHandleRow() {
  return {CopyHandle<K, To, VariableForm::Global>, CopyHandle<K, To, VariableForm::GlobalList>,
          CopyHandle<K, To, VariableForm::Local>, CopyHandle<K, To, VariableForm::LocalList>};
}

template <class K>
constexpr std::array<std::array<CommandFunction, 4>, 4> CopyHandleTable() {
  return {CopyHandleRow<K, VariableForm::Global>(), CopyHandleRow<K, VariableForm::GlobalList>(),
          CopyHandleRow<K, VariableForm::Local>(), CopyHandleRow<K, VariableForm::LocalList>()};
}


// A value pushed into a frame; a sprite there is one of its own.
template <class K>
void MakeFresh(typename K::Value& value) {
  if constexpr (std::is_same_v<K, SpriteKind>) DetachSprite(value);
}

template <class K>
void PushInitial() {
  ValueList<typename K::Value>& list = K::List();
  std::int32_t source = OwnItem().param1;
  if (list.Has(source)) {
    typename K::Value copy = list[static_cast<std::size_t>(source)];
    MakeFresh<K>(copy);
    list.Push(std::move(copy));
  } else {
    list.Push(typename K::Value{});
  }
}

template <class K>
void PushList() {
  ValueList<typename K::Value>& list = K::List();
  const RunItem& item = OwnItem();
  typename K::Value value = list.Has(item.param1) ? list[static_cast<std::size_t>(item.param1)] : typename K::Value{};
  MakeFresh<K>(value);
  for (std::int32_t n = 0; n < item.param2; ++n) list.Push(value);
}

template <class K>
void PushArgument() {
  typename K::Value value{};
  if constexpr (K::kReturns) value = K::Next();
  else K::Next(value);
  MakeFresh<K>(value);
  K::List().Push(std::move(value));
}

template <class K>
void PopValues() {
  K::List().Pop(OwnItem().param1);
}

// Runs the body that starts at item `target` (unless the call depth or the
// stack is used up: deep expressions around a call use more stack than the
// call count alone allows for) and resumes at `resume`; returning and leaving a loop end at the
// function's boundary.
[[gnu::always_inline]] inline void RunBody(std::int32_t target, RunItem* resume) {
  if (--CallDepth >= 0 && CallHasStack()) {
    RunPointer = &ItemAt(target);
    RunSequenceNext();
  }
  ++CallDepth;
  RunPointer = resume;
  BreakFlags &= ~(kBreakReturn | kBreakLoop);
}

// Runs a callee's body between its frame's set-up and clean-up; `result`
// reads the result variable while the frame is still there.
template <class ReadResult>
void RunCall(ReadResult&& result) {
  const std::int32_t target = OwnItem().param1;
  const std::int32_t result_offset = OwnItem().param2;
  RunNextCommand();  // set-up: push the frame, evaluate the arguments
  RunBody(target, RunPointer);
  result(result_offset);
  RunNextCommand();  // clean-up: pop the frame
}

template <class K>
typename K::Value ResultAt(std::int32_t offset) {
  std::int64_t at = static_cast<std::int64_t>(K::List().Count()) - offset;
  return K::List().Has(at) ? K::List()[static_cast<std::size_t>(at)] : typename K::Value{};
}

template <class K>
typename K::Value CallReturning() {
  typename K::Value value{};
  RunCall([&](std::int32_t offset) { value = ResultAt<K>(offset); });
  return value;
}

// A call of a function whose frame holds numbers only, set up and cleaned
// up in place: the same items in the same order as the general call runs
// them (see IsNumberCall), a break skipping the rest of each sequence.
double CallNumber() {
  const std::int32_t target = OwnItem().param1;
  const std::int32_t result_offset = OwnItem().param2;
  ValueList<double>& numbers = g_values->numbers;
  const RunItem* setup = RunPointer;
  RunItem* p = RunPointer + 1;
  for (std::int32_t n = setup->param1; n >= 0; --n) {
    if (BreakFlags != 0) {
      p += p->ItemsBelow;
      break;
    }
    const RunItem& push = *p++;
    if (push.function.command == PushArgument<NumberKind>) {
      const double value = NextNumberAt(p);
      numbers.Push(value);
    } else {
      numbers.Push(numbers.Has(push.param1) ? numbers[static_cast<std::size_t>(push.param1)] : 0.0);
    }
  }
  RunBody(target, p);
  const double value = ResultAt<NumberKind>(result_offset);
  if (BreakFlags != 0) {
    RunNextCommand();
  } else {
    RunItem* cleanup = RunPointer;
    numbers.Pop(cleanup[1].param1);
    RunPointer = cleanup + 2;
  }
  return value;
}

template <class K>
void CallInto(typename K::Value& out) {
  RunCall([&](std::int32_t offset) { out = ResultAt<K>(offset); });
}

// BranchByValue: the command item, the selector, the values (each with the
// distance to its case's body), the default sequence, then the bodies.
template <class K>
void Branch() {
  const std::int32_t values = OwnItem().param1;
  typename K::Value selector{};
  if constexpr (K::kReturns) selector = K::Next();
  else K::Next(selector);
  for (std::int32_t v = 0; v < values; ++v) {
    RunItem* value_item = RunPointer;
    typename K::Value value{};
    if constexpr (K::kReturns) value = K::Next();
    else K::Next(value);
    if (K::Same(selector, value)) {
      RunPointer = value_item + value_item->ItemsBelow;
      RunItem* body = RunPointer;
      RunNextCommand();
      RunPointer = body + body->ItemsBelow;
      return;
    }
  }
  RunItem* fallback = RunPointer;
  RunNextCommand();
  RunPointer = fallback + fallback->ItemsBelow;
}

template <class K>
typename K::Value EmptyReturning() {
  return typename K::Value{};
}

template <class K>
void EmptyInto(typename K::Value& out) {
  out = typename K::Value{};
}

template <class K>
KindFunctions MakeFunctions() {
  KindFunctions f;
  using Fn = typename K::Function;
  constexpr VariableForm kForms[] = {VariableForm::Global, VariableForm::GlobalList, VariableForm::Local,
                                     VariableForm::LocalList};
  if constexpr (K::kReturns) {
    f.read[0] = Fn(ReadReturning<K, kForms[0]>);
    f.read[1] = Fn(ReadReturning<K, kForms[1]>);
    f.read[2] = Fn(ReadReturning<K, kForms[2]>);
    f.read[3] = Fn(ReadReturning<K, kForms[3]>);
    f.call = Fn(CallReturning<K>);
    f.empty = Fn(EmptyReturning<K>);
  } else {
    f.read[0] = Fn(ReadInto<K, kForms[0]>);
    f.read[1] = Fn(ReadInto<K, kForms[1]>);
    f.read[2] = Fn(ReadInto<K, kForms[2]>);
    f.read[3] = Fn(ReadInto<K, kForms[3]>);
    f.call = Fn(CallInto<K>);
    f.empty = Fn(EmptyInto<K>);
  }
  f.write[0] = CommandFunction(Write<K, kForms[0]>);
  f.write[1] = CommandFunction(Write<K, kForms[1]>);
  f.write[2] = CommandFunction(Write<K, kForms[2]>);
  f.write[3] = CommandFunction(Write<K, kForms[3]>);
  f.push_initial = CommandFunction(PushInitial<K>);
  f.push_list = CommandFunction(PushList<K>);
  f.push_argument = CommandFunction(PushArgument<K>);
  f.pop = CommandFunction(PopValues<K>);
  f.branch = CommandFunction(Branch<K>);
  return f;
}

const KindFunctions kFunctions[kKindCount] = {
    MakeFunctions<NumberKind>(), MakeFunctions<TextKind>(),   MakeFunctions<BooleanKind>(),
    MakeFunctions<IconKind>(),   MakeFunctions<MapKind>(),    MakeFunctions<PictureKind>(),
    MakeFunctions<SpriteKind>(), MakeFunctions<SoundKind>(),  MakeFunctions<MusicKind>(),
};

void SetIndex(ListDescriptor* d, double value) {
  if (d) SetIndexTo(*d, value);
}

void SetStep(ListDescriptor* d, double value) {
  if (d) d->step = WrapStep(RoundToInt32(value), d->size);
}

}  // namespace

std::int64_t LocateSpriteVariable(VariableForm form, const RunItem& item, std::int64_t& descriptor) {
  ListDescriptor* list;
  const std::size_t at = Where<SpriteKind>(form, item, list);
  descriptor = list ? list - &g_values->descriptors[0] : -1;
  return at == kNowhere ? -1 : static_cast<std::int64_t>(at);
}

void AdvanceListDescriptor(std::int64_t descriptor) { Advance(DescriptorAt(descriptor)); }

const KindFunctions& FunctionsOf(Kind kind) {
  return kFunctions[static_cast<int>(kind) - static_cast<int>(Kind::Number)];
}

bool IsNumberCall(std::int32_t call, std::int32_t (*expression_end)(std::int32_t)) {
  const KindFunctions& f = kFunctions[0];
  const auto is = [](std::int32_t at, RunFunction function) {
    return at < ItemCount() && ItemAt(at).function.Address() == function.Address();
  };
  if (!is(call, f.call) || !is(call + 1, RunFunction(CommandList))) return false;
  std::int32_t at = call + 2;
  for (std::int32_t n = ItemAt(call + 1).param1; n >= 0; --n) {
    if (is(at, f.push_initial)) {
      ++at;
    } else if (is(at, f.push_argument)) {
      at = expression_end(at + 1);
      if (at < 0) return false;
    } else {
      return false;
    }
  }
  return is(at, RunFunction(CommandList)) && ItemAt(at).param1 == 0 && is(at + 1, f.pop);
}

NumberFunction NumberCallFunction() { return CallNumber; }

namespace {

template <class K>
CommandFunction HandleCopyOf(const RunItem& write, const RunItem& operand) {
  static constexpr auto kTable = CopyHandleTable<K>();
  const KindFunctions& f = FunctionsOf(K::kKind);
  int to = -1;
  for (int form = 0; form < 4; ++form)
    if (write.function.Address() == f.write[form].Address()) to = form;
  if (to < 0) return nullptr;  // most items: no need to look at the operand
  const int from = ReadForm<K>(operand);
  if (from < 0) return nullptr;
  return kTable[static_cast<std::size_t>(to)][static_cast<std::size_t>(from)];
}

}  // namespace

CommandFunction HandleCopyFunction(const RunItem& write, const RunItem& operand) {
  if (CommandFunction f = HandleCopyOf<TextKind>(write, operand)) return f;
  if (CommandFunction f = HandleCopyOf<IconKind>(write, operand)) return f;
  if (CommandFunction f = HandleCopyOf<PictureKind>(write, operand)) return f;
  if (CommandFunction f = HandleCopyOf<SoundKind>(write, operand)) return f;
  return HandleCopyOf<MusicKind>(write, operand);
}

void CallCommand() {
  RunCall([](std::int32_t) {});
}

void CallLocal() { RunBody(OwnItem().param1, RunPointer); }

void PushDescriptor() {
  ListDescriptor* source = DescriptorAt(OwnItem().param1);
  g_values->descriptors.Push(source ? *source : ListDescriptor{});
}

void PopDescriptors() { g_values->descriptors.Pop(OwnItem().param1); }

// The descriptor of the item's p2: global, or counted from the top.
ListDescriptor* GlobalListOf() { return DescriptorAt(OwnItem().param2); }
ListDescriptor* LocalListOf() { return LocalDescriptor(OwnItem().param2); }

// The descriptor is found (as an index) before the operand runs, which may
// push frames and move the list.
template <ListDescriptor* (*Find)(), void (*Set)(ListDescriptor*, double)>
void SetListField() {
  ListDescriptor* d = Find();
  std::int64_t index = d ? d - &g_values->descriptors[0] : -1;
  double value = NextNumber();
  Set(DescriptorAt(index), value);
}

template <ListDescriptor* (*Find)(), std::int32_t ListDescriptor::*Field>
double ListField() {
  ListDescriptor* d = Find();
  return d ? d->*Field : 0;
}

void SetListIndexGlobal() { SetListField<GlobalListOf, SetIndex>(); }
void SetListIndexLocal() { SetListField<LocalListOf, SetIndex>(); }
void SetListStepGlobal() { SetListField<GlobalListOf, SetStep>(); }
void SetListStepLocal() { SetListField<LocalListOf, SetStep>(); }
double ListIndexGlobal() { return ListField<GlobalListOf, &ListDescriptor::index>(); }
double ListIndexLocal() { return ListField<LocalListOf, &ListDescriptor::index>(); }
double ListStepGlobal() { return ListField<GlobalListOf, &ListDescriptor::step>(); }
double ListStepLocal() { return ListField<LocalListOf, &ListDescriptor::step>(); }

}  // namespace arbor
