/*
 * Turns the rest of an input script's control, find and answer lines into a ControlAction or
 * DialogAnswer, or into false with a message for the script's author. A Cursor walks the line word
 * by word, splitting only on spaces and tabs, and each parser takes words from it in turn. Integer
 * range-checks numbers, and Quoted with TextArgument reads the double-quoted texts. Each parse
 * ends by demanding that nothing is left, so trailing words fail the line. ScriptCommentStart runs
 * before these, so a '#' inside quotes survives comment stripping.
 */
#include "host/headless/control_line.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "host/headless/script_utf8.h"

namespace arbor {
namespace {

// The top of the 32-bit range, used as the upper bound for ids, item indices and scroll positions.
constexpr std::int64_t kMaxId = std::numeric_limits<std::int32_t>::max();

// `at` is the offset of the next unread character of `s`; once it passes the end, Word returns an
// empty view.
struct Cursor {
  std::string_view s;
  std::size_t at = 0;

  void SkipSpace() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  }
  std::string_view Word() {
    SkipSpace();
    const std::size_t start = at;
    while (at < s.size() && s[at] != ' ' && s[at] != '\t') ++at;
    return s.substr(start, at - start);
  }
  bool AtEnd() {
    SkipSpace();
    return at >= s.size();
  }
};

// Parsing into 64 bits lets values past 32 bits fail the range test instead of overflowing:
// "3000000000" parses, then fails v > high. A trailing non-digit, as in "12x", leaves ptr short of
// the end and fails. An empty word fails too.
bool Integer(std::string_view word, std::int64_t low, std::int64_t high, std::int32_t& out) {
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (word.empty() || ec != std::errc() || ptr != word.data() + word.size() || v < low || v > high) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

// The second word of a line.
std::string_view SecondWord(std::string_view line) {
  // Skips the line's first word (the tick) to reach the keyword.
  Cursor c{line};
  c.Word();
  return c.Word();
}

// The quoted text at the cursor with its escapes resolved; the cursor ends
// after the closing quote.
bool Quoted(Cursor& c, std::string_view what, std::string& out, std::string& message) {
  c.SkipSpace();
  // The comma expression sets the message and returns false in one statement, as throughout this
  // file.
  if (c.at >= c.s.size() || c.s[c.at] != '"') return message = std::string(what) + " needs a text in double quotes", false;
  for (++c.at; c.at < c.s.size(); ++c.at) {
    const char ch = c.s[c.at];
    if (ch == '"') {
      ++c.at;
      return true;
    }
    if (ch != '\\') {
      out += ch;
      continue;
    }
    // A backslash as the last character ends the loop, so the line fails for a missing closing
    // quote.
    if (++c.at == c.s.size()) break;
    switch (c.s[c.at]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default: return message = "unknown escape in the text (\\\" \\\\ \\n \\r \\t)", false;
    }
  }
  return message = "the text needs its closing quote", false;
}

// A quoted text for `what` ("control text", "find"): UTF-8 without NULs.
bool TextArgument(Cursor& c, std::string_view what, std::string& out, std::string& message) {
  if (!Quoted(c, what, out, message)) return false;
  std::vector<char32_t> chars;
  // The check runs on the unescaped text. No escape yields a NUL, so a NUL can only arrive as a
  // raw byte.
  if (!DecodeUtf8(out, chars)) return message = std::string(what) + " needs UTF-8", false;
  for (char32_t ch : chars)
    if (ch == 0) return message = std::string(what) + " cannot hold a NUL character", false;
  return true;
}

bool ScrollAction(Cursor& c, ControlAction& action, std::string& message) {
  // "left" and "right" are aliases for the line scrolls.
  static constexpr std::array<std::pair<std::string_view, ScrollType>, 11> kTypes = {{
      {"lineup", ScrollType::LineUp}, {"left", ScrollType::LineUp}, {"linedown", ScrollType::LineDown},
      {"right", ScrollType::LineDown}, {"pageup", ScrollType::PageUp}, {"pagedown", ScrollType::PageDown},
      {"thumbposition", ScrollType::ThumbPosition}, {"thumbtrack", ScrollType::ThumbTrack}, {"top", ScrollType::Top},
      {"bottom", ScrollType::Bottom}, {"endscroll", ScrollType::EndScroll},
  }};
  const std::string_view type = c.Word();
  bool known = false;
  for (const auto& [name, value] : kTypes) {
    if (name != type) continue;
    known = true;
    action.scroll = value;
  }
  if (!known)
    return message = "scroll needs lineup, linedown, pageup, pagedown, thumbposition, thumbtrack, top, bottom or endscroll",
           false;
  // Only the thumb types read a position; the others leave action.value unchanged.
  if (action.scroll != ScrollType::ThumbPosition && action.scroll != ScrollType::ThumbTrack) return true;
  if (!Integer(c.Word(), std::numeric_limits<std::int32_t>::min(), kMaxId, action.value))
    return message = "scroll " + std::string(type) + " needs a position, a 32-bit number", false;
  return true;
}

bool Arguments(Cursor& c, std::string_view verb, ControlAction& action, std::string& message) {
  using Kind = ControlAction::Kind;
  if (verb == "click") action.kind = Kind::Click;
  else if (verb == "double") action.kind = Kind::Double;
  else if (verb == "focus") action.kind = Kind::Focus;
  else if (verb == "close") action.kind = Kind::Close;
  else if (verb == "text") return action.kind = Kind::Text, TextArgument(c, "control text", action.text, message);
  else if (verb == "scroll") return action.kind = Kind::Scroll, ScrollAction(c, action, message);
  else if (verb == "select") {
    action.kind = Kind::Select;
    // Only the range is checked here; whether the index names an item is settled when the action
    // is applied.
    if (!Integer(c.Word(), -1, kMaxId, action.value)) return message = "select needs an item index, -1 for none", false;
  } else if (verb == "check") {
    action.kind = Kind::Check;
    if (!Integer(c.Word(), 0, 2, action.value)) return message = "check needs a state 0, 1 or 2", false;
  } else {
    // Find is not a control verb; it has its own line.
    return message = "control needs click, double, text, select, check, scroll, focus or close", false;
  }
  return true;
}

}  // namespace

// The find dialog's options, each named at most once.
bool OptionWords(Cursor& c, ControlAction& action, std::string& message) {
  // Bits already set in action.value count as named. For example, "case word" gives kFindMatchCase
  // | kFindWholeWord, while "case case" fails on the second word.
  for (std::string_view word = c.Word(); !word.empty(); word = c.Word()) {
    const std::int32_t option = word == "case" ? kFindMatchCase : word == "word" ? kFindWholeWord : 0;
    if (option == 0 || (action.value & option) != 0)
      return message = "unexpected '" + std::string(word) + "' after find (case and word, each once)", false;
    action.value |= option;
  }
  return true;
}

// For example, in `5 control 3 text "a#b" # note` the quoted '#' is skipped and the index of the
// later '#' is returned. Inside quotes a backslash skips the next character, so \" does not end
// the text. An unclosed quote hides every later '#', and the result is npos.
std::size_t ScriptCommentStart(std::string_view line) {
  const std::string_view what = SecondWord(line);
  if (what != "control" && what != "find" && what != "answer") return line.find('#');
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (quoted && line[i] == '\\') ++i;
    else if (line[i] == '"') quoted = !quoted;
    else if (!quoted && line[i] == '#') return i;
  }
  return std::string_view::npos;
}

