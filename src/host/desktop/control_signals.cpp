/*
 * Turns GTK signals into ControlReports through ControlRecord::Report, passing a pointer to the
 * record as each handler's data. ConnectSignals connects the handlers of the record's kind plus
 * focus handlers on `main` and on a separate edit line. DisconnectSignals removes every handler
 * that carries that pointer and leaves `quiet` raised. Report stays silent while `quiet` is above
 * 0, so changes made under Quiet produce no reports. OnClicked and OnSelection also return early
 * on `quiet` to skip their side work. ShowCheck keeps `record.check` as the state shown and sets
 * the widgets to match.
 */
#include "host/desktop/control_signals.h"

#include <cmath>

namespace arbor {
namespace {

using K = ControlKind;

ControlRecord& Of(gpointer data) { return *static_cast<ControlRecord*>(data); }

bool IsCheck(K kind) { return kind == K::CheckBox || kind == K::ThreeState; }
bool IsRadio(K kind) { return kind == K::Radio || kind == K::RadioGroup; }

void OnClicked(GtkButton*, gpointer data) {
  ControlRecord& r = Of(data);
  // A click raised while the program sets the button must not move r.check on.
  if (r.quiet > 0) return;
  // The toolkit has already toggled a check box; the state shown is ours.
  ShowCheck(r, CheckAfterClick(r.kind, r.check));
  r.Report(ControlSignal::Clicked, r.check);
}

gboolean OnPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
  // A double click arrives as a GDK_BUTTON_PRESS followed by a GDK_2BUTTON_PRESS, so it reports
  // Clicked and then DoubleClicked. Returning FALSE lets the event go on.
  if (event->type == GDK_BUTTON_PRESS) Of(data).Report(ControlSignal::Clicked);
  if (event->type == GDK_2BUTTON_PRESS) Of(data).Report(ControlSignal::DoubleClicked);
  return FALSE;
}

void OnTextChanged(gpointer, gpointer data) { Of(data).Report(ControlSignal::TextChanged); }

int SelectedRow(GtkTreeSelection* selection) {
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return -1;
  GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
  // The store is flat, so the path's first index is the row.
  const int row = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return row;
}

void OnSelection(GtkTreeSelection* selection, gpointer data) {
  ControlRecord& r = Of(data);
  if (r.quiet > 0) return;
  const int row = SelectedRow(selection);
  // The edit line is filled under Quiet, so its "changed" handler sends no TextChanged for the
  // copied text; only SelectionChanged goes out. When nothing is selected, -1 is reported.
  if (r.entry && row >= 0) {  // the list of kind 14 fills its edit line
    GtkTreeIter iter;
    gchar* text = nullptr;
    if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(r.store), &iter, nullptr, row))
      gtk_tree_model_get(GTK_TREE_MODEL(r.store), &iter, 0, &text, -1);
    Quiet quiet(r);
    gtk_entry_set_text(GTK_ENTRY(r.entry), text ? text : "");
    g_free(text);
  }
  r.Report(ControlSignal::SelectionChanged, row);
}

// Typing in a drop-down combo's edit line also comes here, without a row.
void OnComboChanged(GtkComboBox* combo, gpointer data) {
  const int row = gtk_combo_box_get_active(combo);
  // -1 means no active row. For EditCombo that is typed text; a ListCombo reports SelectionChanged
  // with -1.
  if (row < 0 && Of(data).kind == K::EditCombo) Of(data).Report(ControlSignal::TextChanged);
  else Of(data).Report(ControlSignal::SelectionChanged, row);
}

void OnSwitchPage(GtkNotebook*, GtkWidget*, guint page, gpointer data) {
  Of(data).Report(ControlSignal::SelectionChanged, static_cast<std::int32_t>(page));
}

gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
  Of(data).Report(ControlSignal::FocusIn);
  return FALSE;
}

gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer data) {
  Of(data).Report(ControlSignal::FocusOut);
  return FALSE;
}

ScrollType ScrollOf(GtkScrollType type) {
  switch (type) {
    // Each direction of the toolkit's step and page moves maps to the program's line or page up
    // and down.
    case GTK_SCROLL_STEP_BACKWARD: case GTK_SCROLL_STEP_LEFT: case GTK_SCROLL_STEP_UP: return ScrollType::LineUp;
    case GTK_SCROLL_STEP_FORWARD: case GTK_SCROLL_STEP_RIGHT: case GTK_SCROLL_STEP_DOWN: return ScrollType::LineDown;
    case GTK_SCROLL_PAGE_BACKWARD: case GTK_SCROLL_PAGE_LEFT: case GTK_SCROLL_PAGE_UP: return ScrollType::PageUp;
    case GTK_SCROLL_PAGE_FORWARD: case GTK_SCROLL_PAGE_RIGHT: case GTK_SCROLL_PAGE_DOWN: return ScrollType::PageDown;
    case GTK_SCROLL_START: return ScrollType::Top;
    case GTK_SCROLL_END: return ScrollType::Bottom;
    // GTK_SCROLL_JUMP and the other remaining types land here.
    default: return ScrollType::ThumbPosition;  // a jump or a drag
  }
}

