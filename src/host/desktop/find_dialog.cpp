/*
 * Builds a modeless Find window and turns its buttons, check boxes, Escape key and close box into
 * ControlReports sent through the sink given at construction. Show creates the widgets and
 * connects every handler with the dialog itself as data. Finish closes the window and then reports
 * FindClosed; OnFindNext reports FindNext with the text before it finishes. Each report carries
 * the handle and id given to Show, and the option bits while the window is still open. Close
 * disconnects the window's handlers before destroying it, so no callback reaches the object during
 * teardown.
 */
#include "host/desktop/find_dialog.h"

#include "host/desktop/control_style.h"

namespace arbor {
namespace {

// The entry's limit, applied to what the user types.
constexpr int kLongestFindText = 127;  // characters

// Recovers the dialog from a signal's user data; valid only while the handlers are connected,
// which Close ends.
FindDialog& Of(gpointer self) { return *static_cast<FindDialog*>(self); }

GtkWidget* Row(GtkWidget* grid, GtkWidget* child, int column, int row, int width = 1) {
  gtk_grid_attach(GTK_GRID(grid), child, column, row, width, 1);
  return child;
}

}  // namespace

// Refusing while a window is open keeps one at a time; the id and handle tag every later report.
bool FindDialog::Show(GtkWindow* owner, const FindRequest& request, std::int32_t id, std::uint32_t handle) {
  if (window_ || !owner) return false;
  id_ = id;
  handle_ = handle;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_set_title(w, "Find");
  gtk_window_set_transient_for(w, owner);
  gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_resizable(w, FALSE);
  gtk_window_set_position(w, GTK_WIN_POS_CENTER_ON_PARENT);

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 6);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 10);
  Row(grid, gtk_label_new("Find what:"), 0, 0);
  entry_ = Row(grid, gtk_entry_new(), 1, 0);
  gtk_entry_set_max_length(GTK_ENTRY(entry_), kLongestFindText);
  gtk_entry_set_text(GTK_ENTRY(entry_), ToolkitText(request.text_utf8).c_str());
  // Enter in the entry activates the window's default, which is set below to Find next.
  gtk_entry_set_activates_default(GTK_ENTRY(entry_), TRUE);
  find_next_ = Row(grid, gtk_button_new_with_label("Find next"), 2, 0);
  gtk_widget_set_can_default(find_next_, TRUE);
  match_case_ = Row(grid, gtk_check_button_new_with_label("Match case"), 0, 1, 2);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(match_case_), request.match_case);
  GtkWidget* cancel = Row(grid, gtk_button_new_with_label("Cancel"), 2, 1);
  whole_word_ = Row(grid, gtk_check_button_new_with_label("Whole word"), 0, 2, 2);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(whole_word_), request.whole_word);
  gtk_container_add(GTK_CONTAINER(window_), grid);
  gtk_window_set_default(w, find_next_);
  // Find next starts insensitive when the starting text is empty; OnTextChanged keeps it in step.
  gtk_widget_set_sensitive(find_next_, gtk_entry_get_text_length(GTK_ENTRY(entry_)) > 0);

  g_signal_connect(find_next_, "clicked", G_CALLBACK(OnFindNext), this);
  g_signal_connect(cancel, "clicked", G_CALLBACK(OnCancel), this);
  g_signal_connect(match_case_, "toggled", G_CALLBACK(OnToggled), this);
  g_signal_connect(whole_word_, "toggled", G_CALLBACK(OnToggled), this);
  g_signal_connect(entry_, "changed", G_CALLBACK(OnTextChanged), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(entry_);
  return true;
}

void FindDialog::Close() {
  if (!window_) return;
  GtkWidget* window = window_;
  // The fields are cleared before the destroy, so IsOpen is already false and Report no longer
  // reads options from widgets being destroyed.
  window_ = entry_ = match_case_ = whole_word_ = find_next_ = nullptr;
  g_signal_handlers_disconnect_by_data(window, this);
  gtk_widget_destroy(window);  // its children's handlers go with them
}

std::int32_t FindDialog::Options() const {
  std::int32_t options = 0;
  if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(match_case_))) options |= kFindMatchCase;
  if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(whole_word_))) options |= kFindWholeWord;
  return options;
}

void FindDialog::Report(ControlSignal signal, std::string text) const {
  // Without a sink, or with an empty one, nothing is reported.
  if (!sink_ || !*sink_) return;
  // Finish reports after Close, so FindClosed always carries 0, while FindNext and FindOptions
  // carry the current check boxes.
  const std::int32_t value = window_ ? Options() : 0;
  (*sink_)(ControlReport{handle_, id_, signal, value, ScrollType::EndScroll, std::move(text)});
}

void FindDialog::Finish() {
  Close();
  Report(ControlSignal::FindClosed);
}

void FindDialog::OnFindNext(GtkButton*, gpointer self) {
  FindDialog& d = Of(self);
  // An empty entry reports nothing and leaves the window open.
  if (gtk_entry_get_text_length(GTK_ENTRY(d.entry_)) == 0) return;
  // Reported while the window is still open so the text and options are current; FindClosed
  // follows.
  d.Report(ControlSignal::FindNext, gtk_entry_get_text(GTK_ENTRY(d.entry_)));
  d.Finish();
}

void FindDialog::OnCancel(GtkButton*, gpointer self) { Of(self).Finish(); }

// Each toggle reports the new option bits at once, without waiting for Find next.
void FindDialog::OnToggled(GtkToggleButton*, gpointer self) { Of(self).Report(ControlSignal::FindOptions); }

// Nothing to find in an empty text.
void FindDialog::OnTextChanged(GtkEditable* entry, gpointer self) {
  gtk_widget_set_sensitive(Of(self).find_next_, gtk_entry_get_text_length(GTK_ENTRY(entry)) > 0);
}

gboolean FindDialog::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  Of(self).Finish();
  return TRUE;  // gone already
}

gboolean FindDialog::OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  // Escape closes the window as Cancel does; any other key goes on to the widgets.
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  Of(self).Finish();
  return TRUE;
}

}  // namespace arbor
