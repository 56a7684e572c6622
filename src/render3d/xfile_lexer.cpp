// The tokens of a model: text (words, numbers, braces and separators, with
// comments) or binary (16-bit token codes with counted names, strings and
// lists of integers or floats), and the header that says which.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "render3d/detail/xfile_data.h"

namespace arbor::xfile {
namespace {

// Indexed by Type: TypeOfWord casts a word's position to Type, so the order must follow the enum,
// with "template" last at kTemplateKeyword.
constexpr std::array<std::string_view, kTemplateKeyword + 1> kWords = {
    "Header", "Vector", "Coords2d", "Quaternion", "Matrix4x4", "ColorRGBA", "ColorRGB", "IndexedColor",
    "Boolean", "Boolean2d", "Material", "TextureFilename", "MeshFace", "MeshFaceWraps", "MeshTextureCoords",
    "MeshNormals", "MeshVertexColors", "MeshMaterialList", "Mesh", "FrameTransformMatrix", "Frame", "FloatKeys",
    "TimedFloatKeys", "AnimationKey", "AnimationOptions", "Animation", "AnimationSet", "Patch", "PatchMesh",
    "VertexDuplicationIndices", "XSkinMeshHeader", "SkinWeights", "template"};

// Binary token codes.
enum : std::uint16_t {
  kTokName = 1, kTokString = 2, kTokInteger = 3, kTokGuid = 5, kTokIntegerList = 6, kTokFloatList = 7,
  kTokOpenBrace = 10, kTokCloseBrace = 11, kTokComma = 19, kTokSemicolon = 20, kTokTemplate = 31,
};

// Only ASCII a to z are folded, so other bytes must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

// E and e continue a number (for exponents) but cannot start one, so a word beginning with e peeks
// as a Name.
bool IsNumberChar(std::uint8_t c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e'; }
bool StartsNumber(std::uint8_t c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }
// Any byte from 33 up that is not listed punctuation, bytes of 128 and above included; digits may
// continue a name, though one starting with a digit peeks as a Number.
bool IsNameChar(std::uint8_t c) { return c >= 33 && !std::strchr("{},;\"<>[]()", c); }

// Non-finite values give 0. A negative value goes through int64, so -1 gives 4294967295, and a
// clamped 1e19 from TextNumber gives 4294967295.
std::uint32_t ToU32(double v) {
  if (!std::isfinite(v)) return 0;
  // Negative values wrap as the file's 32-bit integers would.
  v = std::clamp(v, -4294967296.0, 4294967295.0);
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(v));
}

// False rather than reading past the end when the input is shorter than the word.
bool Word(std::span<const std::uint8_t> in, std::size_t at, std::string_view w) {
  return in.size() >= at + w.size() && std::memcmp(in.data() + at, w.data(), w.size()) == 0;
}

}  // namespace

// An exact match is tried first, then the first match ignoring case, so "mesh" gives kMesh; a word
// with neither gives kUnknown.
Type TypeOfWord(std::string_view word) {
  for (std::size_t i = 0; i < kWords.size(); ++i)
    if (kWords[i] == word) return static_cast<Type>(i);
  for (std::size_t i = 0; i < kWords.size(); ++i)
    if (SameIgnoringCase(kWords[i], word)) return static_cast<Type>(i);
  return kUnknown;
}

// Without the "xof" magic the Header defaults come back unchanged. The body start is capped at the
// input size, so the later subspan stays in range.
Header ReadHeader(std::span<const std::uint8_t> in) {
  Header h;
  if (!Word(in, 0, "xof")) return h;
  // "xof 0303txt 0032": the magic, the version, the format and the float size.
  h.body = std::min<std::size_t>(16, in.size());
  if (Word(in, 8, "bin ")) h.encoding = Encoding::Binary;
  if (Word(in, 8, "tzip")) h.compressed = true;
  if (Word(in, 8, "bzip")) h.encoding = Encoding::Binary, h.compressed = true;
  if (Word(in, 12, "0064")) h.float_bytes = 8;
  return h;
}

// Any float size but 8 is read as 4 bytes.
Lexer::Lexer(std::span<const std::uint8_t> bytes, Encoding encoding, int float_bytes)
    : bytes_(bytes), encoding_(encoding), float_bytes_(float_bytes == 8 ? 8 : 4) {}

Token Lexer::Peek() { return encoding_ == Encoding::Text ? PeekText() : PeekBinary(); }

// Leaves pos_ on the token's first byte after skipping bytes below 33 and "#" or "//" comments up
// to the newline; only Skip and the readers consume.
Token Lexer::PeekText() {
  while (pos_ < bytes_.size()) {
    const std::uint8_t c = bytes_[pos_];
    if (c < 33) {
      ++pos_;
    } else if (c == '#' || (c == '/' && pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '/')) {
      while (pos_ < bytes_.size() && bytes_[pos_] != '\n') ++pos_;
    } else {
      break;
    }
  }
  if (pos_ >= bytes_.size()) return Token::End;
  const std::uint8_t c = bytes_[pos_];
  if (c == '{') return Token::Open;
  if (c == '}') return Token::Close;
  if (c == ',' || c == ';') return Token::Separator;
  if (c == '"') return Token::String;
  if (c == '<') return Token::Guid;
  if (StartsNumber(c)) return Token::Number;
  if (IsNameChar(c)) return Token::Name;
  return Token::Other;
}

// Neither reader moves pos_; the callers add the width after a successful read.
bool Lexer::ReadU16(std::uint16_t& v) {
  if (bytes_.size() - pos_ < 2) return false;
  v = static_cast<std::uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
  return true;
}

bool Lexer::ReadU32(std::uint32_t& v) {
  if (bytes_.size() - pos_ < 4) return false;
  std::memcpy(&v, bytes_.data() + pos_, 4);  // little-endian hosts only, as everywhere in the player
  return true;
}

// A 32-bit count followed by that many bytes. ReadU32 has already shown four bytes remain, so the
// subtraction cannot wrap. With 10 bytes left a count of 7 fails (7 > 6). On failure pos_ goes to
// the end, so every later Peek gives End.
bool Lexer::CountedBytes(std::string& out) {
  std::uint32_t count = 0;
  if (!ReadU32(count) || count > bytes_.size() - pos_ - 4) {
    pos_ = bytes_.size();
    return false;
  }
  pos_ += 4;
  out.assign(reinterpret_cast<const char*>(bytes_.data()) + pos_, count);
  pos_ += count;
  return true;
}

// List headers (code and count) are consumed here, unlike other tokens. While list_left_ is above
// 0 each value peeks as a Number with no code of its own. An empty list loops on to the next code.
// A count of 1000 floats of 4 bytes with 40 bytes left becomes 10.
Token Lexer::PeekBinary() {
  for (;;) {
    if (list_left_ > 0) return Token::Number;
    std::uint16_t code = 0;
    if (!ReadU16(code)) return Token::End;
    if (code != kTokIntegerList && code != kTokFloatList) break;
    // A list: its values are read one by one; a count past the end of the
    // input shrinks to what is there.
    pos_ += 2;
    std::uint32_t count = 0;
    if (!ReadU32(count)) {
      pos_ = bytes_.size();
      return Token::End;
    }
    pos_ += 4;
    list_floats_ = code == kTokFloatList;
    const std::size_t size = list_floats_ ? static_cast<std::size_t>(float_bytes_) : 4;
    list_left_ = std::min<std::size_t>(count, (bytes_.size() - pos_) / size);
  }
  // The loop broke only after this same read succeeded.
  std::uint16_t code = 0;
  ReadU16(code);
  switch (code) {
    case kTokName:
    case kTokTemplate: return Token::Name;
    case kTokString: return Token::String;
    case kTokInteger: return Token::Number;
    case kTokGuid: return Token::Guid;
    case kTokOpenBrace: return Token::Open;
    case kTokCloseBrace: return Token::Close;
    case kTokComma:
    case kTokSemicolon: return Token::Separator;
    default:
      // Punctuation and the type words of template declarations carry nothing.
      if ((code >= 12 && code <= 18) || (code >= 40 && code <= 53)) return Token::Other;
      // Once pos_ is at the end, Peek gives End from then on.
      pos_ = bytes_.size();  // not a token: the rest cannot be read
      return Token::End;
  }
}

// A view into the input bytes: it is only valid while they live.
std::string_view Lexer::TextRun(std::size_t start) const {
  return {reinterpret_cast<const char*>(bytes_.data()) + start, pos_ - start};
}

// Consumes one whole token of any kind. A binary GUID is its 2-byte code plus 16 bytes. A text
// string or GUID runs to its closing character, or to the end when unterminated.
void Lexer::Skip() {
  const Token t = Peek();
  if (t == Token::End) return;
  if (encoding_ == Encoding::Binary) {
    double unused = 0;
    std::string text;
    if (t == Token::Number) ReadBinaryNumber(unused);
    else if (t == Token::Name) Name(text);
    else if (t == Token::String) String(text);
    else if (t == Token::Guid) pos_ = std::min(bytes_.size(), pos_ + 18);
    else pos_ += 2;
    return;
  }
  const std::uint8_t c = bytes_[pos_];
  if (t == Token::Number) {
    while (pos_ < bytes_.size() && IsNumberChar(bytes_[pos_])) ++pos_;
  } else if (t == Token::Name) {
    while (pos_ < bytes_.size() && IsNameChar(bytes_[pos_])) ++pos_;
  } else if (t == Token::String || t == Token::Guid) {
    const std::uint8_t end = c == '"' ? '"' : '>';
    ++pos_;
    while (pos_ < bytes_.size() && bytes_[pos_] != end) ++pos_;
    pos_ = std::min(bytes_.size(), pos_ + 1);
  } else {
    ++pos_;
  }
}

// Text names are the run of name bytes. A binary template code yields "template" with no counted
// bytes after it.
bool Lexer::Name(std::string& out) {
  if (Peek() != Token::Name) return false;
  if (encoding_ == Encoding::Text) {
    const std::size_t start = pos_;
    Skip();
    out.assign(TextRun(start));
    return true;
  }
  std::uint16_t code = 0;
  ReadU16(code);
  pos_ += 2;
  if (code == kTokTemplate) {
    out = "template";
    return true;
  }
  if (!CountedBytes(out)) return false;
  return true;
}

// A Name is accepted where a string is expected. For `"a.bmp";` start is past the opening quote
// and Skip stops past the closing one, so the result is a.bmp. An unterminated string runs to the
// end of input.
bool Lexer::String(std::string& out) {
  const Token t = Peek();
  if (t == Token::Name) return Name(out);
  if (t != Token::String) return false;
  if (encoding_ == Encoding::Text) {
    const std::size_t start = pos_ + 1;
    Skip();
    const std::size_t end = pos_ > start && bytes_[pos_ - 1] == '"' ? pos_ - 1 : pos_;
    out.assign(reinterpret_cast<const char*>(bytes_.data()) + start, end - start);
    return true;
  }
  pos_ += 2;
  if (!CountedBytes(out)) return false;
  // Its terminator: a separator token, written by some as 32 bits.
  std::uint16_t code = 0;
  // Skips one separator code and, if a zero 16-bit word follows, that too.
  if (ReadU16(code) && (code == kTokComma || code == kTokSemicolon)) {
    pos_ += 2;
    if (ReadU16(code) && code == 0) pos_ += 2;
  }
  return true;
}

bool Lexer::Open() {
  if (Peek() != Token::Open) return false;
  Skip();
  return true;
}

bool Lexer::Close() {
  if (Peek() != Token::Close) return false;
  Skip();
  return true;
}

// Called before each number, so commas and semicolons between values are ignored.
void Lexer::SkipSeparators() {
  while (Peek() == Token::Separator) Skip();
}

// Assumes Peek returned Number. List values are 4-byte integers or floats of float_bytes_;
// PeekBinary capped list_left_ so these copies stay in the input. Otherwise a single integer
// token: its code, then 32 bits.
bool Lexer::ReadBinaryNumber(double& out) {
  if (list_left_ > 0) {
    --list_left_;
    if (!list_floats_) {
      std::uint32_t v = 0;
      ReadU32(v);
      pos_ += 4;
      out = v;
    } else if (float_bytes_ == 8) {
      double d = 0;
      std::memcpy(&d, bytes_.data() + pos_, 8);
      pos_ += 8;
      out = d;
    } else {
      float f = 0;
      std::memcpy(&f, bytes_.data() + pos_, 4);
      pos_ += 4;
      out = f;
    }
    return true;
  }
  pos_ += 2;  // an integer token
  std::uint32_t v = 0;
  if (!ReadU32(v)) {
    pos_ = bytes_.size();
    return false;
  }
  pos_ += 4;
  out = v;
  return true;
}

// A run of number characters; for an integer a decimal point ends the
// integer part and what follows is skipped.
bool Lexer::TextNumber(bool integer, double& out) {
  // Skip consumes the run first. For integers the digits stop at the first other character, so
  // "-12.7" gives -12 (4294967284 after ToU32) and "3e2" gives 3. The value is capped at 1e19 so
  // long runs stay finite.
  const std::size_t start = pos_;
  Skip();
  std::string_view run = TextRun(start);
  out = 0;
  if (integer) {
    std::size_t i = 0;
    const bool negative = !run.empty() && run[0] == '-';
    if (!run.empty() && (run[0] == '-' || run[0] == '+')) ++i;
    double v = 0;
    for (; i < run.size() && run[i] >= '0' && run[i] <= '9'; ++i) v = std::min(v * 10 + (run[i] - '0'), 1e19);
    out = negative ? -v : v;
    return true;
  }
  // std::from_chars rejects a leading '+'. An invalid or out-of-range run (such as "." alone)
  // leaves the result at 0.
  if (!run.empty() && run[0] == '+') run.remove_prefix(1);
  float f = 0;
  if (std::from_chars(run.data(), run.data() + run.size(), f).ec == std::errc()) out = f;
  return true;
}

// False when the next non-separator token is not a number; that token is left unread.
bool Lexer::Int(std::uint32_t& out) {
  SkipSeparators();
  if (Peek() != Token::Number) return false;
  double v = 0;
  if (!(encoding_ == Encoding::Text ? TextNumber(true, v) : ReadBinaryNumber(v))) return false;
  out = ToU32(v);
  return true;
}

bool Lexer::Float(float& out) {
  SkipSeparators();
  if (Peek() != Token::Number) return false;
  double v = 0;
  if (!(encoding_ == Encoding::Text ? TextNumber(false, v) : ReadBinaryNumber(v))) return false;
  // Doubles past the float range become infinite (a plain cast would be undefined).
  if (std::fabs(v) > std::numeric_limits<float>::max()) v = std::copysign(HUGE_VAL, v);
  out = static_cast<float>(v);
  return true;
}

}  // namespace arbor::xfile
