#include "source_commands.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "startup/image_container.h"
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
  return read && !head.empty() && LooksLikeSource(head);
}

bool BuildSourceFile(const std::string& path, std::vector<std::uint8_t>& image) {
  std::vector<std::uint8_t> text;
  std::string reason;
  if (!ReadProgramFile(path, text, reason)) {
    std::cerr << "arbor: " << path << ": " << reason << '\n';
    return false;
  }
  SourceError error;
  if (!BuildProgramSource(AsChars(text), ReaderBeside(path), image, error)) {
    std::cerr << path << ':' << error.line << ':' << error.column << ": " << error.message << '\n';
    return false;
  }
  return true;
}

int RunBuild(const BuildOptions& options) {
  std::vector<std::uint8_t> image;
  if (!BuildSourceFile(options.source, image)) return 1;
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
    write_picture = [out](Group group, std::uint32_t index, const std::vector<std::uint8_t>& png) -> std::string {
      const char* kind = group == Group::Picture ? ".icon" : group == Group::Sprite ? ".sprite" : ".picture";
      std::string name = out.stem().string() + kind + std::to_string(index) + ".png";
      return WriteFile((out.parent_path() / name).string(), AsChars(png)) ? name : std::string();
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
