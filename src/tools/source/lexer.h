// Tokens of one line of program source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace arbor::source {

enum class TokenKind {
  Word,    // letters, digits, '_', '.', and any non-ASCII byte; not starting with a digit
  Number,  // starts with a digit, or '-' then a digit or '.'
  String,  // "...", with escapes; `tag` holds a language tag written as tag:"..."
  Symbol,  // = => @ [ ] : ,
};

struct StringPiece {
  bool raw;           // bytes written as \xHH: taken as they are, not converted
  std::string bytes;  // UTF-8 text when not raw
};

struct Token {
  TokenKind kind;
  std::string text;  // the token as written (for strings: without quotes, unescaped)
  std::string tag;   // strings only: "cs" in cs:"..." (empty when untagged)
  std::vector<StringPiece> pieces;  // strings only
  int column;        // 1-based
  int end_column = 0;  // just past the token
};

struct LexedLine {
  int indent = 0;  // leading spaces
  std::vector<Token> tokens;
};

// Splits a line into tokens; false with a message and column on error.
bool LexLine(std::string_view line, LexedLine& out, std::string& error, int& error_column);

// Writes bytes as a string token (escaping what must be), for the dumper.
// `raw` marks bytes that must be written as \xHH.
std::string QuoteString(std::string_view utf8);
std::string QuoteRawBytes(std::string_view bytes);

bool IsWordStart(char c);
bool IsWordChar(char c);

}  // namespace arbor::source
