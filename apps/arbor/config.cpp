/*
 * Reads the user's defaults for arbor run and turns them into option words. ReadRunDefaults finds
 * the file under XDG_CONFIG_HOME or HOME and hands its text to ParseRunDefaults. That reads it
 * line by line: a valued name becomes --name VALUE, a true switch becomes --name, and any other
 * line yields a warning carrying its path and line number. main puts these words before the user's
 * arguments, so ParseRun checks them like typed options.
 */
#include "config.h"

#include <cstdlib>
#include <string_view>

#include "startup/startup.h"
#include "tools/source/suggest.h"

namespace arbor::cli {
namespace {

// Passed on as --name VALUE; ParseRun checks their values later.
constexpr std::string_view kValued[] = {"language", "tick-ms", "memory-limit", "drive", "soundfont", "port", "peer"};
constexpr std::string_view kSwitches[] = {"sandbox", "warnings", "verbose", "fullscreen"};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool Among(std::string_view name, std::span<const std::string_view> names) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

}  // namespace

RunDefaults ParseRunDefaults(const std::string& path, const std::string& text) {
  RunDefaults d;
  d.path = path;
  std::string_view rest = text;
  for (int line = 1; !rest.empty(); ++line) {
    const std::size_t end = rest.find('\n');
    std::string_view l = rest.substr(0, end);
    // Lines split on '\n' alone, and Trim strips a trailing '\r', so CRLF files read the same. A
    // last line without a newline is still read.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // '#' starts a comment anywhere on a line, so a value cannot contain one.
    if (const std::size_t hash = l.find('#'); hash != std::string_view::npos) l = l.substr(0, hash);
    l = Trim(l);
    if (l.empty()) continue;
    const std::string at = path + ":" + std::to_string(line) + ": ";
    const std::size_t equals = l.find('=');
    if (equals == std::string_view::npos) {
      d.warnings.push_back(at + "expected NAME = VALUE");
      continue;
    }
    // Both sides are trimmed, and only the first '=' splits, so drive = D=/mnt gives the value
    // D=/mnt.
    const std::string_view name = Trim(l.substr(0, equals)), value = Trim(l.substr(equals + 1));
    if (Among(name, kValued)) {
      d.args.push_back("--" + std::string(name));
      d.args.emplace_back(value);
    } else if (Among(name, kSwitches)) {
      // Matches are exact and case-sensitive; false, no or 0 add no word at all.
      if (value == "true" || value == "yes" || value == "1") d.args.push_back("--" + std::string(name));
      else if (value != "false" && value != "no" && value != "0")
        d.warnings.push_back(at + std::string(name) + " takes true or false");
    } else {
      std::vector<std::string_view> all(std::begin(kValued), std::end(kValued));
      all.insert(all.end(), std::begin(kSwitches), std::end(kSwitches));
      d.warnings.push_back(at + "unknown setting '" + std::string(name) + "'" + source::DidYouMean(name, all));
    }
  }
  return d;
}

RunDefaults ReadRunDefaults() {
  std::string dir;
  // XDG_CONFIG_HOME counts only as an absolute path; otherwise HOME/.config is used, and with
  // neither there is no file.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') dir = config;
  else if (const char* home = std::getenv("HOME"); home && *home) dir = std::string(home) + "/.config";
  else return {};
  const std::string path = dir + "/arbor/arbor.conf";
  std::vector<std::uint8_t> bytes;
  std::string reason;
  // A missing or unreadable file silently gives no defaults, and the path stays empty.
  if (!ReadProgramFile(path, bytes, reason)) return {};
  return ParseRunDefaults(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace arbor::cli
