/*
 * Reads and writes a control's text, items, range, position and image through its ControlRecord.
 * Which GTK call applies is chosen by the record's fields (text buffer, entry, list store,
 * adjustment) and then by the control's kind and the widget's GTK type. Each change converts text
 * with ToolkitText and holds a Quiet on the record while it lasts. Range and position are also
 * kept in the record, so the adjustment or progress bar is always set from the clamped values
 * there.
 */
#include "host/desktop/control_content.h"

#include <algorithm>
#include <cstring>

#include "host/desktop/control_style.h"

namespace arbor {
namespace {

using K = ControlKind;

// The side of an image beyond which it is not shown: no control is larger.
constexpr int kLargestImageSide = 32767;
// 2^26 is 67,108,864 pixels, which at four bytes a pixel is 256 MiB.
constexpr std::int64_t kLargestImageArea = std::int64_t{1} << 26;

// Copies a string the toolkit handed over and frees it; null gives an empty string.
std::string Take(gchar* text) {
  std::string s = text ? text : "";
  g_free(text);
  return s;
}

// A record with a list store has a tree view as its main widget.
bool HasList(const ControlRecord& r) { return r.store != nullptr; }
bool IsCombo(const ControlRecord& r) { return r.kind == K::ListCombo || r.kind == K::EditCombo; }

// The label inside a button-like widget, or null when its child is something else.
GtkWidget* CaptionLabel(const ControlRecord& r) {
  GtkWidget* child = GTK_IS_BIN(r.main) ? gtk_bin_get_child(GTK_BIN(r.main)) : nullptr;
  return child && GTK_IS_LABEL(child) ? child : nullptr;
}

void ApplyPosition(ControlRecord& r) {
  if (r.adjustment) gtk_adjustment_set_value(r.adjustment, r.position);
  if (r.kind == K::Progress) {
    // The span is at least 1, so low == high cannot divide by zero; low 0, high 200 and position
    // 50 give a fraction of 0.25.
    const double span = std::max(r.high - r.low, 1);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(r.main), std::clamp((r.position - r.low) / span, 0.0, 1.0));
  }
}

}  // namespace

void SetControlText(ControlRecord& r, const std::string& utf8) {
  const std::string text = ToolkitText(utf8);
  Quiet quiet(r);
  // A new text puts the caret at its start, as the program's edits had it.
  if (r.buffer) {
    gtk_text_buffer_set_text(r.buffer, text.c_str(), static_cast<gint>(text.size()));
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(r.buffer, &start);
    gtk_text_buffer_place_cursor(r.buffer, &start);
  } else if (GtkWidget* entry = r.entry ? r.entry : GTK_IS_ENTRY(r.main) ? r.main : nullptr) {
    gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
    gtk_editable_set_position(GTK_EDITABLE(entry), 0);
  }
  else if (GTK_IS_LABEL(r.main)) gtk_label_set_text(GTK_LABEL(r.main), text.c_str());
  else if (GTK_IS_FRAME(r.main)) gtk_frame_set_label(GTK_FRAME(r.main), text.empty() ? nullptr : text.c_str());
  else if (GtkWidget* label = CaptionLabel(r)) gtk_label_set_text(GTK_LABEL(label), text.c_str());
}

std::string ControlText(const ControlRecord& r) {
  if (r.buffer) {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(r.buffer, &start, &end);
    return Take(gtk_text_buffer_get_text(r.buffer, &start, &end, FALSE));
  }
  if (r.entry) return gtk_entry_get_text(GTK_ENTRY(r.entry));
  if (GTK_IS_ENTRY(r.main)) return gtk_entry_get_text(GTK_ENTRY(r.main));
  // A drop-down list without an edit has the active item's text as its text, which is empty when
  // none is active.
  if (r.kind == K::ListCombo) return Take(gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(r.main)));
  if (GTK_IS_LABEL(r.main)) return gtk_label_get_text(GTK_LABEL(r.main));
  if (GTK_IS_FRAME(r.main)) {
    const char* label = gtk_frame_get_label(GTK_FRAME(r.main));
    return label ? label : "";
  }
  if (GtkWidget* label = CaptionLabel(r)) return gtk_label_get_text(GTK_LABEL(label));
  return {};
}

void AddControlItem(ControlRecord& r, const std::string& utf8) {
  const std::string text = ToolkitText(utf8);
  Quiet quiet(r);
  if (HasList(r)) {
    GtkTreeIter iter;
    gtk_list_store_append(r.store, &iter);
    gtk_list_store_set(r.store, &iter, 0, text.c_str(), -1);
  } else if (IsCombo(r)) {
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(r.main), text.c_str());
  } else if (r.kind == K::Tabs) {
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_show(page);
    // Each tab is an empty page carrying the text as its label.
    gtk_notebook_append_page(GTK_NOTEBOOK(r.main), page, gtk_label_new(text.c_str()));
  }
}

void ClearControlItems(ControlRecord& r) {
  Quiet quiet(r);
  if (HasList(r)) gtk_list_store_clear(r.store);
  else if (IsCombo(r)) gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(r.main));
  else if (r.kind == K::Tabs)
    while (gtk_notebook_get_n_pages(GTK_NOTEBOOK(r.main)) > 0) gtk_notebook_remove_page(GTK_NOTEBOOK(r.main), -1);
}

