// The tokens of rich text: group braces, control words with their number,
// control symbols, hex bytes and plain bytes. Raw line breaks are skipped and
// \binN data is passed over, so the reader sees only what carries meaning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace arbor {

struct RtfToken {
  enum class Kind { kEnd, kOpen, kClose, kByte, kHex, kWord, kSymbol };
  Kind kind = Kind::kEnd;
  unsigned char byte = 0;      // kByte, kHex: the byte; kSymbol: the character after '\'
  std::string_view word;       // kWord: its letters
  bool has_param = false;      // kWord: a number followed the letters
  std::int32_t param = 0;      // kWord: saturated to +-1,000,000,000
};

class RtfScanner {
 public:
  explicit RtfScanner(std::string_view rtf) : in_(rtf) {}
  RtfToken Next();

 private:
  bool AtEnd() const { return pos_ >= in_.size(); }
  unsigned char Peek() const { return static_cast<unsigned char>(in_[pos_]); }
  // After a backslash; false when the escape gives nothing (a bad \').
  bool Escape(RtfToken& token);
  RtfToken Word();
  void Param(RtfToken& token);
  bool Hex(RtfToken& token);

  std::string_view in_;
  std::size_t pos_ = 0;
};

}  // namespace arbor
