#include "values/command_line.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "interp/run.h"
#include "startup/runtime.h"
#include "values/number_convert.h"
#include "values/text_functions.h"

namespace arbor {
namespace {

constexpr char kQuote = '"';

bool IsSeparator(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

bool NeedsQuotes(std::string_view item) {
  if (item.empty()) return true;
  for (char c : item)
    if (static_cast<unsigned char>(c) <= 32 || c == kQuote) return true;
  return false;
}

void AppendItem(std::string& line, std::string_view item) {
  if (!NeedsQuotes(item)) {
    line += item;
    return;
  }
  line += kQuote;
  for (char c : item) {
    if (c == kQuote) line += kQuote;
    line += c;
  }
  line += kQuote;
}

// Quotation marks removed: outside a quoted part one opens it; inside, two
// stand for one and a single one closes it. Every quotation mark still
// toggles the quoted state as the splitting saw it, so both agree on where
// items end; and an empty quoted part ("") is an empty item.
Text Unquote(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  bool quoted = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c != kQuote) {
      out += c;
    } else if (quoted && i + 1 < raw.size() && raw[i + 1] == kQuote) {
      out += kQuote;
      ++i;
    } else {
      quoted = !quoted;
    }
  }
  return Text(out.data(), static_cast<int>(out.size()));
}

Text RuntimeText(std::string StartupState::*field) {
  if (!HasRuntime()) return Text();
  return Text::FromUtf8(CurrentRuntime().startup.*field);
}

}  // namespace

std::string BuildCommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  std::string line;
  AppendItem(line, program);
  for (const std::string& argument : arguments) {
    line += ' ';
    AppendItem(line, argument);
  }
  return line;
}

std::string FullProgramPath(const std::string& program) {
  if (program.empty()) return program;
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(program, error);
  if (error) return program;
  return full.lexically_normal().string();
}

Text CommandLineItem(const Text& line, int n) {
  if (n < 0) return Text();
  // The line ends at its first zero byte.
  std::string_view chars = line.View();
  chars = chars.substr(0, std::min(chars.find('\0'), chars.size()));
  std::size_t pos = 0;
  std::size_t start = 0;
  for (int item = 0;; ++item) {
    while (pos < chars.size() && IsSeparator(chars[pos])) ++pos;
    if (pos == chars.size()) return Text();  // no item n
    start = pos;
    bool quoted = false;
    for (; pos < chars.size(); ++pos) {
      if (chars[pos] == kQuote)
        quoted = !quoted;
      else if (!quoted && IsSeparator(chars[pos]))
        break;
    }
    if (item == n) break;
  }
  return Unquote(chars.substr(start, pos - start));
}

void CommandLine(Text& out) { out = RuntimeText(&StartupState::CommandLine); }

void CommandLineParam(Text& out) {
  const int n = RoundToInt32(NextNumber());
  out = CommandLineItem(RuntimeText(&StartupState::CommandLine), n);
}

void ProgramFile(Text& out) { out = RuntimeText(&StartupState::ProgramPath); }

}  // namespace arbor
