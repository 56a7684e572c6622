/*
 * Turns program texts and numbers into host requests for a message box and an input dialog, passes
 * them to the current Host, and keeps its answers within what the request offers. Without a host
 * the default button's code or the initial text comes back unchanged. The foreground flag lives in
 * g_foreground and the host is told only when it changes. The command and function numbers are
 * registered last, with operand kinds in the order the functions read them.
 */
#include "system/message_box.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "compiler/recipes.h"
#include "host/host.h"
#include "interp/run.h"
#include "interp/waits.h"
#include "startup/locale.h"
#include "values/number_convert.h"

namespace arbor {

ForegroundState g_foreground;

namespace {

// Icon numbers 0 to 4 map onto MessageIcon by a cast; any other number means no icon.
constexpr int kIconCount = 5;

// The button sets by number, in the order the buttons stand.
constexpr std::array<std::array<int, 3>, 6> kSets = {{
    {kButtonOk, 0, 0},
    {kButtonOk, kButtonCancel, 0},
    {kButtonAbort, kButtonRetry, kButtonIgnore},
    {kButtonYes, kButtonNo, kButtonCancel},
    {kButtonYes, kButtonNo, 0},
    {kButtonRetry, kButtonCancel, 0},
}};

// Only the Cancel caption comes from the current language's messages; the other captions are fixed
// English words.
std::string CancelCaption() {
  const LanguageMessages& messages = *g_locale.rows[static_cast<std::size_t>(g_locale.LanguageIndex)].messages;
  return Text(messages.cancel.data(), static_cast<int>(messages.cancel.size())).ToUtf8();
}

std::string Caption(int code) {
  switch (code) {
    case kButtonCancel: return CancelCaption();
    case kButtonAbort: return "Abort";
    case kButtonRetry: return "Retry";
    case kButtonIgnore: return "Ignore";
    case kButtonYes: return "Yes";
    case kButtonNo: return "No";
    default: return "OK";
  }
}

// The program's CR LF (or a lone CR or LF) as the host's line break.
std::string HostLines(const Text& text) {
  const std::string utf8 = text.ToUtf8();
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] != '\r') {
      out += utf8[i];
      continue;
    }
    out += '\n';
    if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
  }
  return out;
}

int RoundedOperand() { return RoundToInt32(NextNumber()); }

// The operands are read in the order the recipe lists them: caption, text, icon, button set,
// default button.
double MessageBoxFunction() {
  Text caption, text;
  NextText(caption);
  NextText(text);
  const int icon = RoundedOperand();
  const int buttons = RoundedOperand();
  const int default_button = RoundedOperand();
  return ShowMessageBox(caption, text, icon, buttons, default_button);
}

void InputDialogFunction(Text& out) {
  Text title, line1, line2, line3, initial;
  NextText(title);
  NextText(line1);
  NextText(line2);
  NextText(line3);
  NextText(initial);
  out = ShowInputDialog(title, line1, line2, line3, initial);
}

void SetForegroundCommand() { SetForeground(NextBoolean()); }
std::uint8_t IsForegroundCondition() { return g_foreground.IsForeground ? 1 : 0; }

}  // namespace

MessageBoxRequest MakeMessageBoxRequest(const Text& caption, const Text& text, int icon, int buttons,
                                        int default_button) {
  MessageBoxRequest request;
  // The caption stops at its first CR, as a title has one line.
  const int cr = caption.Find('\r');
  request.caption_utf8 = (cr < 0 ? caption : caption.Left(cr)).ToUtf8();
  request.text_utf8 = HostLines(text);
  request.icon = icon >= 0 && icon < kIconCount ? static_cast<MessageIcon>(icon) : MessageIcon::None;
  // A button set outside 0 to 5 falls back to OK alone.
  const auto& set = kSets[buttons >= 0 && buttons < static_cast<int>(kSets.size()) ? buttons : 0];
  for (int code : set)
    if (code != 0) request.buttons.push_back({code, Caption(code)});
  // The default is 1-based and clamped: Yes/No/Cancel with default 5 picks Cancel, and 0 or below
  // picks the first button.
  request.default_index = static_cast<std::size_t>(std::clamp(default_button, 1, static_cast<int>(request.buttons.size())) - 1);
  return request;
}

int ShowMessageBox(const Text& caption, const Text& text, int icon, int buttons, int default_button) {
  const MessageBoxRequest request = MakeMessageBoxRequest(caption, text, icon, buttons, default_button);
  Host* host = CurrentHost();
  if (!host) return request.DefaultCode();
  const int code = host->ShowMessageBox(request);
  // A host's answer outside the box's buttons counts as the default button.
  return request.Has(code) ? code : request.DefaultCode();
}

InputDialogRequest MakeInputDialogRequest(const Text& title, const Text& line1, const Text& line2,
                                          const Text& line3, const Text& initial) {
  InputDialogRequest request;
  request.title_utf8 = HostLines(title);
  request.labels_utf8 = {HostLines(line1), HostLines(line2), HostLines(line3)};
  request.text_utf8 = initial.ToUtf8();
  request.cancel_utf8 = CancelCaption();
  return request;
}

Text ShowInputDialog(const Text& title, const Text& line1, const Text& line2, const Text& line3,
                     const Text& initial) {
  const InputDialogRequest request = MakeInputDialogRequest(title, line1, line2, line3, initial);
  Host* host = CurrentHost();
  // No host gives back the initial text; a host that declines the request gives the empty text.
  if (!host) return initial;
  std::string answer;
  if (!host->AskText(request, answer)) return Text();
  return Text::FromUtf8(answer);
}

// The flag is set before the host is asked, so it changes even without a host.
void SetForeground(bool on) {
  if (on == g_foreground.IsForeground) return;
  g_foreground.IsForeground = on;
  Host* host = CurrentHost();
  if (!host) return;
  if (on) host->PresentMainWindow();
  else host->RestorePreviousForeground();
}

// The operand kinds match the order in which MessageBoxFunction and InputDialogFunction call
// NextText and NextNumber.
void RegisterMessageBoxRecipes(RecipeBook& book) {
  constexpr Kind T = Kind::Text, N = Kind::Number;
  Recipe& box = book.Function(N, 517);
  box = {RecipeType::Operands, MessageBoxFunction};
  box.operands = {T, T, N, N, N};
  Recipe& input = book.Function(T, 524);
  input = {RecipeType::Operands, InputDialogFunction};
  input.operands = {T, T, T, T, T};
  book.Command(885) = {RecipeType::OneOperand, SetForegroundCommand, {}, Kind::Boolean};
  book.Function(Kind::Boolean, 885) = {RecipeType::Plain, IsForegroundCondition};
}

}  // namespace arbor
