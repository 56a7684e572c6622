/*
 * Builds and runs modal GTK dialogs: a message box with the request's buttons, and an input box
 * laid out in dialog units. MeasureDialogUnits turns a fixed Sans 8 font into base units, which
 * RunInputDialog uses to place every widget on a GtkFixed, styled by one shared CSS provider. Both
 * dialogs end in RunUntil, which loops gtk_dialog_run until a caller-supplied test takes a
 * response or the dialog is destroyed under it.
 */
#include "host/desktop/message_dialogs.h"

#include <tuple>

namespace arbor {
namespace {

constexpr const char* kDialogFont = "Sans 8";

// Compact widgets in the dialog's font, so that they fit the places the
// template gives them (the theme's paddings are made for larger fonts).
constexpr const char* kDialogCss =
    "* { font: 8pt Sans; }"
    "button { min-height: 0; min-width: 0; padding: 0 4px; }"
    "entry { min-height: 0; padding: 0 3px; }";

// Created on first use and kept for the life of the process; every styled widget shares it.
GtkCssProvider* DialogStyle() {
  static GtkCssProvider* provider = [] {
    GtkCssProvider* p = gtk_css_provider_new();
    gtk_css_provider_load_from_data(p, kDialogCss, -1, nullptr);
    return p;
  }();
  return provider;
}

// Application priority puts the compact rules above the theme's.
void Styled(GtkWidget* widget) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(DialogStyle()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

GtkMessageType TypeOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Stop: return GTK_MESSAGE_ERROR;
    case MessageIcon::Question: return GTK_MESSAGE_QUESTION;
    case MessageIcon::Exclamation: return GTK_MESSAGE_WARNING;
    case MessageIcon::Information: return GTK_MESSAGE_INFO;
    default: return GTK_MESSAGE_OTHER;
  }
}

// The response code is the one RunInputDialog stored on the button under "response".
void Respond(GtkButton* button, gpointer dialog) {
  gtk_dialog_response(GTK_DIALOG(dialog), GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "response")));
}

// Runs the dialog until it gives an answer `accept` takes; a dialog that
// was destroyed under it (its parent went) answers `gone`.
template <typename Accept>
int RunUntil(GtkWidget* dialog, int gone, Accept accept) {
  // The extra reference keeps the object alive if its parent destroys it during gtk_dialog_run, so
  // gtk_widget_in_destruction can still be asked; a destroyed dialog returns GTK_RESPONSE_NONE and
  // the answer stays `gone`.
  g_object_ref(dialog);
  int answer = gone;
  for (;;) {
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    if (response == GTK_RESPONSE_NONE || gtk_widget_in_destruction(dialog)) break;
    // A rejected response leaves the dialog open and runs it again.
    if (accept(response, answer)) break;
  }
  if (!gtk_widget_in_destruction(dialog)) gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  return answer;
}

}  // namespace

DialogUnits MeasureDialogUnits(GtkWidget* widget) {
  DialogUnits units;
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The font is fixed, not the widget's; the widget only lends its Pango context.
  PangoFontDescription* font = pango_font_description_from_string(kDialogFont);
  pango_layout_set_font_description(layout, font);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  pango_font_description_free(font);
  g_object_unref(layout);
  if (width > 0 && height > 0) {
    // The 52 letters measure twice the mean letter width, halved with rounding: 312 pixels give
    // 312/26 = 12, then (12+1)/2 = 6. An empty measurement leaves the defaults.
    units.base_x = (width / 26 + 1) / 2;
    units.base_y = height;
  }
  return units;
}

