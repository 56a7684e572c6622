// Turns a checked program image into the value lists and node tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "interp/value_lists.h"
#include "startup/image_container.h"
#include "startup/locale.h"
#include "startup/node_table.h"
#include "system/mapped_file.h"
#include "values/text.h"

namespace arbor {

// Where each language row's texts are and how far reading has got. All
// offsets are into the TEXT group and were checked when the image was loaded.
struct TextCursors {
  static constexpr std::int64_t kNone = -1;
  std::array<std::int64_t, kLanguageRows> block_start{};  // first text of the row's block
  std::array<std::int64_t, kLanguageRows> cursor{};
  std::int32_t counter = 0;  // the number of the next text
  std::int32_t count = 0;    // texts per language block

  void Rewind();  // every cursor back to its block's first text, counter 0
};

struct ImageState {
  // The image, or the whole file that holds it (an executable: the image is
  // its program section, used where it lies rather than copied out); media
  // values point into it. A file read from disk is mapped when it can be,
  // else its bytes are here.
  std::vector<std::uint8_t> bytes;
  hostfs::MappedFile mapped;
  std::size_t image_offset = 0;
  std::size_t image_size = SIZE_MAX;  // up to the end of the file
  ImageLayout layout;
  NodeTable global, local, program;
  TextCursors text;
  std::int32_t texts_end = 0;         // end of the loaded texts in the text list
  std::int32_t global_lists_end = 0;  // end of the global text list elements

  // The whole file: the mapping, or `bytes` when nothing is mapped.
  Bytes File() const { return mapped.empty() ? Bytes(bytes) : mapped.Bytes(); }

  // The image's bytes within the file (clamped to them).
  Bytes Image() const {
    const Bytes all = File();
    const std::size_t offset = image_offset < all.size() ? image_offset : all.size();
    return all.subspan(offset, image_size < all.size() - offset ? image_size : all.size() - offset);
  }
};

// Loads the image in `state.Image()` into `values`. On a damaged image returns
// false with `reason` naming the group or record; nothing outside the image
// is ever read.
bool LoadImage(ImageState& state, ValueLists& values, std::string& reason);

// The next text of the TEXT group in the selected language (with the
// fallback rows), numbered by the text counter; every row's cursor advances.
Text ReadNextText(ImageState& state);

// The number that a literal's subtree spells (digits, "-", ".", "E"), or,
// when it spells nothing, the literal's name text.
double SpellNumberLiteral(const NodeTable& table, int node, const ValueList<Text>& texts);

}  // namespace arbor
