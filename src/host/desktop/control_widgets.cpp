/*
 * Creates the GTK widgets of each control kind and stores in the ControlRecord the ones other code
 * works through: `main` for the acting widget, and `store`, `buffer`, `entry`, `partner` or
 * `adjustment` where a kind has them. BuildControl picks the builder through Content, puts the
 * result in a clip bin as `outer`, adds the arbor-face class that colour providers target, and
 * shows the whole tree. For kinds without a builder it returns false and sets no `outer`.
 * ConnectSignals depends on these fields, for example `buffer` for multi-line edits and a tree
 * view as `main` for lists.
 */
#include "host/desktop/control_widgets.h"

#include "host/desktop/clip_bin.h"

namespace arbor {
namespace {

using K = ControlKind;

GtkWidget* Scrolled(GtkWidget* child, GtkPolicyType horizontal) {
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  // Vertical scrolling appears as needed; the caller chooses the horizontal policy.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), horizontal, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(scrolled), child);
  return scrolled;
}

GtkWidget* Memo(ControlRecord& r, bool wide) {
  r.main = gtk_text_view_new();
  // The wide kind never wraps and scrolls sideways; the others wrap at words or characters and
  // never scroll sideways.
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(r.main), wide ? GTK_WRAP_NONE : GTK_WRAP_WORD_CHAR);
  r.buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(r.main));
  return Scrolled(r.main, wide ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER);
}

// One text column, no headers; long items are cut at the view's edge.
GtkWidget* List(ControlRecord& r) {
  // A single string column; column 0 is the one the item functions read and write.
  r.store = gtk_list_store_new(1, G_TYPE_STRING);
  r.main = gtk_tree_view_new_with_model(GTK_TREE_MODEL(r.store));
  // After this unref the view holds the store's reference, so the store lives exactly as long as
  // the view.
  g_object_unref(r.store);  // the view keeps it
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(r.main), FALSE);
  GtkCellRenderer* cell = gtk_cell_renderer_text_new();
  // -1 appends the column, and its "text" attribute is bound to column 0.
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(r.main), -1, "", cell, "text", 0, nullptr);
  return Scrolled(r.main, GTK_POLICY_AUTOMATIC);
}

GtkWidget* Entry() {
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 0);  // no 150-pixel minimum
  return entry;
}

// An edit line above its list, the list always shown.
GtkWidget* SimpleCombo(ControlRecord& r) {
  // List sets `main` to the tree view and sets `store`, so for this kind `main` is the list, and
  // the edit line stands apart from it in `entry`.
  GtkWidget* list = List(r);
  r.entry = Entry();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The edit line keeps its natural height and the list takes the rest.
  gtk_box_pack_start(GTK_BOX(box), r.entry, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), list, TRUE, TRUE, 0);
  return box;
}

// The given height is that of the open list; the closed box stands at the top.
GtkWidget* DropCombo(ControlRecord& r, bool with_entry) {
  // A combo box text keeps its strings in column 0, the column ModelOf and ControlItemText read.
  r.main = with_entry ? gtk_combo_box_text_new_with_entry() : gtk_combo_box_text_new();
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(r.main));
  // Every cell renderer ellipsizes at the end, so long items do not widen the box.
  for (GList* c = cells; c; c = c->next) g_object_set(c->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
  g_list_free(cells);
  if (with_entry) {
    // With an entry, the combo's child is that GtkEntry; recording it lets the selection and focus
    // code find it.
    r.entry = gtk_bin_get_child(GTK_BIN(r.main));
    gtk_entry_set_width_chars(GTK_ENTRY(r.entry), 0);
  }
  // Top alignment keeps the closed box at its natural height inside the taller area.
  gtk_widget_set_valign(r.main, GTK_ALIGN_START);
  return r.main;
}

GtkWidget* Label(TextAlign align) {
  GtkWidget* label = gtk_label_new(nullptr);
  // Underscores are shown as written, not used as mnemonics.
  gtk_label_set_use_underline(GTK_LABEL(label), FALSE);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  // Left gives 0, Centre 0.5, and any other alignment 1.
  const float x = align == TextAlign::Left ? 0.0f : align == TextAlign::Centre ? 0.5f : 1.0f;
  gtk_label_set_xalign(GTK_LABEL(label), x);
  gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
  gtk_label_set_justify(GTK_LABEL(label), align == TextAlign::Left     ? GTK_JUSTIFY_LEFT
                                          : align == TextAlign::Centre ? GTK_JUSTIFY_CENTER
                                                                       : GTK_JUSTIFY_RIGHT);
  return label;
}

// Radios: the toolkit keeps one member of a group checked, so each has a
// hidden partner that holds the check while it is off. The core keeps
// the program's groups.
GtkWidget* Radio(ControlRecord& r) {
  // The partner never goes into a container, so ref_sink takes its floating reference and the
  // record holds it.
  r.partner = gtk_radio_button_new(nullptr);
  g_object_ref_sink(r.partner);
  r.main = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(r.partner), "");
  // Checking the partner leaves `main` unchecked at the start; ShowCheck later unchecks `main` the
  // same way, by activating the partner.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(r.partner), TRUE);
  return r.main;
}

