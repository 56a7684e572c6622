// The player's own tables of the single-byte code pages, generated from ICU
// (scripts/code_pages/make_tables), so that a run converting texts of these
// pages never loads ICU. They give exactly what ICU's converters give.
#pragma once

#include <cstdint>

namespace arbor {

// A character that writes as a byte: `exact` when the byte reads back as it
// (otherwise a near match, written only when near matches are allowed).
struct CodePageWrite {
  std::uint32_t code_point;
  std::uint8_t byte;
  std::uint8_t exact;
};

struct CodePointRange {
  std::uint32_t first, last;
};

struct CodePageTable {
  std::uint32_t code_page;
  char16_t reads[256];        // a byte the page leaves undefined reads as its substitute
  std::uint8_t exact[256];    // 1: the byte is one of the page's characters
  std::uint8_t upper[256];    // simple case mapping within the page
  std::uint8_t lower[256];
  const CodePageWrite* writes;  // sorted by code point; others write as '?' or nothing
  std::uint32_t write_count;
};

}  // namespace arbor
