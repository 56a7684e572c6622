// The find dialog: a small modeless window over the main window with the
// text to find, two options and its buttons. Only one is open at a time.
#pragma once

#include <gtk/gtk.h>

#include "host/desktop/control_record.h"

namespace arbor {

class FindDialog {
 public:
  explicit FindDialog(const ControlSink* sink) : sink_(sink) {}
  ~FindDialog() { Close(); }
  FindDialog(const FindDialog&) = delete;
  FindDialog& operator=(const FindDialog&) = delete;

  // False while one is open, or without an owner window.
  bool Show(GtkWindow* owner, const FindRequest& request, std::int32_t id, std::uint32_t handle);
  // Goes without a report.
  void Close();
  bool IsOpen() const { return window_ != nullptr; }
  GtkWidget* Window() const { return window_; }  // nullptr when closed

 private:
  static void OnFindNext(GtkButton*, gpointer self);
  static void OnCancel(GtkButton*, gpointer self);
  static void OnToggled(GtkToggleButton*, gpointer self);
  static void OnTextChanged(GtkEditable*, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self);

  std::int32_t Options() const;
  void Report(ControlSignal signal, std::string text = {}) const;
  void Finish();  // closes with a report

  const ControlSink* sink_;
  std::int32_t id_ = 0;
  std::uint32_t handle_ = 0;
  GtkWidget* window_ = nullptr;
  GtkWidget* entry_ = nullptr;
  GtkWidget* match_case_ = nullptr;
  GtkWidget* whole_word_ = nullptr;
  GtkWidget* find_next_ = nullptr;
};

}  // namespace arbor
