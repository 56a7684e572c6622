// Switching the language while the program runs: every text still as it
// was loaded is read again in the new language.
#include "compiler/recipes.h"
#include "interp/run.h"
#include "interp/window.h"
#include "startup/loader.h"
#include "startup/locale.h"
#include "startup/runtime.h"
#include "startup/subsystems.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

constexpr std::uint32_t kLanguageSwitch = 397;

// Replaces every unmodified copy of loaded text `number` (the elements of
// global text lists excepted) by its new wording.
void ReplaceCopies(Runtime& rt, std::int32_t number, const Text& wording) {
  ValueList<Text>& texts = rt.values.texts;
  for (std::int64_t i = static_cast<std::int64_t>(texts.Count()) - 1; i >= 0; --i) {
    if (i >= rt.image.texts_end && i < rt.image.global_lists_end) continue;
    Text& entry = texts[static_cast<std::size_t>(i)];
    if (entry.Index() == number) entry = wording;
  }
  if (g_window.caption_index == number) {
    g_window.caption_text = wording;
    g_window.caption_changed = true;
  }
  if (g_window.status_text.Index() == number) {
    g_window.status_text = wording;
    g_window.status_changed = true;
  }
}

}  // namespace

void SwitchLanguage(std::uint32_t primary_id) {
  if (primary_id == g_locale.LanguageId) return;
  int row = FindLanguageRow(primary_id);
  SelectLanguage(row >= 0 ? row : g_locale.StartLanguageIndex);
  Runtime& rt = CurrentRuntime();
  rt.image.text.Rewind();
  for (std::int32_t i = 0; i < rt.image.text.count; ++i) {
    Text wording = ReadNextText(rt.image);
    ReplaceCopies(rt, i, wording);
  }
  RefreshWindowTexts();
  RunLanguageWork();
}

void LanguageSwitchCommand() { SwitchLanguage(static_cast<std::uint32_t>(RoundToInt32(NextNumber()))); }

void RegisterLanguageRecipes(RecipeBook& book) {
  book.Command(kLanguageSwitch) = {RecipeType::OneOperand, LanguageSwitchCommand, {}, Kind::Number};
}

}  // namespace arbor
