#include "controls/rich_text_scanner.h"

#include <algorithm>

namespace arbor {
namespace {

constexpr std::int32_t kParamLimit = 1'000'000'000;

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

int HexValue(unsigned char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

RtfToken Simple(RtfToken::Kind kind, unsigned char byte = 0) {
  RtfToken token;
  token.kind = kind;
  token.byte = byte;
  return token;
}

}  // namespace

RtfToken RtfScanner::Next() {
  while (!AtEnd()) {
    const unsigned char c = Peek();
    ++pos_;
    if (c == '\r' || c == '\n') continue;
    if (c == '{') return Simple(RtfToken::Kind::kOpen);
    if (c == '}') return Simple(RtfToken::Kind::kClose);
    if (c != '\\') return Simple(RtfToken::Kind::kByte, c);
    RtfToken token;
    if (Escape(token)) return token;
  }
  return Simple(RtfToken::Kind::kEnd);
}

bool RtfScanner::Escape(RtfToken& token) {
  // A backslash that ends the input shows as itself.
  if (AtEnd()) {
    token = Simple(RtfToken::Kind::kByte, '\\');
    return true;
  }
  const unsigned char c = Peek();
  if (IsLetter(c)) {
    token = Word();
    return true;
  }
  ++pos_;
  if (c == '\'') return Hex(token);
  if (c == '\r' || c == '\n') {  // a backslash before a line break is a paragraph mark
    token.kind = RtfToken::Kind::kWord;
    token.word = "par";
    return true;
  }
  token = Simple(RtfToken::Kind::kSymbol, c);
  return true;
}

RtfToken RtfScanner::Word() {
  RtfToken token;
  token.kind = RtfToken::Kind::kWord;
  const std::size_t start = pos_;
  while (!AtEnd() && IsLetter(Peek())) ++pos_;
  token.word = in_.substr(start, pos_ - start);
  Param(token);
  if (!AtEnd() && Peek() == ' ') ++pos_;  // the delimiter belongs to the word
  // \binN: N raw bytes follow, which may hold braces and backslashes.
  if (token.word == "bin" && token.param > 0)
    pos_ += std::min(static_cast<std::size_t>(token.param), in_.size() - pos_);
  return token;
}

void RtfScanner::Param(RtfToken& token) {
  const bool negative = !AtEnd() && Peek() == '-' && pos_ + 1 < in_.size() &&
                        IsDigit(static_cast<unsigned char>(in_[pos_ + 1]));
  if (negative) ++pos_;
  std::int64_t value = 0;  // wide enough for one more digit past the limit
  while (!AtEnd() && IsDigit(Peek())) {
    token.has_param = true;
    value = std::min<std::int64_t>(kParamLimit, value * 10 + (Peek() - '0'));
    ++pos_;
  }
  token.param = static_cast<std::int32_t>(negative ? -value : value);
}

// Two hex digits make a byte. Otherwise the "\'" is dropped and what follows
// reads as ordinary text.
bool RtfScanner::Hex(RtfToken& token) {
  if (in_.size() - pos_ < 2) return false;
  const int high = HexValue(Peek());
  const int low = HexValue(static_cast<unsigned char>(in_[pos_ + 1]));
  if (high < 0 || low < 0) return false;
  pos_ += 2;
  token = Simple(RtfToken::Kind::kHex, static_cast<unsigned char>(high * 16 + low));
  return true;
}

}  // namespace arbor
