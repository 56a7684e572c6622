// Writes program images (and wraps them in a minimal Windows executable), so
// that tests and the source format can produce programs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "startup/image.h"
#include "values/byte_order.h"

namespace arbor {

// A node of a tree as the writer takes it; flags for children and siblings
// are derived from the shape.
struct NodeSpec {
  std::uint32_t element_id = 0;
  std::uint32_t ref_group = 0;
  std::uint32_t ref_index = 0;
  std::int32_t data_group = -1;
  std::int32_t data_index = -1;
  std::int32_t name = -1;
  bool off = false;
  std::uint32_t editor = 0;
  std::uint32_t extra_flags = 0;  // editor bits kept as they are
  std::vector<NodeSpec> children;
};

class ImageWriter {
 public:
  ImageWriter();

  void SetScrambled(bool scrambled) { scrambled_ = scrambled; }  // a "REL" image
  void SetToolValue(std::uint32_t value) { tool_value_ = value; }

  // Values; each returns the index of the new record in its group.
  std::int32_t AddNumber(double value);
  std::int32_t AddBoolean(bool value);
  // Texts: a language block per AddLanguage, and one text per AddText with
  // its wording in each language, in the order the languages were added
  // (missing ones are empty).
  void AddLanguage(std::uint32_t primary_id, std::uint32_t code_page);
  std::int32_t AddTextInLanguages(const std::vector<std::string>& by_language);
  std::int32_t AddText(const std::string& text) { return AddTextInLanguages({text}); }

  // Appends a tree (the root and its subtree) to GLOBAL, LOCAL or PROGRAM;
  // returns the index of its root.
  std::int32_t AddTree(Group tree, const NodeSpec& root);
  std::int32_t NodeCount(Group tree) const;

  // A record of a media group, given whole (its size fields included).
  std::int32_t AddRecord(Group group, const std::vector<std::uint8_t>& record);

  // Replaces a group's bytes and entry fields outright (for damaged images
  // and groups the player carries without reading).
  void SetGroup(Group group, std::vector<std::uint8_t> bytes, std::uint32_t count,
                std::uint32_t extra1 = 0, std::uint32_t extra2 = 0);

  std::vector<std::uint8_t> Build() const;

 private:
  struct GroupBuffer {
    std::vector<std::uint8_t> bytes;
    std::uint32_t count = 0;
    std::uint32_t extra1 = 0;
    std::uint32_t extra2 = 0;
    bool raw = false;
  };
  struct Language {
    std::uint32_t id;
    std::uint32_t code_page;
  };
  void Flatten(GroupBuffer& group, const NodeSpec& node, bool has_next);
  std::vector<std::uint8_t> TextGroup() const;

  std::array<GroupBuffer, kGroupCount> groups_;
  std::array<std::int32_t, kGroupCount> last_root_ = MakeLastRoots();
  static std::array<std::int32_t, kGroupCount> MakeLastRoots() {
    std::array<std::int32_t, kGroupCount> roots;
    roots.fill(-1);
    return roots;
  }
  std::vector<Language> languages_;
  std::vector<std::vector<std::string>> texts_;
  bool scrambled_ = false;
  std::uint32_t tool_value_ = 2220;
};


// A minimal 32-bit Windows executable whose only data is the image in a
// section named ".lmbprg" (after a dummy ".text" section when asked).
std::vector<std::uint8_t> WrapInExecutable(const std::vector<std::uint8_t>& image,
                                           bool with_code_section = true);

}  // namespace arbor
