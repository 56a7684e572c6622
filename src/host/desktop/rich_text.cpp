/*
 * Sets a rich edit control's text and styles its character ranges with GTK text tags. Each run's
 * looks are reduced to a tuple key, so that runs which look alike share one anonymous tag created
 * on first use. Every call replaces the buffer's text, moves the cursor to the start and removes
 * all tags from the buffer's table before applying the new runs. Run offsets are counted in
 * characters and clamped to the new text.
 */
#include "host/desktop/rich_text.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "host/desktop/control_style.h"

namespace arbor {
namespace {

// Larger letters only cost layout time and memory; no control shows them.
constexpr int kLargestHeightPx = 1000;

using Looks = std::tuple<bool, bool, bool, int, bool, std::uint32_t>;

Looks LooksOf(const TextRun& run) {
  // A height of zero or less means no size change; larger heights are capped, so 5000 becomes
  // 1000.
  const int height = run.height_px > 0 ? std::min(run.height_px, kLargestHeightPx) : 0;
  // The colour is masked to 0xRRGGBB and zeroed when the run is not coloured, so runs that differ
  // only in an unused colour get the same key.
  return {run.bold, run.italic, run.underline, height, run.coloured, run.coloured ? run.rgb & 0xFFFFFFu : 0};
}

GtkTextTag* NewTag(GtkTextBuffer* buffer, const Looks& looks) {
  const auto [bold, italic, underline, height, coloured, rgb] = looks;
  // A null name makes an anonymous tag, added to the buffer's tag table.
  GtkTextTag* tag = gtk_text_buffer_create_tag(buffer, nullptr, nullptr);
  if (bold) g_object_set(tag, "weight", PANGO_WEIGHT_BOLD, nullptr);
  if (italic) g_object_set(tag, "style", PANGO_STYLE_ITALIC, nullptr);
  if (underline) g_object_set(tag, "underline", PANGO_UNDERLINE_SINGLE, nullptr);
  if (height > 0) {
    // A font description with only an absolute size sets nothing else.
    PangoFontDescription* size = pango_font_description_new();
    // The size is given in Pango units, that is pixels * PANGO_SCALE.
    pango_font_description_set_absolute_size(size, double(height) * PANGO_SCALE);
    g_object_set(tag, "font-desc", size, nullptr);
    pango_font_description_free(size);
  }
  if (coloured) {
    // Unpacks 0xRRGGBB into 0..1 channels; for example, 0xFF8000 gives 1.0, about 0.502 and 0.0.
    const GdkRGBA colour{(rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0, 1.0};
    g_object_set(tag, "foreground-rgba", &colour, nullptr);
  }
  return tag;
}

// Callback for gtk_text_tag_table_foreach that pushes each tag onto the list.
void CollectTag(GtkTextTag* tag, gpointer list) {
  *static_cast<GSList**>(list) = g_slist_prepend(*static_cast<GSList**>(list), tag);
}

// The buffer's tags are all runs' looks: they go with the text they styled.
void RemoveTags(GtkTextBuffer* buffer) {
  GtkTextTagTable* table = gtk_text_buffer_get_tag_table(buffer);
  GSList* tags = nullptr;
  // Tags are collected first and removed afterwards, so the table is not changed while it is being
  // walked.
  gtk_text_tag_table_foreach(table, CollectTag, &tags);
  for (GSList* t = tags; t; t = t->next) gtk_text_tag_table_remove(table, GTK_TEXT_TAG(t->data));
  g_slist_free(tags);
}

}  // namespace

void SetControlRichText(ControlRecord& r, const std::string& utf8, const std::vector<TextRun>& runs) {
  // Returns silently when there is no buffer or the control is neither RichEdit nor RichMemo.
  if (!r.buffer || (r.kind != ControlKind::RichEdit && r.kind != ControlKind::RichMemo)) return;
  const std::string text = ToolkitText(utf8);
  Quiet quiet(r);
  gtk_text_buffer_set_text(r.buffer, text.c_str(), static_cast<gint>(text.size()));
  GtkTextIter begin;
  gtk_text_buffer_get_start_iter(r.buffer, &begin);
  // The new text starts with the cursor at its beginning.
  gtk_text_buffer_place_cursor(r.buffer, &begin);
  RemoveTags(r.buffer);
  // Run offsets are character offsets, so they are clamped against the character count, not the
  // byte count.
  const int length = gtk_text_buffer_get_char_count(r.buffer);
  std::map<Looks, GtkTextTag*> tags;  // one tag per look, however many runs share it
  for (const TextRun& run : runs) {
    // With length 10, a run 8..15 becomes 8..10, a run 12..20 becomes 10..10 and is skipped, and a
    // reversed run 5..3 becomes 5..5 and is skipped.
    const int start = std::clamp(run.start, 0, length);
    const int end = std::clamp(run.end, start, length);
    if (start == end) continue;
    const Looks looks = LooksOf(run);
    auto it = tags.find(looks);
    // The first run with a new look creates its tag; later runs with that look reuse it.
    if (it == tags.end()) it = tags.emplace(looks, NewTag(r.buffer, looks)).first;
    GtkTextIter from, to;
    gtk_text_buffer_get_iter_at_offset(r.buffer, &from, start);
    gtk_text_buffer_get_iter_at_offset(r.buffer, &to, end);
    gtk_text_buffer_apply_tag(r.buffer, it->second, &from, &to);
  }
}

}  // namespace arbor
