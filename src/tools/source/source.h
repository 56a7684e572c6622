// Program source: a text form of whole programs that `arbor build` turns
// into a program image and `arbor dump` writes back from one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "startup/image.h"

namespace arbor {

struct SourceError {
  int line = 0;
  int column = 0;
  std::string message;
};

// Reads a group file named by the source (media records kept beside it).
using SourceFileReader =
    std::function<bool(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error)>;

// Builds a program image from source text. `read_file` resolves the files
// that `group ... file "..."` lines name.
bool BuildProgramSource(std::string_view text, const SourceFileReader& read_file,
                        std::vector<std::uint8_t>& image, SourceError& error);

// Where each node of the PROGRAM tree was written: line and column by node
// index (digits spelled for a number literal stand where the literal does).
struct SourcePlace {
  int line = 0;
  int column = 0;
};
bool BuildProgramSource(std::string_view text, const SourceFileReader& read_file,
                        std::vector<std::uint8_t>& image, SourceError& error,
                        std::vector<SourcePlace>& program_places);

// Writes a media or raw group beside the dump; returns the name to put in
// the source, or an empty string when it could not be written (the group
// is then written inline).
using DumpFileWriter = std::function<std::string(Group group, const std::vector<std::uint8_t>& bytes)>;

// Writes record `index` of PICTURE (an icon), BACKGRND (a picture) or
// SPRITE as a PNG file, of SOUND as a WAV file, or of MUSIC as a MIDI file, beside the dump; returns the name to put in the source, or an
// empty string when it could not be written (the group is then written
// whole through the DumpFileWriter).
using DumpPictureWriter =
    std::function<std::string(Group group, std::uint32_t index, const std::vector<std::uint8_t>& png)>;

// Writes an image as source text that BuildProgramSource turns back into the
// same bytes. The image must have passed the loader's checks of its layout.
// With a picture writer, icons, pictures, sounds and music whose PNG, WAV or
// MIDI form builds back into the very same record bytes become `icon`,
// `picture`, `sound` and `music` lines.
bool DumpProgramImage(Bytes image, const DumpFileWriter& write_file, const DumpPictureWriter& write_picture,
                      std::string& text, std::string& error);
bool DumpProgramImage(Bytes image, const DumpFileWriter& write_file, std::string& text,
                      std::string& error);

// True when a file's bytes look like program source rather than an image
// or an executable.
bool LooksLikeSource(Bytes file);

}  // namespace arbor
