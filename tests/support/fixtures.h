// Small program images for tests, built with the image writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/image_writer.h"

namespace arbor::test {

// A writer holding the smallest complete program: an English text block and
// an empty main function (GLOBAL function -> LOCAL root -> PROGRAM body).
ImageWriter MinimalProgram();

// A node that declares a variable of a kind with its initial value record.
NodeSpec Variable(std::uint32_t element_id, std::int32_t value_index);
// A number literal spelled by digit nodes ("-", "0".."9", ".", "E").
NodeSpec Literal(const std::string& spelling);
// A list declaration of the given size literal around one variable, with
// optional initial index and step (REAL record indices, -1 for none).
NodeSpec List(const std::string& size, NodeSpec variable, std::int32_t index_value = -1,
              std::int32_t step_value = -1);

// The node bytes of a tree in which each node is the only child of the one
// before: a tree as deep as `ids` is long, built without recursion.
std::vector<std::uint8_t> ChainTree(const std::vector<std::uint32_t>& ids);

// Program source of a function `dive` that calls itself inside `levels`
// nested Abs, counting its bodies in the global `depth`, which the main
// function ends with as its exit code.
std::string RecursionInsideAbs(int levels);

// Media records.
std::vector<std::uint8_t> IconRecord(std::uint32_t packed_size = 4);
std::vector<std::uint8_t> MapRecord(std::uint32_t width, std::uint32_t height,
                                    std::uint32_t icon = 0, std::uint32_t value = 0);
// 32 x 32 pictures: empty packed records, or every pixel `colour` (0 to 255).
std::vector<std::uint8_t> SpriteRecord(std::uint32_t phases, std::uint32_t directions,
                                       std::uint32_t standing = 1, int colour = -1);
std::vector<std::uint8_t> SoundRecord(std::uint16_t format_tag, std::uint32_t data_size,
                                      std::uint16_t extra_size = 0);

// Bytes as hexadecimal digits, as program source's `hex` takes them.
std::string Hex(const std::vector<std::uint8_t>& bytes);

// A fresh temporary directory, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

 private:
  std::string path_;
};

}  // namespace arbor::test
