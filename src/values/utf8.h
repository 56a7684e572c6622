// UTF-8 and UTF-16, as the host boundary and the code page conversions need
// them. Ill-formed input becomes U+FFFD: one for each maximal ill-formed
// part of UTF-8 (the practice Unicode recommends, as ICU does), one for each
// unpaired surrogate of UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace arbor {

void AppendUtf8(std::string& out, char32_t c);

// Both return false when the input was ill-formed (the output holds the
// U+FFFD substitutes then).
bool Utf8ToUtf16(std::string_view utf8, std::u16string& out);
bool Utf16ToUtf8(std::u16string_view wide, std::string& out);

// The next code point of `wide` from `pos`, moving `pos` past it; an unpaired
// surrogate comes back alone (the caller decides what it is).
char32_t NextCodePoint(std::u16string_view wide, std::size_t& pos);

}  // namespace arbor
