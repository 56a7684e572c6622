/*
 * Turns code page bytes, UTF-16 units and code points into one UTF-8 text with a code point count,
 * and splits that count into runs of equal looks. Bytes wait in pending_ until other input, a
 * change of looks or page, the size limit or Finish converts them, so a multibyte character split
 * across AddByte calls still decodes. PutUnit holds a high surrogate until its partner comes, and
 * every character ends in Emit. Finish comes last, as it moves the document out.
 */
#include "controls/rich_text_builder.h"

#include <cstdint>

#include "values/code_page.h"

namespace arbor {
namespace {

// Bytes gathered before a conversion; a character split at this point is
// kept by the converter for the next round.
constexpr std::size_t kPendingLimit = 4096;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

RichTextBuilder::RichTextBuilder(std::uint32_t code_page) {
  // An unknown page falls back to 1252; if that fails too, converter_ stays null and FlushBytes
  // takes each byte as Latin-1.
  if (!SetCodePage(code_page)) SetCodePage(1252);
}

bool RichTextBuilder::SetCodePage(std::uint32_t code_page) {
  UConverter* converter = CodePageConverter(code_page);
  if (!converter) return false;
  // Bytes gathered so far are converted with the old page before the switch.
  FlushBytes(true);
  converter_ = converter;
  ucnv_resetToUnicode(converter_);  // shared: forget another reader's state
  return true;
}

void RichTextBuilder::SetLooks(const RichLooks& looks) {
  // Different looks: all text so far must be emitted before the run closes, so the run ends at the
  // right count.
  if (looks == looks_) return;
  FlushBytes(true);
  FlushSurrogate();
  CloseRun();
  looks_ = looks;
  run_start_ = count_;
}

void RichTextBuilder::AddByte(unsigned char byte) {
  // A high surrogate still waiting can no longer pair, so it becomes U+FFFD first.
  FlushSurrogate();
  pending_ += static_cast<char>(byte);
  if (pending_.size() >= kPendingLimit) FlushBytes(false);
}

void RichTextBuilder::AddUnit(char16_t unit) {
  // Surrogates are not flushed here, so a high and a low unit from two calls still pair up.
  FlushBytes(true);
  PutUnit(unit);
}

void RichTextBuilder::AddCodePoint(char32_t code_point) {
  FlushBytes(true);
  FlushSurrogate();
  Emit(code_point);
}

RichDocument RichTextBuilder::Finish() {
  FlushBytes(true);
  FlushSurrogate();
  CloseRun();
  run_start_ = count_;
  return std::move(document_);
}

void RichTextBuilder::FlushBytes(bool final) {
  // With nothing pending, work remains only on a final flush while the converter may hold part of
  // a character.
  if (pending_.empty() && !(final && converter_holds_bytes_)) return;
  if (converter_) {
    ConvertPending(final);
  } else {
    for (char byte : pending_) PutUnit(static_cast<unsigned char>(byte));
  }
  pending_.clear();
}

void RichTextBuilder::ConvertPending(bool final) {
  const char* source = pending_.data();
  const char* const limit = source + pending_.size();
  UChar buffer[512];
  UErrorCode error = U_BUFFER_OVERFLOW_ERROR;
  // Each pass fills at most 512 units; an overflow means input is left, so the loop repeats from
  // where source stopped.
  while (error == U_BUFFER_OVERFLOW_ERROR) {
    error = U_ZERO_ERROR;
    UChar* target = buffer;
    ucnv_toUnicode(converter_, &target, buffer + std::size(buffer), &source, limit, nullptr, final, &error);
    for (const UChar* unit = buffer; unit < target; ++unit) PutUnit(*unit);
  }
  if (U_FAILURE(error)) ucnv_resetToUnicode(converter_);
  // Only a successful non-final round can leave bytes inside the converter.
  converter_holds_bytes_ = !final && U_SUCCESS(error);
}

void RichTextBuilder::FlushSurrogate() {
  if (high_surrogate_ == 0) return;
  high_surrogate_ = 0;
  Emit(0xFFFD);
}

void RichTextBuilder::PutUnit(char16_t unit) {
  if (IsLowSurrogate(unit) && high_surrogate_ != 0) {
    const char32_t high = high_surrogate_;
    high_surrogate_ = 0;
    // For example 0xD83D then 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    Emit(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
    return;
  }
  FlushSurrogate();
  if (IsHighSurrogate(unit)) {
    high_surrogate_ = unit;
    return;
  }
  Emit(IsLowSurrogate(unit) ? 0xFFFD : unit);
}

// Control characters other than tab and line break would upset the
// control; a text past 2^31 characters could not be addressed by runs.
void RichTextBuilder::Emit(char32_t code_point) {
  if (code_point < 0x20 && code_point != '\t' && code_point != '\n') return;
  if (code_point > 0x10FFFF || IsHighSurrogate(code_point) || IsLowSurrogate(code_point)) code_point = 0xFFFD;
  // Characters past INT32_MAX are dropped so count_ and run positions stay within int32.
  if (count_ == INT32_MAX) return;
  AppendUtf8(document_.utf8, code_point);
  ++count_;
}

// Adjacent runs with equal looks become one; plain ones are not kept.
void RichTextBuilder::CloseRun() {
  // An empty stretch or plain looks add no run, and a run that starts where the last ends with the
  // same looks only extends it.
  if (count_ == run_start_ || looks_.IsPlain()) return;
  std::vector<RichRun>& runs = document_.runs;
  const RichRun run{run_start_, count_, looks_.bold, looks_.italic, looks_.underline,
                    looks_.height_px, looks_.coloured, looks_.rgb};
  const RichRun* last = runs.empty() ? nullptr : &runs.back();
  if (last && last->end == run.start && last->bold == run.bold && last->italic == run.italic &&
      last->underline == run.underline && last->height_px == run.height_px &&
      last->coloured == run.coloured && last->rgb == run.rgb) {
    runs.back().end = run.end;
    return;
  }
  runs.push_back(run);
}

}  // namespace arbor