int ControlItemCount(const ControlRecord& r) {
  if (HasList(r)) return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(r.store), nullptr);
  if (IsCombo(r)) return gtk_tree_model_iter_n_children(gtk_combo_box_get_model(GTK_COMBO_BOX(r.main)), nullptr);
  if (r.kind == K::Tabs) return gtk_notebook_get_n_pages(GTK_NOTEBOOK(r.main));
  return 0;
}

void SelectControlItem(ControlRecord& r, int index) {
  // Any index outside the items becomes -1, which clears the selection of lists and combos but
  // leaves a tab control on its page.
  if (index < -1 || index >= ControlItemCount(r)) index = -1;
  Quiet quiet(r);
  if (HasList(r)) {
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(r.main));
    GtkTreeIter iter;
    if (index < 0) gtk_tree_selection_unselect_all(selection);
    else if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(r.store), &iter, nullptr, index))
      gtk_tree_selection_select_iter(selection, &iter);
  } else if (IsCombo(r)) {
    gtk_combo_box_set_active(GTK_COMBO_BOX(r.main), index);
  } else if (r.kind == K::Tabs && index >= 0) {
    gtk_notebook_set_current_page(GTK_NOTEBOOK(r.main), index);
  }
}

int SelectedControlItem(const ControlRecord& r) {
  if (HasList(r)) {
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(r.main));
    if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return -1;
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    // The list is flat, so the path's first index is the row.
    const int row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return row;
  }
  if (IsCombo(r)) return gtk_combo_box_get_active(GTK_COMBO_BOX(r.main));
  if (r.kind == K::Tabs) return gtk_notebook_get_current_page(GTK_NOTEBOOK(r.main));
  return -1;
}

// The adjustment spans low..high plus a page, so that the thumb's start
// reaches high.
void SetControlRange(ControlRecord& r, int low, int high, int page) {
  r.low = low;
  r.high = std::max(high, low);
  r.page = std::clamp(page, 0, r.high - r.low + 1);
  // The stored position is pulled back into the new range.
  r.position = std::clamp(r.position, r.low, r.high);
  Quiet quiet(r);
  if (r.adjustment) {
    const double step = std::max(1.0, r.page / 10.0);
    gtk_adjustment_configure(r.adjustment, r.position, r.low, double(r.high) + r.page, step,
                             std::max<double>(r.page, step), r.page);
  }
  ApplyPosition(r);
}

void SetControlPosition(ControlRecord& r, int position) {
  r.position = std::clamp(position, r.low, r.high);
  Quiet quiet(r);
  ApplyPosition(r);
}

void SetControlImage(ControlRecord& r, const ControlImage& image) {
  // The old surface is freed first, so an image that does not fit leaves the control with no
  // picture.
  if (r.picture) cairo_surface_destroy(r.picture);
  r.picture = nullptr;
  const bool fits = image.width > 0 && image.height > 0 && image.width <= kLargestImageSide &&
                    image.height <= kLargestImageSide &&
                    std::int64_t{image.width} * image.height <= kLargestImageArea &&
                    image.argb.size() >= static_cast<std::size_t>(image.width) * image.height;
  if (fits) {
    r.picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    unsigned char* data = cairo_image_surface_get_data(r.picture);
    const int stride = cairo_image_surface_get_stride(r.picture);
    for (int y = 0; y < image.height; ++y) {  // premultiplied, as cairo keeps it
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < image.width; ++x) {
        const std::uint32_t p = image.argb[static_cast<std::size_t>(y) * image.width + x];
        const std::uint32_t a = p >> 24;
        // Rounds to the nearest value: alpha 128 with red 255 gives (32,640 + 127) / 255 = 128.
        auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        row[x] = (a << 24) | (mul((p >> 16) & 255) << 16) | (mul((p >> 8) & 255) << 8) | mul(p & 255);
      }
    }
    cairo_surface_mark_dirty(r.picture);
  }
  // An icon button shows its button image, and a control whose main widget is a GtkImage shows the
  // surface directly; other kinds draw r.picture through DrawControlPicture.
  GtkWidget* target = r.kind == K::IconButton ? gtk_button_get_image(GTK_BUTTON(r.main)) : r.main;
  if (target && GTK_IS_IMAGE(target)) gtk_image_set_from_surface(GTK_IMAGE(target), r.picture);
  gtk_widget_queue_draw(r.main);
}

}  // namespace arbor

namespace arbor {

// Stretches the picture over the whole allocation without keeping its aspect, so a 32×32 image in
// a 64×48 control scales by 2 and 1.5. It returns FALSE so the widget's other draw handlers still
// run.
gboolean DrawControlPicture(GtkWidget* widget, cairo_t* cr, gpointer data) {
  const ControlRecord& r = *static_cast<const ControlRecord*>(data);
  if (!r.picture) return FALSE;
  const int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
  const int image_width = cairo_image_surface_get_width(r.picture);
  const int image_height = cairo_image_surface_get_height(r.picture);
  if (width <= 0 || height <= 0) return FALSE;
  cairo_scale(cr, double(width) / image_width, double(height) / image_height);
  cairo_set_source_surface(cr, r.picture, 0, 0);
  cairo_paint(cr);
  return FALSE;
}

}  // namespace arbor
