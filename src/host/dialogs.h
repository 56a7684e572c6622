// The modal dialogs a program shows over the main window: the message box
// and the text input dialog. Texts are UTF-8 with '\n' line breaks.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace arbor {

// The codes the pressed button gives, as programs know them.
enum MessageBoxCode : int {
  kButtonOk = 1,
  kButtonCancel = 2,
  kButtonAbort = 3,
  kButtonRetry = 4,
  kButtonIgnore = 5,
  kButtonYes = 6,
  kButtonNo = 7,
};

enum class MessageIcon { None, Stop, Question, Exclamation, Information };

struct MessageBoxButton {
  int code = kButtonOk;
  std::string caption_utf8;
};

struct MessageBoxRequest {
  std::string caption_utf8;
  std::string text_utf8;
  MessageIcon icon = MessageIcon::None;
  std::vector<MessageBoxButton> buttons;  // in the order shown, left to right; at least one
  std::size_t default_index = 0;          // into buttons

  int DefaultCode() const { return default_index < buttons.size() ? buttons[default_index].code : kButtonOk; }
  bool Has(int code) const {
    for (const MessageBoxButton& b : buttons)
      if (b.code == code) return true;
    return false;
  }
  // What closing the box (Escape, the window's close button) answers:
  // Cancel when the box has it, OK when OK is its only button; 0 when the
  // box cannot be closed that way (a button must be pressed).
  int CloseCode() const {
    if (Has(kButtonCancel)) return kButtonCancel;
    if (buttons.size() == 1 && buttons[0].code == kButtonOk) return kButtonOk;
    return 0;
  }
};

// The input dialog: a title, three centred label lines, an edit holding
// the initial text, OK (the default) and Cancel.
struct InputDialogRequest {
  std::string title_utf8;
  std::array<std::string, 3> labels_utf8;
  std::string text_utf8;
  std::string ok_utf8 = "OK";
  std::string cancel_utf8 = "Cancel";
};

}  // namespace arbor
