/*
 * Turns input-script text into tick-stamped ScriptedEvents for the headless host. ParseInputScript
 * strips comments and blank lines and passes each line to ParseLine. ParseLine reads the tick and
 * the event word and pushes one or more entries. Dialog, answer, joy, control and find lines
 * become flagged replies rather than host events. The first bad line stops the parse, and the
 * error carries its line number.
 */
#include "host/headless/input_script.h"

#include "host/headless/control_line.h"
#include "host/headless/script_utf8.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace arbor {
namespace {

// from_chars must consume the whole word, so an empty word, a sign or trailing letters such as
// "12x" fail, as does an overflowing value.
bool Number(const std::string& word, std::uint64_t& out) {
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && ptr == word.data() + word.size();
}

bool ParseLine(const std::string& line, std::vector<ScriptedEvent>& events, std::string& message) {
  std::istringstream in(line);
  std::string tick_word, what;
  in >> tick_word >> what;
  std::uint64_t tick;
  // `message = ..., false` sets the error text and returns false through the comma operator; every
  // error below uses the same form.
  if (!Number(tick_word, tick)) return message = "expected a tick number, not '" + tick_word + "'", false;
  HostEvent e;
  if (what == "close") {
    e.type = HostEvent::Type::Close;
  } else if (what == "key") {
    std::string word;
    in >> word;
    if (word == "ext") {
      e.extended = true;
      in >> word;
    }
    std::uint64_t vk;
    if (!Number(word, vk) || vk < 1 || vk > 255) return message = "a key needs a virtual-key code 1 to 255", false;
    e.virtual_key = static_cast<std::uint32_t>(vk);
    e.scan_code = vk == 16 && e.extended ? 0x36 : 0;  // "ext 16": the right Shift
    std::string up;
    in >> up;
    e.type = up == "up" ? HostEvent::Type::KeyUp : HostEvent::Type::KeyDown;
    // A missing third word leaves `up` empty and means a key down; any other word, "down"
    // included, is rejected.
    if (!up.empty() && up != "up") return message = "expected 'up' or nothing after the key", false;
  } else if (what == "char") {
    std::string rest;
    std::getline(in, rest);
    // Only the one space that separates "char" from its text is dropped, so "5 char  a" types a
    // space and then an a.
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    std::vector<char32_t> chars;
    if (!DecodeUtf8(rest, chars) || chars.empty()) return message = "char needs UTF-8 text", false;
    for (char32_t c : chars) {
      HostEvent ch;
      ch.type = HostEvent::Type::Character;
      ch.character = c;
      events.push_back({tick, ch});
    }
    return true;
  } else if (what == "mouse") {
    long long x = -1, y = -1;
    // The coordinates are read and range-checked as long long before narrowing to int, so negative
    // or huge numbers are rejected rather than wrapped.
    if (!(in >> x >> y) || x < 0 || y < 0 || x > 100000 || y > 100000) return message = "mouse needs X and Y pixels", false;
    e.type = HostEvent::Type::MouseMove;
    e.x_px = static_cast<int>(x);
    e.y_px = static_cast<int>(y);
  } else if (what == "resize") {
    long long width = 0, height = 0;
    if (!(in >> width >> height) || width < 1 || height < 1 || width > 16384 || height > 16384)
      return message = "resize needs a client width and height, 1 to 16384 pixels", false;
    e.type = HostEvent::Type::Resize;
    e.x_px = static_cast<int>(width);
    e.y_px = static_cast<int>(height);
  } else if (what == "button") {
    std::string which, press;
    in >> which >> press;
    if (which != "left" && which != "right") return message = "button needs left or right", false;
    e.type = HostEvent::Type::MouseButton;
    e.button = which == "left" ? HostEvent::Button::Left : HostEvent::Button::Right;
    if (press == "down") e.press = HostEvent::Press::Down;
    else if (press == "up") e.press = HostEvent::Press::Up;
    else if (press == "double") e.press = HostEvent::Press::Double;
    else if (press == "click") {
      // The down press is pushed here and the up press stays in `e` for the common push at the
      // end, so both land on the same tick with down first.
      e.press = HostEvent::Press::Down;
      events.push_back({tick, e});
      e.press = HostEvent::Press::Up;
    } else {
      return message = "button needs down, up, click or double", false;
    }
  } else if (what == "dialog") {
    std::string rest;
    std::getline(in, rest);
    const std::size_t start = rest.find_first_not_of(" \t");
    rest = start == std::string::npos ? std::string() : rest.substr(start);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
    // The text is trimmed at both ends; exactly "cancel" marks a cancelled dialog, and any other
    // text is kept as the path.
    if (rest.empty()) return message = "dialog needs a path or 'cancel'", false;
    ScriptedEvent answer{tick, e};
    answer.dialog = true;
    answer.cancel = rest == "cancel";
    if (!answer.cancel) answer.path = rest;
    events.push_back(std::move(answer));
    return true;
  } else if (what == "answer") {
    std::string rest;
    std::getline(in, rest);
    // The HostEvent stays default-made; the `answer` flag marks this entry as a reply for a dialog
    // rather than an event.
    ScriptedEvent scripted{tick, e};
    scripted.answer = true;
    if (!ParseAnswerLine(rest, scripted.reply, message)) return false;
    events.push_back(std::move(scripted));
    return true;
  } else if (what == "joy") {
    std::string rest;
    std::getline(in, rest);
    ScriptedEvent scripted{tick, e};
    scripted.joystick = true;
    if (!ParseJoystickLine(rest, scripted.joy, message)) return false;
    events.push_back(std::move(scripted));
    return true;
  } else if (what == "control" || what == "find") {
    std::string rest;
    std::getline(in, rest);
    ScriptedEvent scripted{tick, e};
    scripted.control = true;
    const bool read = what == "control" ? ParseControlLine(rest, scripted.action, message)
                                        : ParseFindLine(rest, scripted.action, message);
    if (!read) return false;
    events.push_back(std::move(scripted));
    return true;
  } else {
    return message = "unknown event '" + what + "'", false;
  }
  events.push_back({tick, e});
  return true;
}

}  // namespace

bool ParseInputScript(std::string_view text, std::vector<ScriptedEvent>& events, std::string& error) {
  std::istringstream in{std::string(text)};
  std::string line;
  // `number` counts every line read, blank and comment lines included, so the line number in an
  // error matches the file.
  for (int number = 1; std::getline(in, line); ++number) {
    std::size_t hash = ScriptCommentStart(line);
    std::string content = line.substr(0, hash);
    if (content.find_first_not_of(" \t\r") == std::string::npos) continue;
    // A trailing carriage return from a CRLF line end is dropped so that the last word still
    // equals keywords such as "up".
    if (!content.empty() && content.back() == '\r') content.pop_back();
    std::string message;
    if (!ParseLine(content, events, message)) {
      error = "line " + std::to_string(number) + ": " + message;
      return false;
    }
  }
  // Entries are ordered only by tick; stable_sort keeps file order within a tick, so a click stays
  // down then up and typed text keeps its order.
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.tick < b.tick; });
  return true;
}

}  // namespace arbor
