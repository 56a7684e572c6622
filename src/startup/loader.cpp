/*
 * Builds the value lists from a checked image. LoadImage parses the layout, then runs load steps
 * in a fixed order, each appending to the shared ValueLists through one LoadContext. The first
 * step to fail ends the load with the reason its Damaged call set.
 */
#include "startup/loader.h"

#include "startup/detail/load_context.h"

namespace arbor {
namespace detail {
namespace {

bool LoadNumbers(LoadContext& ctx) {
  ByteReader in(ctx.Group(Group::Real));
  // Reads Count eight-byte numbers in order; numbers pushed before a short read stay in the list.
  for (std::uint32_t i = 0; i < ctx.Count(Group::Real); ++i) {
    double value;
    if (!in.F64(value)) return ctx.Damaged(Group::Real, std::to_string(ctx.Count(Group::Real)) +
                                                           " numbers do not fit in its size");
    ctx.values.numbers.Push(value);
  }
  return true;
}

bool LoadBooleans(LoadContext& ctx) {
  ByteReader in(ctx.Group(Group::Bool));
  // One byte per boolean; any nonzero byte is true.
  for (std::uint32_t i = 0; i < ctx.Count(Group::Bool); ++i) {
    std::uint8_t value;
    if (!in.U8(value)) return ctx.Damaged(Group::Bool, std::to_string(ctx.Count(Group::Bool)) +
                                                           " booleans do not fit in its size");
    ctx.values.booleans.Push(value != 0);
  }
  return true;
}

}  // namespace
}  // namespace detail

bool LoadImage(ImageState& state, ValueLists& values, std::string& reason) {
  if (!ParseImageLayout(state.Image(), state.layout, reason)) return false;
  detail::LoadContext ctx{state, values, reason};
  using Step = bool (*)(detail::LoadContext&);
  // The order fixes the index of every value.
  static constexpr Step kSteps[] = {
      detail::LoadNumbers, detail::LoadTexts,  detail::LoadBooleans,
      detail::LoadIcons,   detail::LoadMaps,   detail::LoadPictures,
      detail::LoadSprites, detail::LoadSounds, detail::LoadMusic,
      detail::LoadTrees,
  };
  // LoadTrees runs last because list sizes, indices and steps read the numbers and texts loaded
  // before it.
  for (Step step : kSteps)
    if (!step(ctx)) return false;
  return true;
}

}  // namespace arbor