bool ParseControlLine(std::string_view rest, ControlAction& action, std::string& message) {
  Cursor c{rest};
  // The id must be non-negative.
  if (!Integer(c.Word(), 0, kMaxId, action.id)) return message = "control needs a control number 0 to 2147483647", false;
  const std::string_view verb = c.Word();
  if (!Arguments(c, verb, action, message)) return false;
  // The message names only the first leftover word.
  if (!c.AtEnd()) return message = "unexpected '" + std::string(c.Word()) + "' after control " + std::string(verb), false;
  return true;
}

bool ParseFindLine(std::string_view rest, ControlAction& action, std::string& message) {
  Cursor c{rest};
  c.SkipSpace();
  // Anything not opening with a quote must be exactly "cancel". An empty rest falls through to
  // TextArgument, which reports the missing quotes.
  if (c.at < c.s.size() && c.s[c.at] != '"') {
    if (c.Word() == "cancel" && c.AtEnd()) return action.kind = ControlAction::Kind::FindCancel, true;
    return message = "find needs a text in double quotes, or cancel", false;
  }
  action.kind = ControlAction::Kind::Find;
  // The options are read only after the text has parsed.
  return TextArgument(c, "find", action.text, message) && OptionWords(c, action, message);
}

bool ParseAnswerLine(std::string_view rest, DialogAnswer& answer, std::string& message) {
  // A name's index is its button code; the empty entry at 0 is never compared, because the loop
  // starts at 1.
  static constexpr std::array<std::string_view, 8> kNames = {"", "ok", "cancel", "abort", "retry", "ignore", "yes", "no"};
  Cursor c{rest};
  c.SkipSpace();
  if (c.at < c.s.size() && c.s[c.at] == '"') {
    // A quoted answer fills only the text and leaves the button as it was.
    if (!TextArgument(c, "answer", answer.text, message)) return false;
  } else {
    const std::string_view word = c.Word();
    std::int32_t code = 0;
    for (std::size_t i = 1; i < kNames.size(); ++i)
      if (word == kNames[i]) code = static_cast<std::int32_t>(i);
    // Numbers are accepted too, so "2" and "cancel" both give 2. An empty word fails in Integer.
    if (code == 0 && !Integer(word, 1, 7, code))
      return message = "answer needs a button (1 to 7, ok, cancel, abort, retry, ignore, yes, no) or a text in double quotes",
             false;
    answer.button = code;
  }
  if (!c.AtEnd()) return message = "unexpected text after the answer", false;
  return true;
}

}  // namespace arbor
