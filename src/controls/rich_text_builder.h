// Builds a rich document's UTF-8 text and its runs: code page bytes are
// gathered and converted together (so double-byte pages work), UTF-16 units
// pair up, and a run closes whenever the looks change.
#pragma once

#include <cstdint>
#include <string>

#include <unicode/ucnv.h>

#include "controls/rich_text.h"

namespace arbor {

struct RichLooks {
  bool bold = false, italic = false, underline = false;
  std::int32_t height_px = 0;
  bool coloured = false;
  std::uint32_t rgb = 0;

  bool IsPlain() const { return *this == RichLooks{}; }
  friend bool operator==(const RichLooks&, const RichLooks&) = default;
};

class RichTextBuilder {
 public:
  explicit RichTextBuilder(std::uint32_t code_page);
  RichTextBuilder(const RichTextBuilder&) = delete;
  RichTextBuilder& operator=(const RichTextBuilder&) = delete;

  // False (and nothing changes) when ICU has no such page.
  bool SetCodePage(std::uint32_t code_page);
  void SetLooks(const RichLooks& looks);
  void AddByte(unsigned char byte);      // a character, or part of one, in the code page
  void AddUnit(char16_t unit);           // UTF-16: surrogate pairs combine
  void AddCodePoint(char32_t code_point);
  RichDocument Finish();

 private:
  void FlushBytes(bool final);
  void ConvertPending(bool final);
  void FlushSurrogate();
  void PutUnit(char16_t unit);
  void Emit(char32_t code_point);
  void CloseRun();

  UConverter* converter_ = nullptr;  // null: bytes read as Latin-1
  std::string pending_;              // code page bytes not yet converted
  bool converter_holds_bytes_ = false;
  char16_t high_surrogate_ = 0;      // 0: none waiting
  RichDocument document_;
  std::int32_t count_ = 0;           // code points in document_.utf8
  RichLooks looks_;
  std::int32_t run_start_ = 0;
};

}  // namespace arbor
