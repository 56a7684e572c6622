/*
 * Runs the GTK open and save chooser for a FileDialogRequest, and matches file names against '*'
 * and '?' masks without regard to case. RunFileChooser builds a modal dialog and adds one custom
 * filter for each request filter, whose callback tests the base name against each of its patterns
 * through MatchesMask. It then loops on the dialog: a save gets the default extension when the
 * chosen name has none, and an existing target must be confirmed before the path is returned.
 */
#include "host/desktop/file_chooser.h"

#include <glib/gstdio.h>

#include <cctype>

namespace arbor {

// Greedy matching with one back-tracking point: a '*' records where it stands in the mask and in
// the name, and a later mismatch returns to just past the star with the name mark one further on.
// For "a.txt" against "*.t?t", '.' first fails against 'a', so the star takes "a"; then '.', 't',
// '?' for 'x' and 't' match, giving true.
bool MatchesMask(const std::string& name, const std::string& mask) {
  if (mask == "*.*" || mask == "*") return true;
  // Iterative wildcard match with one back-tracking point.
  std::size_t n = 0, m = 0, star = std::string::npos, mark = 0;
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || same(mask[m], name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      mark = n;
    } else if (star != std::string::npos) {
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // Reached once the name is used up and trailing stars are skipped, so "ab" against "ab*" is true
  // but "a" against "ab" is false.
  return m == mask.size();
}

namespace {

// Masks match whatever the case of the name, as the programs expect.
gboolean FilterMatches(const GtkFileFilterInfo* info, gpointer data) {
  // The data is the request's own patterns vector, which stays valid because the dialog is
  // destroyed before RunFileChooser returns.
  const auto* patterns = static_cast<const std::vector<std::string>*>(data);
  // The display name comes first, then the file name; with neither, the file is not shown.
  const char* name = info->display_name ? info->display_name : info->filename;
  if (!name) return FALSE;
  std::string base = name;
  // Only the part after the last '/' is tested, so "/home/x/a.TXT" is tested as "a.TXT".
  std::size_t slash = base.rfind('/');
  if (slash != std::string::npos) base.erase(0, slash + 1);
  for (const std::string& mask : *patterns)
    if (MatchesMask(base, mask)) return TRUE;
  return FALSE;
}

// A dot counts only after the last slash and not as the first character of the last part:
// "dir/name.ext" has one, "dir.d/name" and "dir/.hidden" do not.
bool HasExtension(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

// A nested modal question over the chooser; only Yes counts, so closing it is a no.
bool ConfirmReplace(GtkWindow* parent, const std::string& path) {
  GtkWidget* ask = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO,
                                          "Replace %s?", path.c_str());
  const int answer = gtk_dialog_run(GTK_DIALOG(ask));
  gtk_widget_destroy(ask);
  return answer == GTK_RESPONSE_YES;
}

}  // namespace

bool RunFileChooser(GtkWindow* parent, const FileDialogRequest& request, std::string& path) {
  const GtkFileChooserAction action = request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      request.title_utf8.empty() ? nullptr : request.title_utf8.c_str(), parent, action, "_Cancel",
      GTK_RESPONSE_CANCEL, request.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (!request.initial_directory.empty()) gtk_file_chooser_set_current_folder(chooser, request.initial_directory.c_str());
  if (!request.initial_name_utf8.empty()) {
    if (request.save) {
      gtk_file_chooser_set_current_name(chooser, request.initial_name_utf8.c_str());
    } else {
      std::string full = request.initial_directory + "/" + request.initial_name_utf8;
      if (g_file_test(full.c_str(), G_FILE_TEST_EXISTS)) gtk_file_chooser_select_filename(chooser, full.c_str());
    }
  }
  std::vector<GtkFileFilter*> filters;
  for (const FileDialogFilter& f : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.description_utf8.c_str());
    // No destroy notify is passed, since the patterns belong to the request and not to the filter.
    gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, FilterMatches,
                               const_cast<std::vector<std::string>*>(&f.patterns), nullptr);
    gtk_file_chooser_add_filter(chooser, filter);
    filters.push_back(filter);
  }
  // An index past the last filter leaves the chooser's own choice of filter.
  if (request.selected_filter < filters.size()) gtk_file_chooser_set_filter(chooser, filters[request.selected_filter]);

  bool chosen = false;
  // A declined replace shows the chooser again instead of cancelling; any response but accept ends
  // with nothing chosen.
  while (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    gchar* name = gtk_file_chooser_get_filename(chooser);
    if (!name) break;
    std::string candidate = name;
    g_free(name);
    // A save of "notes" with default extension "txt" becomes "notes.txt"; "notes.md" stays as it
    // is.
    if (request.save && !request.default_extension_utf8.empty() && !HasExtension(candidate))
      candidate += "." + request.default_extension_utf8;
    // The question about replacing comes after the extension is added, so
    // it asks about the file that would really be written.
    if (request.save && g_file_test(candidate.c_str(), G_FILE_TEST_EXISTS) &&
        !ConfirmReplace(GTK_WINDOW(dialog), candidate))
      continue;
    path = candidate;
    chosen = true;
    break;
  }
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  return chosen;
}

}  // namespace arbor
