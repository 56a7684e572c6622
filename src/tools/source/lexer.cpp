/*
 * Turns one line of source into tokens with 1-based columns, and turns bytes back into quoted
 * string literals. LexLine measures the leading-space indent, then scans left to right: '#' ends
 * the line, a quote goes to LexString, and a word or number written right before :" becomes the
 * tag of the string that follows. LexString unescapes into Token::text and into pieces that keep
 * \xHH bytes apart from text. QuoteString and QuoteRawBytes write the escapes that LexString
 * reads.
 */
#include "tools/source/lexer.h"

#include <cctype>

namespace arbor::source {

// Bytes 0x80 and up count as letters, so every byte of a UTF-8 sequence stays inside a word
// instead of failing as an unexpected character.
bool IsWordStart(char c) {
  auto u = static_cast<unsigned char>(c);
  return std::isalpha(u) || c == '_' || u >= 0x80;
}

// Digits and '.' may follow the first character, so a dotted name such as a.b lexes as one word.
bool IsWordChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return IsWordStart(c) || std::isdigit(u) || c == '.';
}

namespace {

// Gives 0 to 15 for a hexadecimal digit in either case, or -1 for any other character, which
// LexString reports as a bad \x escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends one unescaped byte to both the flat text and the piece list, starting a new piece only
// when rawness changes: "a\x01b" gives the pieces text "a", raw 01, text "b", while text holds all
// three bytes.
void AddPiece(Token& t, bool raw, char c) {
  if (t.pieces.empty() || t.pieces.back().raw != raw) t.pieces.push_back({raw, {}});
  t.pieces.back().bytes += c;
  t.text += c;
}

// Reads a string starting at the quote; returns the index after it.
bool LexString(std::string_view line, std::size_t& i, Token& t, std::string& error, int& column) {
  ++i;  // the opening quote
  while (i < line.size() && line[i] != '"') {
    char c = line[i];
    if (c != '\\') {
      AddPiece(t, false, c);
      ++i;
      continue;
    }
    if (i + 1 >= line.size()) break;
    char e = line[i + 1];
    // Both the backslash and the escape letter are consumed before the switch, so on an error i -
    // 1 is the 1-based column of the backslash.
    i += 2;
    switch (e) {
      case 'n': AddPiece(t, false, '\n'); break;
      case 'r': AddPiece(t, false, '\r'); break;
      case 't': AddPiece(t, false, '\t'); break;
      case '\\': AddPiece(t, false, '\\'); break;
      case '"': AddPiece(t, false, '"'); break;
      case 'x': {
        // A digit missing past the line's end counts as -1, so a line ending in "\x4" fails
        // instead of reading out of range.
        int hi = i < line.size() ? HexDigit(line[i]) : -1;
        int lo = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
        if (hi < 0 || lo < 0) {
          error = "\\x needs two hexadecimal digits";
          column = static_cast<int>(i) - 1;
          return false;
        }
        // For example \x4F gives 4*16+15 = 79, stored as a raw piece.
        AddPiece(t, true, static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      default:
        error = std::string("unknown escape \\") + e;
        column = static_cast<int>(i) - 1;
        return false;
    }
  }
  // Reached when the line ends before a closing quote; the error column keeps the caller's value,
  // the column of the opening quote.
  if (i >= line.size()) {
    error = "string without its closing quote";
    return false;
  }
  ++i;  // the closing quote
  return true;
}

// True for a digit, or for '-' followed by a digit, '.' or "inf", so -5, -.5 and -inf start
// numbers while a lone '-' is an unexpected character; callers pass only i < size.
bool IsNumberStart(std::string_view line, std::size_t i) {
  auto digit = [&](std::size_t k) { return k < line.size() && std::isdigit(static_cast<unsigned char>(line[k])); };
  if (digit(i)) return true;
  if (line[i] != '-') return false;
  return digit(i + 1) || line.substr(i + 1, 1) == "." || line.substr(i + 1, 3) == "inf";
}

}  // namespace

bool LexLine(std::string_view line, LexedLine& out, std::string& error, int& error_column) {
  out = {};
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  // Only spaces count toward the indent; a tab before the first token is rejected, while tabs
  // between tokens are skipped as whitespace below.
  if (i < line.size() && line[i] == '\t') {
    error = "indent with spaces, not tabs";
    error_column = static_cast<int>(i) + 1;
    return false;
  }
  out.indent = static_cast<int>(i);
  while (i < line.size()) {
    // A token's end is filled in when the scan moves on: in "ab cd" the scan leaves ab at index 2,
    // so its end_column is 3, one past its last character; the check after the loop covers the
    // last token.
    if (!out.tokens.empty() && out.tokens.back().end_column == 0)
      out.tokens.back().end_column = static_cast<int>(i) + 1;
    char c = line[i];
    int column = static_cast<int>(i) + 1;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token t{TokenKind::String, {}, {}, {}, column};
      error_column = column;
      if (!LexString(line, i, t, error, error_column)) return false;
      out.tokens.push_back(std::move(t));
    } else if (IsNumberStart(line, i)) {
      std::size_t start = i++;
      while (i < line.size() && (IsWordChar(line[i]) || line[i] == '-' || line[i] == '+')) ++i;
      std::string number(line.substr(start, i - start));
      // A language given by its id: 5:"..."
      if (i + 1 < line.size() && line[i] == ':' && line[i + 1] == '"') {
        // Skips the colon so LexString starts on the quote, with the number as the string's tag.
        ++i;
        Token t{TokenKind::String, {}, number, {}, column};
        error_column = static_cast<int>(i) + 1;
        if (!LexString(line, i, t, error, error_column)) return false;
        out.tokens.push_back(std::move(t));
      } else {
        out.tokens.push_back({TokenKind::Number, std::move(number), {}, {}, column});
      }
    } else if (IsWordStart(c)) {
      std::size_t start = i;
      while (i < line.size() && IsWordChar(line[i])) ++i;
      std::string word(line.substr(start, i - start));
      // A language tag: word:"..."
      if (i + 1 < line.size() && line[i] == ':' && line[i + 1] == '"') {
        // Skips the colon so LexString starts on the quote, with the word as the string's tag.
        ++i;
        Token t{TokenKind::String, {}, word, {}, column};
        error_column = static_cast<int>(i) + 1;
        if (!LexString(line, i, t, error, error_column)) return false;
        out.tokens.push_back(std::move(t));
      } else {
        out.tokens.push_back({TokenKind::Word, std::move(word), {}, {}, column});
      }
    } else if (c == '=' && i + 1 < line.size() && line[i + 1] == '>') {
      out.tokens.push_back({TokenKind::Symbol, "=>", {}, {}, column});
      i += 2;
    } else if (c == '=' || c == '@' || c == '[' || c == ']' || c == ':' || c == ',') {
      out.tokens.push_back({TokenKind::Symbol, std::string(1, c), {}, {}, column});
      ++i;
    } else {
      error = std::string("unexpected character '") + c + "'";
      error_column = column;
      return false;
    }
  }
  if (!out.tokens.empty() && out.tokens.back().end_column == 0)
    out.tokens.back().end_column = static_cast<int>(i) + 1;
  return true;
}

// Quote, backslash, \n, \r and \t get their named escapes, and other control bytes and DEL become
// \xHH with uppercase digits, so 0x1B becomes \x1B; bytes 0x80 and up are copied, which keeps
// UTF-8 text readable.
std::string QuoteString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          static const char kHex[] = "0123456789ABCDEF";
          out += "\\x";
          out += kHex[u >> 4];
          out += kHex[u & 15];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Only printable ASCII other than quote and backslash is written as itself; every other byte
// becomes \xHH, which LexString reads back as a raw piece.
std::string QuoteRawBytes(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : bytes) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out + "\"";
}

}  // namespace arbor::source
