/*
 * Converts between UTF-8 and UTF-16 by way of code points: Utf8ToUtf16 decodes one sequence at a
 * time with DecodeUtf8 and writes it with AppendUtf16, while Utf16ToUtf8 reads code points with
 * NextCodePoint and writes them with AppendUtf8. The `ok` flag is passed through every decode and
 * is only ever set to false, so a single bad sequence makes the whole conversion return false
 * while the output still carries a substitute for it.
 */
#include "values/utf8.h"

namespace arbor {
namespace {

constexpr char32_t kSubstitute = 0xFFFD;

bool IsLead(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsTrail(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One code point from UTF-8 at `p` (n > 0 bytes left); `used` is how many
// bytes it took. A lead byte narrows its first trail byte's range, which
// rules out overlong forms, surrogates and values past U+10FFFF; an
// ill-formed sequence ends before the first byte that cannot continue it.
char32_t DecodeUtf8(const unsigned char* p, std::size_t n, std::size_t& used, bool& ok) {
  const unsigned lead = p[0];
  used = 1;
  if (lead < 0x80) return lead;
  std::size_t extra;
  unsigned low = 0x80, high = 0xBF;
  char32_t c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    c = lead & 0x0F;
    // After E0 the first trail byte must be A0..BF, which rules out the overlong form E0 80 80
    // (U+0000); after ED it must be 80..9F, which keeps out the surrogates D800..DFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ok = false;
    return kSubstitute;
  }
  for (; used <= extra; ++used) {
    // On failure `used` counts only the bytes accepted so far, so the caller resumes at the byte
    // that broke the sequence: E2 82 41 gives one U+FFFD with used = 2, and then the 41 decodes as
    // 'A'.
    if (used >= n || p[used] < low || p[used] > high) {
      ok = false;
      return kSubstitute;
    }
    c = (c << 6) | (p[used] & 0x3F);
    // Only the first trail byte has a narrowed range; every later one must be 80..BF.
    low = 0x80;
    high = 0xBF;
  }
  return c;
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // 0xD7C0 is 0xD800 minus (0x10000 >> 10): U+1F600 gives 0xD7C0 + 0x7D = 0xD83D, then 0xDC00 |
    // 0x200 = 0xDE00.
    out.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
  }
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool Utf8ToUtf16(std::string_view utf8, std::u16string& out) {
  out.clear();
  // Each code point takes at least as many UTF-8 bytes as UTF-16 units (1 to 1, 4 to 2), so this
  // reservation always suffices.
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  bool ok = true;
  // DecodeUtf8 always sets `used` to at least 1, so the loop advances on every kind of input.
  for (std::size_t i = 0, used = 0; i < utf8.size(); i += used)
    AppendUtf16(out, DecodeUtf8(p + i, utf8.size() - i, used, ok));
  return ok;
}

char32_t NextCodePoint(std::u16string_view wide, std::size_t& pos) {
  // Requires pos < wide.size(); a lead surrogate at the end, or one not followed by a trail, is
  // returned unchanged.
  char32_t c = wide[pos++];
  if (IsLead(c) && pos < wide.size() && IsTrail(wide[pos]))
    c = 0x10000 + ((c - 0xD800) << 10) + (wide[pos++] - 0xDC00);
  return c;
}

bool Utf16ToUtf8(std::u16string_view wide, std::string& out) {
  out.clear();
  out.reserve(wide.size());
  bool ok = true;
  for (std::size_t pos = 0; pos < wide.size();) {
    char32_t c = NextCodePoint(wide, pos);
    // A surrogate can only come back here when it is unpaired, because a valid pair has already
    // been combined into a value of 0x10000 or more.
    if (IsLead(c) || IsTrail(c)) {
      c = kSubstitute;
      ok = false;
    }
    AppendUtf8(out, c);
  }
  return ok;
}

}  // namespace arbor
