#include "controls/rich_text_reader.h"

#include <algorithm>
#include <array>
#include <utility>

namespace arbor {
namespace {

// Destinations whose text is not part of the document's body.
constexpr std::array<std::string_view, 14> kSkippedDestinations = {
    "fonttbl", "stylesheet", "info",    "pict",    "object",  "header",  "headerl",
    "headerr", "headerf",    "footer",  "footerl", "footerr", "footerf", "nonshppict"};

// Words that stand for one character.
constexpr std::array<std::pair<std::string_view, char32_t>, 13> kCharacterWords = {{
    {"par", '\n'}, {"line", '\n'}, {"tab", '\t'}, {"emdash", 0x2014}, {"endash", 0x2013},
    {"bullet", 0x2022}, {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C},
    {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005}}};

// The pages \ansicpg may name: the Windows ANSI pages.
bool IsAnsiCodePage(std::int32_t page) {
  return page == 874 || page == 932 || page == 936 || page == 949 || page == 950 ||
         (page >= 1250 && page <= 1258);
}

// Half-points to pixels at 96 dots per inch, rounded: N / 2 * 96 / 72.
std::int32_t HalfPointsToPixels(std::int32_t half_points) {
  return (4 * half_points + 3) / 6;
}

}  // namespace

RichDocument RtfReader::Read() {
  for (RtfToken token = scanner_.Next(); token.kind != RtfToken::Kind::kEnd; token = scanner_.Next())
    Handle(token);
  return out_.Finish();
}

void RtfReader::Handle(const RtfToken& token) {
  using Kind = RtfToken::Kind;
  if (token.kind == Kind::kOpen) return Open();
  if (token.kind == Kind::kClose) return Close();
  const bool at_start = std::exchange(group_start_, false);
  // The replacement for a \uN character: a byte, escape or word each count one.
  if (replacements_ > 0) {
    --replacements_;
    return;
  }
  switch (token.kind) {
    case Kind::kByte:
    case Kind::kHex:
      return Byte(token.byte);
    case Kind::kSymbol:
      if (token.byte == '*' && at_start && OwnGroup()) Current().destination = Destination::kSkip;
      return Symbol(token.byte);
    case Kind::kWord:
      return Word(token);
    default:
      return;
  }
}

void RtfReader::Open() {
  replacements_ = 0;
  group_start_ = true;
  if (overflow_ > 0 || groups_.size() > kMaxDepth) {
    ++overflow_;
    return;
  }
  groups_.push_back(Current());
}

// A '}' without its '{' is ignored.
void RtfReader::Close() {
  replacements_ = 0;
  group_start_ = false;
  if (overflow_ > 0) {
    --overflow_;
    return;
  }
  if (groups_.size() <= 1) return;
  const Destination closed = Current().destination;
  groups_.pop_back();
  if (closed == Destination::kColourTable && Current().destination != Destination::kColourTable)
    colours_.EndTable();
}

void RtfReader::Byte(unsigned char byte) {
  const Destination destination = Current().destination;
  if (destination == Destination::kText) {
    out_.SetLooks(Looks());
    out_.AddByte(byte);
  } else if (destination == Destination::kColourTable && byte == ';') {
    colours_.EndEntry();
  }
}

void RtfReader::Symbol(unsigned char symbol) {
  switch (symbol) {
    case '\\':
    case '{':
    case '}':
      return Byte(symbol);
    case '~':
      return Character(0x00A0);  // non-breaking space
    case '_':
      return Character(0x2011);  // non-breaking hyphen
    default:
      return;  // \- (optional hyphen), \* and the rest show nothing
  }
}

void RtfReader::Word(const RtfToken& token) {
  if (DestinationWord(token.word) || LooksWord(token)) return;
  const Destination destination = Current().destination;
  if (destination == Destination::kColourTable) {
    colours_.Component(token.word, token.param);
  } else if (token.word == "ansicpg" && !code_page_named_ && IsAnsiCodePage(token.param)) {
    code_page_named_ = out_.SetCodePage(static_cast<std::uint32_t>(token.param));
  } else if (token.word == "uc") {
    Current().unicode_skip = std::max(0, token.param);
  } else if (token.word == "u" && token.has_param) {
    Unicode(token.param);
  } else {
    CharacterWord(token);
  }
}

// The group that holds a destination word is skipped (or, for the colour
// table, collected). Outside every group or past the depth cap it is ignored,
// so a stray word cannot hide the rest of the text.
bool RtfReader::DestinationWord(std::string_view word) {
  const bool colours = word == "colortbl";
  if (!colours && std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), word) ==
                      kSkippedDestinations.end())
    return false;
  if (!OwnGroup() || Current().destination != Destination::kText) return true;
  Current().destination = colours ? Destination::kColourTable : Destination::kSkip;
  if (colours) colours_.Clear();
  return true;
}

bool RtfReader::LooksWord(const RtfToken& token) {
  Group& group = Current();
  const bool on = !token.has_param || token.param != 0;
  const std::string_view word = token.word;
  if (word == "b") {
    group.bold = on;
  } else if (word == "i") {
    group.italic = on;
  } else if (word == "ul" || word == "ulw" || word == "uld" || word == "uldb" || word == "uldash") {
    group.underline = on;
  } else if (word == "ulnone") {
    group.underline = false;
  } else if (word == "fs") {
    group.half_points = token.has_param ? std::clamp(token.param, 1, 3276) : 24;
  } else if (word == "cf") {
    group.colour = token.param;
  } else if (word == "plain") {
    group.bold = group.italic = group.underline = false;
    group.half_points = group.colour = 0;
  } else {
    return false;
  }
  return true;
}

bool RtfReader::CharacterWord(const RtfToken& token) {
  for (const auto& [word, code_point] : kCharacterWords) {
    if (token.word == word) {
      Character(code_point);
      return true;
    }
  }
  return false;
}

// A signed 16-bit UTF-16 unit; the next \ucN characters are its stand-in
// for readers without Unicode.
void RtfReader::Unicode(std::int32_t value) {
  if (value < 0) value += 65536;
  const bool valid = value >= 0 && value <= 0xFFFF;
  if (Current().destination == Destination::kText) {
    out_.SetLooks(Looks());
    out_.AddUnit(valid ? static_cast<char16_t>(value) : u'\uFFFD');
  }
  replacements_ = Current().unicode_skip;
}

void RtfReader::Character(char32_t code_point) {
  if (Current().destination != Destination::kText) return;
  out_.SetLooks(Looks());
  out_.AddCodePoint(code_point);
}

RichLooks RtfReader::Looks() const {
  const Group& group = groups_.back();
  RichLooks looks;
  looks.bold = group.bold;
  looks.italic = group.italic;
  looks.underline = group.underline;
  looks.height_px = group.half_points > 0 ? HalfPointsToPixels(group.half_points) : 0;
  if (const std::optional<std::uint32_t> rgb = colours_.Lookup(group.colour)) {
    looks.coloured = true;
    looks.rgb = *rgb;
  }
  return looks;
}

}  // namespace arbor
