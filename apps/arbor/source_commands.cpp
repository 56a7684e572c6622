#include "source_commands.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "compiler/compiler.h"
#include "compiler/notes.h"
#include "startup/image_container.h"
#include "startup/memory.h"
#include "startup/runtime.h"
#include "startup/startup.h"
#include "system/host_files.h"
#include "tools/image_writer.h"
#include "tools/source/source.h"

namespace arbor::cli {
namespace {

namespace fs = std::filesystem;

// Writes a whole file; on failure `reason` says why, as the system put it.
bool WriteFile(const std::string& path, const std::string_view bytes, std::string& reason) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    reason = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  const int write_error = errno;
  if (std::fclose(out) != 0 || !written) {
    reason = std::strerror(written ? errno : write_error);
    return false;
  }
  return true;
}

bool WriteFile(const std::string& path, const std::string_view bytes) {
  std::string reason;
  return WriteFile(path, bytes, reason);
}

std::string_view AsChars(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Files named in a source are found beside it.
SourceFileReader ReaderBeside(const std::string& source) {
  fs::path dir = fs::path(source).parent_path();
  return [dir](const std::string& name, std::vector<std::uint8_t>& bytes, std::string& error) {
    fs::path path = fs::path(name).is_absolute() ? fs::path(name) : dir / name;
    return ReadProgramFile(path.string(), bytes, error);
  };
}

}  // namespace

bool IsSourceFile(const std::string& path) {
  // Anything but a regular file is for the program reader to refuse.
  const int fd = hostfs::OpenForReading(path);
  if (fd < 0) return false;
  std::vector<std::uint8_t> head(4096);
  std::size_t got = 0;
  const bool read = hostfs::ReadAt(fd, head.data(), head.size(), 0, got);
  hostfs::Close(fd);
  head.resize(got);
  if (!read) return false;
  // An empty file has no content to tell by: named as source, it is an empty
  // program (as build takes it), else a file too small to be an image.
  if (head.empty()) {
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension.size() == 4 && std::tolower(static_cast<unsigned char>(extension[1])) == 'a' &&
           std::tolower(static_cast<unsigned char>(extension[2])) == 'r' &&
           std::tolower(static_cast<unsigned char>(extension[3])) == 'b';
  }
  return LooksLikeSource(head);
}

namespace {

bool BuildSource(const std::string& path, std::vector<std::uint8_t>& image, std::vector<SourcePlace>& places) {
  std::vector<std::uint8_t> text;
  std::string reason;
  if (!ReadProgramFile(path, text, reason)) {
    std::cerr << "arbor: " << path << ": " << reason << '\n';
    return false;
  }
  SourceError error;
  if (!BuildProgramSource(AsChars(text), ReaderBeside(path), image, error, places)) {
    std::cerr << path << ':' << error.line << ':' << error.column << ": " << error.message << '\n';
    return false;
  }
  return true;
}

// A check takes at most this much memory for the program's values: a
// program that wants more is built and run all the same, just not checked.
constexpr std::size_t kCheckMemory = std::size_t{256} << 20;

struct CheckOutOfMemory {};
[[noreturn]] void LeaveCheck() { throw CheckOutOfMemory{}; }

enum class Checked { Yes, Failed, TooLarge };

// The compiler's notes on a program: it is loaded and compiled, not run.
Checked CompileNotes(const std::string& path, const std::vector<std::uint8_t>& file,
                     std::vector<CompileNote>& notes) {
  if (!MemoryStart()) return Checked::Failed;
  MemorySetOutOfMemoryHandler(LeaveCheck);
  MemorySetLimit(kCheckMemory);
  Checked checked = Checked::Failed;
  try {
    Runtime runtime;
    StartResult loaded = LoadProgramBytes(runtime, path, file);
    if (!loaded.ok) {
      std::cerr << "arbor: " << loaded.message << '\n';
    } else {
      CollectCompileNotes(&notes);
      if (CompileProgram(runtime.image, runtime.values)) checked = Checked::Yes;
      CollectCompileNotes(nullptr);
      if (checked != Checked::Yes) std::cerr << "arbor: " << path << ": damaged PROGRAM group: nesting too deep for the stack\n";
    }
  } catch (const CheckOutOfMemory&) {
    CollectCompileNotes(nullptr);
    std::cerr << "arbor: " << path << ": not checked: its values take more than "
              << (kCheckMemory >> 20) << " MiB\n";
    notes.clear();
    checked = Checked::TooLarge;
  }
  MemorySetLimit(0);
  MemorySetOutOfMemoryHandler(OutOfMemory);
  return checked;
}

}  // namespace

bool BuildSourceFile(const std::string& path, std::vector<std::uint8_t>& image) {
  std::vector<SourcePlace> places;
  return BuildSource(path, image, places);
}

namespace {

// Source gives each warning the line of its node; an image its place in the
// tree.
int PrintNotes(const std::string& path, const std::vector<std::uint8_t>& file,
               const std::vector<SourcePlace>& places) {
  std::vector<CompileNote> notes;
  switch (CompileNotes(path, file, notes)) {
    case Checked::Yes: break;
    case Checked::Failed: return -1;
    case Checked::TooLarge: return -2;
  }
  for (const CompileNote& note : notes) {
    if (note.node >= 0 && static_cast<std::size_t>(note.node) < places.size())
      std::cerr << path << ':' << places[static_cast<std::size_t>(note.node)].line << ':'
                << places[static_cast<std::size_t>(note.node)].column << ": warning: " << note.message << '\n';
    else
      std::cerr << path << ": PROGRAM node " << note.node << ": warning: " << note.message << '\n';
  }
  return static_cast<int>(notes.size());
}

}  // namespace

int PrintCompileWarnings(const std::string& path) {
  std::vector<std::uint8_t> file;
  std::vector<SourcePlace> places;
  std::string reason;
  if (IsSourceFile(path)) {
    if (!BuildSource(path, file, places)) return -1;
  } else if (!ReadProgramFile(path, file, reason)) {
    std::cerr << "arbor: " << path << ": " << reason << '\n';
    return -1;
  }
  return PrintNotes(path, file, places);
}

int RunCheck(const std::string& program) {
  const int warnings = PrintCompileWarnings(program);
  if (warnings == -2) return kExitOutOfMemory;
  if (warnings < 0) return IsSourceFile(program) ? 1 : kExitDamagedImage;
  return warnings == 0 ? 0 : 1;
}

int RunBuild(const BuildOptions& options) {
  std::vector<std::uint8_t> image;
  std::vector<SourcePlace> places;
  if (!BuildSource(options.source, image, places)) return 1;
  // What the compiler will leave out is worth knowing while writing.
  PrintNotes(options.source, image, places);
  if (options.executable) image = WrapInExecutable(image);
  std::string reason;
  if (!WriteFile(options.output, AsChars(image), reason)) {
    std::cerr << "arbor: " << options.output << ": cannot write the image: " << reason << '\n';
    return 1;
  }
  return 0;
}

int RunDump(const DumpOptions& options) {
  std::vector<std::uint8_t> file;
  std::string reason;
  ImageLocation where;
  // Source is dumped as the image it builds: the canonical form of a program.
  if (IsSourceFile(options.program)) {
    if (!BuildSourceFile(options.program, file)) return 1;
  } else if (!ReadProgramFile(options.program, file, reason)) {
    std::cerr << "arbor: " << options.program << ": " << reason << '\n';
    return kExitDamagedImage;
  }
  if (!LocateImage(file, where, reason)) {
    std::cerr << "arbor: " << options.program << ": " << reason << '\n';
    return kExitDamagedImage;
  }
  Bytes image = Bytes(file).subspan(where.offset, where.size);
  // Media and the groups the player does not read go into files beside the
  // output; on standard output they are written inline.
  DumpFileWriter write_group;
  DumpPictureWriter write_picture;
  if (!options.output.empty()) {
    fs::path out(options.output);
    write_picture = [out](Group group, std::uint32_t index, const std::vector<std::uint8_t>& file) -> std::string {
      const char* kind = group == Group::Picture  ? ".icon"
                         : group == Group::Sprite ? ".sprite"
                         : group == Group::Sound  ? ".sound"
                         : group == Group::Music  ? ".music"
                                                  : ".picture";
      const char* extension = group == Group::Sound ? ".wav" : group == Group::Music ? ".mid" : ".png";
      std::string name = out.stem().string() + kind + std::to_string(index) + extension;
      return WriteFile((out.parent_path() / name).string(), AsChars(file)) ? name : std::string();
    };
  }
  if (!options.output.empty()) {
    fs::path out(options.output);
    write_group = [out](Group group, const std::vector<std::uint8_t>& bytes) -> std::string {
      std::string label = GroupLabel(static_cast<int>(group));
      for (char& c : label) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string name = out.stem().string() + "." + label + ".bin";
      fs::path path = out.parent_path() / name;
      return WriteFile(path.string(), AsChars(bytes)) ? name : std::string();
    };
  }
  std::string text;
  if (!DumpProgramImage(image, write_group, write_picture, text, reason)) {
    std::cerr << "arbor: " << options.program << ": " << reason << '\n';
    return kExitDamagedImage;
  }
  if (options.output.empty()) {
    std::cout << text;
    return 0;
  }
  if (!WriteFile(options.output, text, reason)) {
    std::cerr << "arbor: " << options.output << ": cannot write: " << reason << '\n';
    return 1;
  }
  return 0;
}

}  // namespace arbor::cli
