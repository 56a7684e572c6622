/*
 * Scratch directories for file tests, and assembly of program source. A FileSandbox saves the
 * working directory and XDG_DATA_HOME on construction. It then moves into its temporary directory
 * and points XDG_DATA_HOME at that directory's xdg subdirectory, and its destructor restores both.
 * Program wraps global lines and main's code lines into source, indented two and four spaces.
 */
#include "system/file_runner.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/compiler.h"
#include "interp/waits.h"
#include "interp/window.h"
#include "startup/startup.h"
#include "system/files.h"
#include "system/paths.h"
#include "tools/source/source.h"

namespace arbor::test {

FileSandbox::FileSandbox() {
  old_cwd_ = std::filesystem::current_path().string();
  // had_xdg_ keeps an unset variable apart from one set to empty, so the destructor can unset it
  // again.
  if (const char* xdg = std::getenv("XDG_DATA_HOME")) {
    had_xdg_ = true;
    old_xdg_ = xdg;
  }
  std::filesystem::current_path(Path());
  setenv("XDG_DATA_HOME", At("xdg").c_str(), 1);
}

FileSandbox::~FileSandbox() {
  std::error_code ignored;
  // The error_code overloads keep the destructor from throwing if the old directory is gone.
  std::filesystem::current_path(old_cwd_, ignored);
  if (had_xdg_) setenv("XDG_DATA_HOME", old_xdg_.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  // Read-only files and directories must not keep the scratch tree alive.
  for (auto it = std::filesystem::recursive_directory_iterator(Path(), ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
}

void FileSandbox::Write(const std::string& relative, std::string_view bytes) const {
  const std::filesystem::path file = At(relative);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void FileSandbox::MakeDir(const std::string& relative) const { std::filesystem::create_directories(At(relative)); }

std::string FileSandbox::Read(const std::string& relative) const {
  std::ifstream in(At(relative), std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool FileSandbox::Exists(const std::string& relative) const {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(At(relative), ignored));
}

bool FileSandbox::HasUserXattrs() const {
  const std::string probe = At(".xattr-probe");
  // The temporary stream closes at the end of this statement, so the one-byte probe file exists
  // before setxattr.
  std::ofstream(probe).put('x');
  const bool ok = setxattr(probe.c_str(), "user.arbor-probe", "1", 1, 0) == 0;
  std::filesystem::remove(probe);
  return ok;
}

namespace {

// Appends each non-empty line with the indent and a newline. Blank lines are dropped, and a last
// line without a newline gets one: "a\n\nb" with two spaces gives "  a\n  b\n".
void Indented(std::string& out, std::string_view lines, std::string_view indent) {
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string_view::npos) end = lines.size();
    std::string_view line = lines.substr(start, end - start);
    if (!line.empty()) {
      out += indent;
      out += line;
      out += '\n';
    }
    start = end + 1;
  }
}

}  // namespace

// Program("BoolVariable e = false", "FileError") gives global, then BoolVariable e = false at two
// spaces, a blank line, function main, do at two spaces and FileError at four.
std::string Program(std::string_view globals, std::string_view code) {
  std::string source = "global\n";
  Indented(source, globals, "  ");
  source += "\nfunction main\n  do\n";
  Indented(source, code, "    ");
  return source;
}

}  // namespace arbor::test
