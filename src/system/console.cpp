#include "system/console.h"

#include <cstdio>
#include <string>

#include "compiler/recipes.h"
#include "interp/run.h"

namespace arbor {

ConsoleState g_console;

namespace {

constexpr std::uint32_t kToggleConsole = 576, kConsoleWrite = 577, kConsoleRead = 578,
                        kConsoleWriteError = 579;
constexpr std::size_t kReadLimit = 8191;

void WriteOperand(std::FILE* stream) {
  Text text;
  NextText(text);
  if (!g_console.ConsoleMode) return;
  std::string utf8 = text.ToUtf8();
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
  std::fflush(stream);
}

}  // namespace

void ToggleConsole() { g_console.ConsoleMode = NextBoolean(); }

void ConsoleWrite() { WriteOperand(stdout); }

void ConsoleWriteError() { WriteOperand(stderr); }

// One read of what is there, up to 8191 bytes, without its line ends.
void ConsoleRead(Text& out) {
  if (!g_console.ConsoleMode) {
    out = Text();
    return;
  }
  char buffer[kReadLimit + 1];
  std::size_t n = 0;
  int c;
  while (n < kReadLimit && (c = std::fgetc(stdin)) != EOF) {
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) --n;
  out = Text::FromUtf8(std::string_view(buffer, n));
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