int RunMessageBox(GtkWindow* parent, const MessageBoxRequest& request) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             TypeOf(request.icon), GTK_BUTTONS_NONE, "%s", request.text_utf8.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), request.caption_utf8.c_str());
  GtkWidget* default_button = nullptr;
  for (std::size_t i = 0; i < request.buttons.size(); ++i) {
    const MessageBoxButton& b = request.buttons[i];
    GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(dialog), b.caption_utf8.c_str(), b.code);
    gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);  // captions are plain text
    if (i == request.default_index) default_button = button;
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), request.DefaultCode());
  const int close = request.CloseCode();
  // As on Windows, a box without Cancel (nor a lone OK) is closed only by
  // its buttons.
  if (close == 0) gtk_window_set_deletable(GTK_WINDOW(dialog), FALSE);
  gtk_widget_show_all(dialog);
  if (default_button) gtk_widget_grab_focus(default_button);
  // The default button's code is also the answer when the dialog is destroyed under it; closing
  // the window counts as the close code, and any response the request has no button for is
  // refused, keeping the box open.
  return RunUntil(dialog, request.DefaultCode(), [&](int response, int& answer) {
    if (response == GTK_RESPONSE_DELETE_EVENT) response = close;
    if (!request.Has(response)) return false;
    answer = response;
    return true;
  });
}

bool RunInputDialog(GtkWindow* parent, const InputDialogRequest& request, std::string& text_utf8) {
  GtkWidget* dialog = gtk_dialog_new();
  GtkWindow* window = GTK_WINDOW(dialog);
  gtk_window_set_title(window, request.title_utf8.c_str());
  if (parent) gtk_window_set_transient_for(window, parent);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_destroy_with_parent(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_container_set_border_width(GTK_CONTAINER(dialog), 0);

  const DialogUnits du = MeasureDialogUnits(dialog);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, du.X(246), du.Y(82));
  auto place = [&](GtkWidget* widget, int x, int y, int width, int height) {
    Styled(widget);
    gtk_widget_set_size_request(widget, du.X(width), du.Y(height));
    gtk_fixed_put(GTK_FIXED(fixed), widget, du.X(x), du.Y(y));
  };
  for (int i = 0; i < 3; ++i) {
    // labels_utf8 must hold at least three strings; they stand 9 units apart, at 7, 16 and 25.
    GtkWidget* label = gtk_label_new(request.labels_utf8[static_cast<std::size_t>(i)].c_str());
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);  // the label's place clips it
    gtk_label_set_xalign(GTK_LABEL(label), 0.5f);
    place(label, 4, 7 + 9 * i, 238, 8);
  }
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), request.text_utf8.c_str());
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);  // its place gives the width
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  place(entry, 2, 42, 241, 12);
  GtkWidget* ok = gtk_button_new_with_label(request.ok_utf8.c_str());
  GtkWidget* cancel = gtk_button_new_with_label(request.cancel_utf8.c_str());
  // Each button stores its code for Respond, which turns a click into that dialog response.
  for (auto [button, code, x] : {std::tuple{ok, kButtonOk, 65}, std::tuple{cancel, kButtonCancel, 131}}) {
    g_object_set_data(G_OBJECT(button), "response", GINT_TO_POINTER(code));
    g_signal_connect(button, "clicked", G_CALLBACK(Respond), dialog);
    place(button, x, 61, 50, 14);
  }
  // OK must be able to be default before gtk_window_set_default makes it so, and the entry's
  // activates-default then turns Enter into a click on OK.
  gtk_widget_set_can_default(ok, TRUE);
  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(content), 0);
  gtk_box_pack_start(GTK_BOX(content), fixed, TRUE, TRUE, 0);
  gtk_widget_show_all(fixed);
  gtk_widget_show(dialog);
  gtk_window_set_default(window, ok);
  gtk_widget_grab_focus(entry);
  gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);

  bool accepted = false;
  // Anything other than OK, a close included, counts as Cancel, and text_utf8 is then left as it
  // was; the entry is read inside the test because RunUntil destroys the dialog afterward.
  RunUntil(dialog, kButtonCancel, [&](int response, int& answer) {
    answer = response == kButtonOk ? kButtonOk : kButtonCancel;
    if (answer == kButtonOk) text_utf8 = gtk_entry_get_text(GTK_ENTRY(entry));
    accepted = answer == kButtonOk;
    return true;
  });
  return accepted;
}

}  // namespace arbor
