// Running programs against a scratch file system: a fresh working
// directory (with XDG_DATA_HOME inside it, so C: lives there too) and the
// player's file subsystem set up as at start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/headless/headless_host.h"
#include "startup/runtime.h"
#include "support/fixtures.h"
#include "support/program_runner.h"

namespace arbor::test {

class FileSandbox {
 public:
  FileSandbox();
  ~FileSandbox();
  FileSandbox(const FileSandbox&) = delete;
  FileSandbox& operator=(const FileSandbox&) = delete;

  const std::string& Path() const { return dir_.Path(); }
  std::string At(const std::string& relative) const { return Path() + "/" + relative; }
  // Writes a file, making its directories.
  void Write(const std::string& relative, std::string_view bytes) const;
  void MakeDir(const std::string& relative) const;
  // The file's bytes; "<missing>" when there is none.
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // Whether the scratch file system keeps user extended attributes.
  bool HasUserXattrs() const;

 private:
  TempDir dir_;
  std::string old_cwd_;
  std::string old_xdg_;
  bool had_xdg_ = false;
};

using Drives = std::vector<std::pair<char, std::string>>;

// A program run as the player runs it, with drives; the files are closed
// as on the way out of the player unless `close_at_end` is false.
class FileRun : public ProgramRun {
 public:
  explicit FileRun(std::string_view source, Drives drives = {}, std::uint64_t ticks = 0,
                   std::string_view script = "", bool close_at_end = true)
      : ProgramRun(source, RunSetup{ticks, script, std::move(drives), close_at_end}) {}
};

// Program source: the globals' lines and the main function's code lines,
// each written without indentation and with two spaces a level below it.
std::string Program(std::string_view globals, std::string_view code);

}  // namespace arbor::test
