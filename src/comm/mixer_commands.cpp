// The mixer commands and functions as the program reaches them.
#include <string>

#include "comm/mixer.h"
#include "compiler/recipes.h"
#include "interp/run.h"
#include "values/number_convert.h"
#include "values/text.h"

namespace arbor {
namespace {

// Reads the next text operand and hands its characters to the selection function.
template <void (*Select)(std::string_view)>
void SelectByName() {
  Text name;
  NextText(name);
  Select(name.View());
}

template <std::string (*Names)()>
void NamesText(Text& out) {
  const std::string names = Names();
  // The names are copied into the program's text, with the length narrowed to int.
  out.Assign(names.data(), static_cast<int>(names.size()));
}

template <void (*Select)(std::uint32_t)>
void SelectByNumber() {
  // The type number goes through ToUnsignedBits before selection.
  Select(ToUnsignedBits(NextNumber()));
}

template <std::uint32_t (*Read)()>
double AsNumber() {
  // A 32-bit unsigned value converts to double exactly.
  return Read();
}

// The value is passed on unchecked; ControlRawFor clamps it to 0 to 1 and treats NaN as 0.
void ValueCommand() { SetMixerValue(NextNumber()); }
// A negative channel is beyond every count: all channels.
void ChannelCommand() { SetMixerChannel(static_cast<std::uint32_t>(RoundToInt32(NextNumber()))); }

}  // namespace

void RegisterMixerRecipes(RecipeBook& book) {
  constexpr Kind N = Kind::Number, T = Kind::Text;
  // Registers one id twice: as a command that selects by a text operand, and as a text function
  // that lists the names at that level.
  auto by_name = [&](std::uint32_t id, RunFunction select, TextFunction names) {
    book.Command(id) = {RecipeType::OneOperand, select, {}, T};
    book.Function(T, id) = {RecipeType::Plain, names};
  };
  by_name(779, SelectByName<SelectMixerDevice>, NamesText<MixerDeviceNames>);
  by_name(780, SelectByName<SelectMixerDestination>, NamesText<MixerDestinationNames>);
  by_name(781, SelectByName<SelectMixerSource>, NamesText<MixerSourceNames>);
  by_name(783, SelectByName<SelectMixerControl>, NamesText<MixerControlNames>);
  by_name(786, SelectByName<SelectMixerItem>, NamesText<MixerItemNames>);
  // Line and control types are selected by number and read back as numbers under the same ids.
  book.Command(782) = {RecipeType::OneOperand, SelectByNumber<SelectMixerLineType>, {}, N};
  book.Function(N, 782) = {RecipeType::Plain, AsNumber<MixerLineType>};
  book.Command(784) = {RecipeType::OneOperand, SelectByNumber<SelectMixerControlType>, {}, N};
  book.Function(N, 784) = {RecipeType::Plain, AsNumber<MixerControlType>};
  // Id 785 sets the current control's value as a fraction as a command and reads it back as a
  // function.
  book.Command(785) = {RecipeType::OneOperand, ValueCommand, {}, N};
  book.Function(N, 785) = {RecipeType::Plain, MixerValue};
  book.Command(787) = {RecipeType::OneOperand, ChannelCommand, {}, N};
  // As a command, id 787 sets the channel, but as a function it returns the current control's
  // channel count, not the selected channel.
  book.Function(N, 787) = {RecipeType::Plain, AsNumber<MixerChannelCount>};
}

}  // namespace arbor
