/*
 * Carries the program's console commands to the host's standard streams through the shared
 * g_console. The toggle sets ConsoleMode. The two writes send one text operand to standard output
 * or standard error and flush it. A read takes one line from input that is buffered in
 * g_console.pending_input. While ConsoleMode is off, every operation only consumes its operand,
 * and with warn_when_off set a single warning goes to standard error. RegisterConsoleRecipes binds
 * these functions to their command and function ids in the recipe book.
 */
#include "system/console.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "compiler/recipes.h"
#include "interp/run.h"
#include "interp/waits.h"
#include "system/host_files.h"

namespace arbor {

ConsoleState g_console;

namespace {

constexpr std::uint32_t kToggleConsole = 576, kConsoleWrite = 577, kConsoleRead = 578,
                        kConsoleWriteError = 579;
constexpr std::size_t kReadLimit = 8191;

// A console used while it is off is the commonest silent mistake.
void WarnConsoleOff() {
  // warned stays set until ConsoleState::Reset, so a run prints the warning at most once however
  // often the console is used.
  if (!g_console.warn_when_off || g_console.warned) return;
  g_console.warned = true;
  std::fputs("arbor: warning: the console is used while ConsoleMode is off, so nothing is written or read "
             "(ConsoleMode True turns it on)\n",
             stderr);
}

void WriteOperand(std::FILE* stream) {
  Text text;
  // The operand is taken before the mode check, so the interpreter's operand stream stays in step
  // even when nothing is written.
  NextText(text);
  if (!g_console.ConsoleMode) return WarnConsoleOff();
  std::string utf8 = text.ToUtf8();
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
  // Flushing after each write makes the text appear at once, even when the stream is a pipe.
  std::fflush(stream);
}

}  // namespace

void ToggleConsole() { g_console.ConsoleMode = NextBoolean(); }

void ConsoleWrite() { WriteOperand(stdout); }

void ConsoleWriteError() { WriteOperand(stderr); }

// One read of what is there, up to 8191 bytes, without its line ends. The
// wait for it ends with a request to end the program, which then gets
// nothing.
void ConsoleRead(Text& out) {
  // Cleared first, so every early return leaves an empty text.
  out = Text();
  if (!g_console.ConsoleMode) return WarnConsoleOff();
  if (TakeQuitRequest()) return;
  std::string& pending = g_console.pending_input;
  std::size_t take = 0;
  for (;;) {
    const std::size_t line_end = pending.find('\n');
    // A line end at or past the limit does not count; the branch below then cuts at 8191 bytes.
    if (line_end != std::string::npos && line_end < kReadLimit) {
      take = line_end + 1;
      break;
    }
    // With no complete line, a full buffer or ended input gives what is there, at most 8191 bytes;
    // ended input with nothing pending gives an empty read.
    if (pending.size() >= kReadLimit || g_console.input_ended) {
      take = std::min(pending.size(), kReadLimit);
      break;
    }
    // Checked on each pass because Woken and Interrupted reads return without data, which lets a
    // quit request end the wait.
    if (TakeQuitRequest()) return;
    char chunk[4096];
    std::size_t got = 0;
    switch (hostfs::ReadStandardInput(chunk, sizeof chunk, got)) {
      case hostfs::InputRead::Data: pending.append(chunk, got); break;
      case hostfs::InputRead::End: g_console.input_ended = true; break;
      case hostfs::InputRead::Woken:
      case hostfs::InputRead::Interrupted: break;  // the loop looks at the request
    }
  }
  // Trailing '\n' and '\r' are stripped from the text, so LF and CRLF endings both vanish, but the
  // whole take, line end included, is erased from pending.
  std::size_t n = take;
  while (n > 0 && (pending[n - 1] == '\n' || pending[n - 1] == '\r')) --n;
  out = Text::FromUtf8(std::string_view(pending.data(), n));
  pending.erase(0, take);
}

std::uint8_t ConsoleModeOn() { return g_console.ConsoleMode ? 1 : 0; }

void RegisterConsoleRecipes(RecipeBook& book) {
  book.Command(kToggleConsole) = {RecipeType::OneOperand, ToggleConsole, {}, Kind::Boolean};
  book.Command(kConsoleWrite) = {RecipeType::OneOperand, ConsoleWrite, {}, Kind::Text};
  book.Command(kConsoleWriteError) = {RecipeType::OneOperand, ConsoleWriteError, {}, Kind::Text};
  book.Function(Kind::Text, kConsoleRead) = {RecipeType::Plain, ConsoleRead};
  book.Function(Kind::Boolean, kToggleConsole) = {RecipeType::Plain, ConsoleModeOn};
}

}  // namespace arbor