GtkWidget* Range(ControlRecord& r, GtkOrientation orientation, bool scrollbar) {
  // Value 0, bounds 0..100, step 1, page 10 and page size 0 match the record's default low, high
  // and page.
  r.adjustment = gtk_adjustment_new(0, 0, 100, 1, 10, 0);
  r.main = scrollbar ? gtk_scrollbar_new(orientation, r.adjustment) : gtk_scale_new(orientation, r.adjustment);
  if (!scrollbar) {
    gtk_scale_set_draw_value(GTK_SCALE(r.main), FALSE);
    // Vertical scales are inverted so the low end sits at the bottom; scrollbars keep the
    // toolkit's direction.
    gtk_range_set_inverted(GTK_RANGE(r.main), orientation == GTK_ORIENTATION_VERTICAL);
  }
  return r.main;
}

GtkWidget* Tabs(ControlRecord& r) {
  r.main = gtk_notebook_new();
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(r.main), TRUE);  // many tabs do not widen it
  gtk_notebook_set_show_border(GTK_NOTEBOOK(r.main), TRUE);
  return r.main;
}

GtkWidget* Content(ControlRecord& r, const ControlSpec& spec) {
  switch (spec.kind) {
    case K::PushButton:
    case K::DefaultButton:
    // All three are plain GtkButtons; ShowCheck shows the toggle state through state flags.
    case K::ToggleButton: return r.main = gtk_button_new_with_label("");
    case K::IconButton:
      r.main = gtk_button_new();
      // The button starts with an empty image child that the control's image can fill.
      gtk_button_set_image(GTK_BUTTON(r.main), gtk_image_new());
      gtk_button_set_always_show_image(GTK_BUTTON(r.main), TRUE);
      return r.main;
    case K::CheckBox:
    case K::ThreeState: return r.main = gtk_check_button_new_with_label("");
    case K::Radio:
    case K::RadioGroup: return Radio(r);
    case K::Edit: return r.main = Entry();
    case K::Memo:
    case K::RichEdit: return Memo(r, false);
    case K::RichMemo: return Memo(r, true);
    case K::GroupBox: return r.main = gtk_frame_new(nullptr);
    case K::ListBox:
    case K::ListView: return List(r);
    case K::ComboBox: return SimpleCombo(r);
    case K::ListCombo: return DropCombo(r, false);
    case K::EditCombo: return DropCombo(r, true);
    case K::Label: return r.main = Label(spec.align);
    case K::IconControl: return r.main = gtk_image_new();
    case K::PictureControl: return r.main = gtk_drawing_area_new();
    case K::Progress: return r.main = gtk_progress_bar_new();
    case K::Trackbar: return Range(r, GTK_ORIENTATION_HORIZONTAL, false);
    case K::TrackbarVert: return Range(r, GTK_ORIENTATION_VERTICAL, false);
    case K::ScrollBar: return Range(r, GTK_ORIENTATION_HORIZONTAL, true);
    case K::ScrollBarVert: return Range(r, GTK_ORIENTATION_VERTICAL, true);
    case K::Tabs: return Tabs(r);
    // Unlisted kinds return nullptr, and BuildControl then fails.
    default: return nullptr;
  }
}

void Decorate(ControlRecord& r) {
  GtkStyleContext* style = gtk_widget_get_style_context(r.main);
  // suggested-action is the theme's class for a default action.
  if (r.kind == K::DefaultButton) gtk_style_context_add_class(style, "suggested-action");
  // For these kinds the class goes on the clip bin, so a colour provider's background fills the
  // bin rather than only the inner widget.
  if (r.kind == K::Label || r.kind == K::IconControl || r.kind == K::PictureControl || r.kind == K::GroupBox)
    gtk_style_context_add_class(gtk_widget_get_style_context(r.outer), "arbor-face");
  else
    gtk_style_context_add_class(style, "arbor-face");
  // The edit line is classed too, since it is a widget of its own in both combo kinds.
  if (r.entry) gtk_style_context_add_class(gtk_widget_get_style_context(r.entry), "arbor-face");
}

}  // namespace

bool BuildControl(ControlRecord& r, const ControlSpec& spec) {
  r.kind = spec.kind;
  r.id = spec.id;
  GtkWidget* content = Content(r, spec);
  if (!content) return false;
  r.outer = NewClipBin();
  gtk_container_add(GTK_CONTAINER(r.outer), content);
  // The press mask lets the clip bin receive the presses OnPress reports for labels, icons and
  // pictures.
  gtk_widget_add_events(r.outer, GDK_BUTTON_PRESS_MASK);
  Decorate(r);
  // show_all also shows internal children; a radio's partner is outside this tree and stays
  // hidden.
  gtk_widget_show_all(r.outer);
  return true;
}

}  // namespace arbor