// The user's move, before the toolkit applies it (which it then does).
gboolean OnChangeValue(GtkRange*, GtkScrollType type, gdouble value, gpointer data) {
  ControlRecord& r = Of(data);
  // The proposed value may fall outside low..high or be non-finite. With low 0 and high 100, 103.6
  // reports 100, 42.5 reports 43, and NaN reports 0.
  const double clamped = std::isfinite(value) ? std::fmin(std::fmax(value, r.low), r.high) : r.low;
  r.Report(ControlSignal::Scroll, static_cast<std::int32_t>(std::lround(clamped)), ScrollOf(type));
  // FALSE lets the toolkit go on and apply the move.
  return FALSE;
}

void ConnectFocus(GtkWidget* widget, ControlRecord* r) {
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(OnFocusIn), r);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(OnFocusOut), r);
}

void ConnectKind(ControlRecord& r) {
  ControlRecord* self = &r;
  switch (r.kind) {
    // These kinds have no input of their own; BuildControl adds the press mask to the clip bin so
    // its presses reach OnPress.
    case K::Label: case K::IconControl: case K::PictureControl:
      g_signal_connect(r.outer, "button-press-event", G_CALLBACK(OnPress), self);
      break;
    case K::Edit:
      g_signal_connect(r.main, "changed", G_CALLBACK(OnTextChanged), self);
      break;
    case K::Memo: case K::RichEdit: case K::RichMemo:
      // Multi-line kinds report from their buffer, which is where the text changes.
      g_signal_connect(r.buffer, "changed", G_CALLBACK(OnTextChanged), self);
      break;
    // For these kinds `main` is the tree view that List creates; its selection object carries the
    // signal, and ComboBox's edit line reports its own typing.
    case K::ListBox: case K::ListView: case K::ComboBox:
      g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(r.main)), "changed", G_CALLBACK(OnSelection), self);
      if (r.entry) g_signal_connect(r.entry, "changed", G_CALLBACK(OnTextChanged), self);
      break;
    case K::ListCombo: case K::EditCombo:
      g_signal_connect(r.main, "changed", G_CALLBACK(OnComboChanged), self);
      break;
    case K::Tabs:
      g_signal_connect(r.main, "switch-page", G_CALLBACK(OnSwitchPage), self);
      break;
    case K::Trackbar: case K::TrackbarVert: case K::ScrollBar: case K::ScrollBarVert:
      g_signal_connect(r.main, "change-value", G_CALLBACK(OnChangeValue), self);
      break;
    // These kinds report nothing but focus.
    case K::GroupBox: case K::Progress:
      break;
    // The remaining kinds with widgets are buttons, check boxes and radios, which report through
    // "clicked".
    default:
      g_signal_connect(r.main, "clicked", G_CALLBACK(OnClicked), self);
  }
}

}  // namespace

void ConnectSignals(ControlRecord& r) {
  ConnectKind(r);
  ConnectFocus(r.main, &r);
  // A separate edit line, as in the drop-down combo with an entry, gets the focus handlers too;
  // the test keeps a widget from being connected twice.
  if (r.entry && r.entry != r.main) ConnectFocus(r.entry, &r);
}

void DisconnectSignals(ControlRecord& r) {
  // `quiet` is never lowered again here, so the record stays silent from now on.
  ++r.quiet;  // and whatever the teardown still emits is not the user's
  // The clip bin, the acting widget, the edit line and the buffer are the objects the handlers
  // were connected to; absent ones are null and skipped.
  GObject* objects[] = {G_OBJECT(r.outer), G_OBJECT(r.main), r.entry ? G_OBJECT(r.entry) : nullptr,
                        r.buffer ? G_OBJECT(r.buffer) : nullptr};
  for (GObject* o : objects)
    if (o) g_signal_handlers_disconnect_by_data(o, &r);
  // The selection is a separate object, so its handlers need their own disconnect; `main` must
  // still be the tree view here.
  if (r.kind == K::ListBox || r.kind == K::ListView || r.kind == K::ComboBox)
    g_signal_handlers_disconnect_by_data(gtk_tree_view_get_selection(GTK_TREE_VIEW(r.main)), &r);
}

void ShowCheck(ControlRecord& r, int state) {
  // Any state outside 0..2 is shown as 0.
  r.check = state < 0 || state > 2 ? 0 : state;
  Quiet quiet(r);
  if (IsCheck(r.kind) || IsRadio(r.kind)) {
    // Without a partner, 0 clears the button directly. A radio's group needs one active member, so
    // for radios 0 activates the hidden partner instead.
    gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(r.main), r.check == 2);
    if (r.check != 0) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(r.main), TRUE);
    else if (r.partner) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(r.partner), TRUE);
    else gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(r.main), FALSE);
    return;
  }
  // These kinds are plain GtkButtons, so the state is shown only through state flags. Both flags
  // are cleared first, so going from 2 to 1 drops the inconsistent look.
  if (r.kind != K::IconButton && r.kind != K::ToggleButton) return;
  gtk_widget_unset_state_flags(r.main, GtkStateFlags(GTK_STATE_FLAG_CHECKED | GTK_STATE_FLAG_INCONSISTENT));
  if (r.check == 1) gtk_widget_set_state_flags(r.main, GTK_STATE_FLAG_CHECKED, FALSE);
  if (r.check == 2) gtk_widget_set_state_flags(r.main, GTK_STATE_FLAG_INCONSISTENT, FALSE);
}

}  // namespace arbor
