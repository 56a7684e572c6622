// The TEXT group: one block of texts per language; the loader takes each
// text from the selected language, or from the fallback languages.
#include <cstdint>
#include <vector>

#include "startup/detail/load_context.h"

namespace arbor {

void TextCursors::Rewind() {
  cursor = block_start;
  counter = 0;
}

namespace {

// Length of the text under a row's cursor; -1 when the row has no block.
std::int64_t TextLengthAt(const ImageState& state, int row) {
  std::int64_t at = state.text.cursor[row];
  if (at == TextCursors::kNone) return -1;
  return ReadU32(state.layout.GroupData(Group::Text).data() + at);
}

int ChooseTextRow(const ImageState& state) {
  for (int row : {g_locale.LanguageIndex, g_locale.FallbackLanguageIndex, kEnglishRow})
    if (TextLengthAt(state, row) > 0) return row;
  for (int row = 0; row < kLanguageRows; ++row)
    if (TextLengthAt(state, row) > 0) return row;
  return -1;
}

}  // namespace

Text ReadNextText(ImageState& state) {
  TextCursors& text = state.text;
  Text result;
  if (text.counter >= text.count) return result;  // every cursor is at its block's end
  Bytes group = state.layout.GroupData(Group::Text);
  int row = ChooseTextRow(state);
  if (row >= 0) {
    const std::uint8_t* at = group.data() + text.cursor[row];
    std::uint32_t length = ReadU32(at);
    std::vector<char> chars(at + 4, at + 4 + length);
    if (state.layout.scrambled)
      for (char& c : chars) c = static_cast<char>(0x7B - static_cast<std::uint8_t>(c));
    result = Text(chars.data(), static_cast<int>(length));
  }
  for (int r = 0; r < kLanguageRows; ++r)
    if (text.cursor[r] != TextCursors::kNone) text.cursor[r] += 4 + TextLengthAt(state, r);
  result.SetIndex(text.counter++);
  return result;
}

namespace detail {

// Walks every language block so that later reads stay inside the group,
// and points each known language's row at its block.
static bool IndexTextBlocks(LoadContext& ctx) {
  ImageState& state = ctx.state;
  const GroupEntry& entry = state.layout.Entry(Group::Text);
  ByteReader in(ctx.Group(Group::Text));
  state.text.block_start.fill(TextCursors::kNone);
  state.text.count = 0;
  if (entry.count > in.Remaining() / 4 && entry.count != 0)
    return ctx.Damaged(Group::Text, std::to_string(entry.count) + " texts cannot fit in its size");
  if (entry.extra2 > in.Remaining() / 8)
    return ctx.Damaged(Group::Text, std::to_string(entry.extra2) + " language blocks cannot fit in its size");
  state.text.count = static_cast<std::int32_t>(entry.count);
  for (std::uint32_t block = 0; block < entry.extra2; ++block) {
    std::uint32_t language, code_page;
    in.U32(language);
    if (!in.U32(code_page))
      return ctx.Damaged(Group::Text, "language block " + std::to_string(block) + " is cut short");
    std::int64_t start = static_cast<std::int64_t>(in.Offset());
    for (std::uint32_t i = 0; i < entry.count; ++i) {
      std::uint32_t length;
      if (!in.U32(length) || !in.Skip(length))
        return ctx.Damaged(Group::Text, "text " + std::to_string(i) + " of language block " +
                                            std::to_string(block) + " runs past the group's end");
      // Texts count their characters in 32 bits.
      if (length > INT32_MAX)
        return ctx.Damaged(Group::Text, "text " + std::to_string(i) + " of language block " +
                                            std::to_string(block) + " is longer than a text can be");
    }
    int row = FindLanguageRow(language);
    if (row >= 0) state.text.block_start[row] = start;
  }
  return true;
}

bool LoadTexts(LoadContext& ctx) {
  if (!IndexTextBlocks(ctx)) return false;
  ctx.state.text.Rewind();
  for (std::int32_t i = 0; i < ctx.state.text.count; ++i)
    ctx.values.texts.Push(ReadNextText(ctx.state));
  return true;
}

}  // namespace detail
}  // namespace arbor
