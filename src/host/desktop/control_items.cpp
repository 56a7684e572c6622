/*
 * Inserts, removes and reads items by index in one of three stores: the list store kept in the
 * record (list boxes, list views and kind 14's list), the text model of a drop-down combo box, or
 * the pages of a tab control. Each call tests the record's store first, then the two combo kinds,
 * then Tabs, and leaves any other kind unchanged. Changes run under Quiet, so signals the toolkit
 * raises for them reach the program as no report.
 */
#include "host/desktop/control_items.h"

#include <algorithm>

#include "host/desktop/control_content.h"
#include "host/desktop/control_style.h"

namespace arbor {
namespace {

using K = ControlKind;

bool IsCombo(const ControlRecord& r) { return r.kind == K::ListCombo || r.kind == K::EditCombo; }

// The list store of a list or of a drop-down combo box (text in column 0).
GtkTreeModel* ModelOf(const ControlRecord& r) {
  if (r.store) return GTK_TREE_MODEL(r.store);
  return IsCombo(r) ? gtk_combo_box_get_model(GTK_COMBO_BOX(r.main)) : nullptr;
}

}  // namespace

void InsertControlItem(ControlRecord& r, int index, const std::string& utf8) {
  // The upper bound is the count itself, so an index equal to the count appends: with 3 items, 7
  // becomes 3 and -2 becomes 0.
  index = std::clamp(index, 0, ControlItemCount(r));
  const std::string text = ToolkitText(utf8);
  Quiet quiet(r);
  if (r.store) {
    GtkTreeIter iter;
    gtk_list_store_insert(r.store, &iter, index);
    gtk_list_store_set(r.store, &iter, 0, text.c_str(), -1);
  } else if (IsCombo(r)) {
    gtk_combo_box_text_insert_text(GTK_COMBO_BOX_TEXT(r.main), index, text.c_str());
  } else if (r.kind == K::Tabs) {
    // Each tab gets an empty, shown vertical box as its page; the item's text lives only in the
    // tab's label.
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_show(page);
    gtk_notebook_insert_page(GTK_NOTEBOOK(r.main), page, gtk_label_new(text.c_str()), index);
  }
}

void RemoveControlItem(ControlRecord& r, int index) {
  if (index < 0 || index >= ControlItemCount(r)) return;
  Quiet quiet(r);
  GtkTreeIter iter;
  if (r.store) {
    if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(r.store), &iter, nullptr, index))
      gtk_list_store_remove(r.store, &iter);
  } else if (IsCombo(r)) {
    gtk_combo_box_text_remove(GTK_COMBO_BOX_TEXT(r.main), index);
  } else if (r.kind == K::Tabs) {
    gtk_notebook_remove_page(GTK_NOTEBOOK(r.main), index);
  }
}

std::string ControlItemText(const ControlRecord& r, int index) {
  if (index < 0 || index >= ControlItemCount(r)) return {};
  if (r.kind == K::Tabs) {
    GtkWidget* page = gtk_notebook_get_nth_page(GTK_NOTEBOOK(r.main), index);
    // A page whose tab has no label text reads as "".
    const char* label = page ? gtk_notebook_get_tab_label_text(GTK_NOTEBOOK(r.main), page) : nullptr;
    return label ? label : "";
  }
  GtkTreeModel* model = ModelOf(r);
  GtkTreeIter iter;
  if (!model || !gtk_tree_model_iter_nth_child(model, &iter, nullptr, index)) return {};
  gchar* text = nullptr;
  // gtk_tree_model_get hands back a newly allocated copy, so it is freed once copied into `out`.
  gtk_tree_model_get(model, &iter, 0, &text, -1);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

}  // namespace arbor
