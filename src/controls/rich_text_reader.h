// Reads rich text token by token: groups keep the character looks, the
// destinations that hold no visible text are skipped, and the colour table
// is collected on the way. Groups past the depth cap are read as text in the
// looks of the last group kept, so nesting costs no recursion and no memory.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "controls/rich_text.h"
#include "controls/rich_text_builder.h"
#include "controls/rich_text_colours.h"
#include "controls/rich_text_scanner.h"

namespace arbor {

class RtfReader {
 public:
  static constexpr std::size_t kMaxDepth = 1000;

  RtfReader(std::string_view rtf, std::uint32_t code_page) : scanner_(rtf), out_(code_page) {}
  RichDocument Read();

 private:
  enum class Destination : std::uint8_t { kText, kColourTable, kSkip };
  struct Group {
    bool bold = false, italic = false, underline = false;
    std::int32_t half_points = 0;  // 0: the control's font
    std::int32_t colour = 0;       // colour table index
    std::int32_t unicode_skip = 1; // \ucN
    Destination destination = Destination::kText;
  };

  Group& Current() { return groups_.back(); }
  bool OwnGroup() const { return overflow_ == 0 && groups_.size() > 1; }
  void Handle(const RtfToken& token);
  void Open();
  void Close();
  void Byte(unsigned char byte);
  void Symbol(unsigned char symbol);
  void Word(const RtfToken& token);
  bool DestinationWord(std::string_view word);
  bool LooksWord(const RtfToken& token);
  bool CharacterWord(const RtfToken& token);
  void Unicode(std::int32_t value);
  void Character(char32_t code_point);
  RichLooks Looks() const;

  RtfScanner scanner_;
  RichTextBuilder out_;
  RtfColourTable colours_;
  std::vector<Group> groups_{Group{}};  // the first is outside every group
  std::uint64_t overflow_ = 0;          // open groups past the depth cap
  std::int32_t replacements_ = 0;       // characters still to skip after \uN
  bool group_start_ = false;            // nothing read yet in the newest group
  bool code_page_named_ = false;
};

}  // namespace arbor
