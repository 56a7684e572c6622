// The platform boundary: what the player needs from the platform it runs
// on. The core reaches the platform only through these interfaces; the
// headless host implements them with virtual time and scripted input, the
// desktop host with a real window. Later subsystems (drawing surface,
// audio, dialogs, controls, devices) add interfaces beside these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/cd.h"
#include "host/controls.h"
#include "host/dialogs.h"
#include "host/joysticks.h"
#include "host/music.h"
#include "host/net.h"
#include "host/picture.h"
#include "host/processes.h"
#include "host/scene_layer.h"
#include "host/serial.h"
#include "render3d/renderer_ops.h"

namespace arbor {

// One message from the platform. Keys are Windows virtual-key codes (the
// core applies the player's own key-code rules), characters Unicode, mouse
// positions client pixels of the main window.
struct HostEvent {
  enum class Type {
    Tick,          // the tick timer fired
    Close,         // the user closed the main window
    KeyDown,
    KeyUp,
    Character,
    MouseButton,
    MouseMove,
    FocusGained,
    Resize,        // the client area changed size (ClientWidth/ClientHeight)
    Control,       // the user acted on a window control (`control`)
  };
  enum class Button { Left, Right };
  enum class Press { Down, Up, Double };

  Type type = Type::Tick;
  std::uint32_t virtual_key = 0;  // keys: 1..255
  bool extended = false;          // keys: the grey keys, right Control and Alt, keypad Enter
  std::uint32_t scan_code = 0;    // keys: 0x36 marks the right Shift
  bool alt = false;               // keys: Alt held (system keys)
  std::uint32_t key_serial = 0;   // KeyDown: the host holds the key back for the player (Controls::ReplayKey)
  char32_t character = 0;         // Character
  Button button = Button::Left;   // MouseButton
  Press press = Press::Down;      // MouseButton
  int x_px = 0, y_px = 0;         // MouseButton, MouseMove
  ControlReport control;          // Control
};

// The states of the lock keys as the platform has them.
struct ToggleStates {
  bool caps_lock = false;
  bool num_lock = false;
  bool scroll_lock = false;
  bool insert = false;
};

// A file chooser the program asks for: the platform's open or save dialog.
// Texts are UTF-8; directories and the answer are host paths.
struct FileDialogFilter {
  std::string description_utf8;       // "Saved games (*.sav)"
  std::vector<std::string> patterns;  // "*.sav", "*.*": '*' and '?', case ignored
};

struct FileDialogRequest {
  bool save = false;       // save: asks before replacing a file; open: the file must exist
  std::string title_utf8;  // empty: the platform's own title
  std::vector<FileDialogFilter> filters;  // at least one
  std::size_t selected_filter = 0;        // index into filters
  std::string initial_directory;          // an existing host directory
  std::string initial_name_utf8;          // may be empty
  // Without the dot, may be empty: a typed name without an extension gets
  // this one (before the question about replacing a file).
  std::string default_extension_utf8;
};

// Where a picture lands on a printed page, in device pixels.
struct PrintRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// A picture to print on one page: its pixels as RGB rows from the top, and
// the rule that places it on a page of a given size.
struct PrintRequest {
  std::string title_utf8;  // the document's name
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // width x height x 3
  PrintRect (*place)(int page_width, int page_height, int width, int height) = nullptr;
};

// A font for drawing text, as the player chooses it: a face name (Arial,
// Times New Roman, Courier New, Impact; the host may substitute a
// metric-compatible face), the cell height in pixels and the average
// character width (0: the face's own), an angle in radians (counter-
// clockwise) and the attributes.
struct FontRequest {
  std::string face_utf8 = "Arial";
  int height_px = 16;
  int width_px = 0;
  double angle = 0;
  bool bold = false, italic = false, underline = false, strike_out = false;
};

// One line of text as the host renders it: coverage 0..255 per pixel, rows
// from the top, `advance_px` the distance to the next character position
// (the line's logical width). An empty line gives width 0.
struct TextMask {
  int width = 0, height = 0;
  int advance_px = 0;
  std::vector<std::uint8_t> coverage;  // width x height
};

class Host {
 public:
  virtual ~Host() = default;

  // The main window. Creating it may fail (the start then ends with 252).
  virtual bool CreateMainWindow(const std::string& caption_utf8) = 0;
  virtual void SetCaption(const std::string& caption_utf8) = 0;
  virtual void SetStatusText(const std::string& text_utf8, bool visible) = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  virtual void SetFullScreen(bool on) = 0;
  virtual bool FullScreen() const = 0;
  virtual void DestroyMainWindow() = 0;
  // Where the pointer is, in client pixels of the main window.
  virtual void PointerPosition(int& x_px, int& y_px) const = 0;
  virtual void MovePointer(int x_px, int y_px) = 0;

  // The lock keys: their states, and a change the program asks for (the
  // desktop host keeps such changes to the player and never changes the
  // user's keyboard).
  virtual ToggleStates Toggles() const = 0;
  virtual void SetToggles(const ToggleStates& states) = 0;

  // Time: the tick timer (period in milliseconds) and the message queue.
  virtual void StartTicks(std::uint32_t period_ms) = 0;
  virtual void StopTicks() = 0;
  // Whether a tick message is waiting.
  virtual bool TimerPending() = 0;
  // The next message; with `wait`, blocks until there is one (the timer
  // keeps one coming). False when there is none and `wait` is false.
  virtual bool NextEvent(HostEvent& event, bool wait) = 0;
  // Ticks delivered since the start.
  virtual std::uint64_t TickCount() const = 0;

  // The picture area. The host keeps what it was last shown and repaints
  // from it: this shows the parts `rects` of the frame's picture, scaled
  // and placed as the frame says (the rest keeps what it showed). The host
  // copies what it needs before it returns.
  virtual void ShowPicture(const PictureFrame& frame, std::span<const PictureRect> rects) {}
  // Paints the whole client area black (the margins around the picture).
  virtual void ClearClient() {}
  // Asks for a client area of this size, keeping the window's centre where
  // it is; a Resize event follows when the size changes.
  virtual void SetClientSize(int width, int height) {}
  // Hides or shows the main window (for reading what the desktop shows
  // under it).
  virtual void ShowMainWindow(bool shown) {}
  // What the desktop shows in the rectangle at client pixel (x, y) of the
  // main window, as RGB rows from the top (width x height x 3); parts
  // outside the desktop are black. False when it cannot be read (then
  // everything is black).
  virtual bool CaptureDesktop(int x, int y, int width, int height, std::vector<std::uint8_t>& rgb) {
    return false;
  }
  // Renders one line of text (UTF-8, no line breaks); false when the host
  // has no fonts (nothing is drawn).
  virtual bool RenderText(const FontRequest& font, const std::string& text_utf8, TextMask& out) { return false; }

  // A modal file chooser over the main window. True with the chosen file's
  // absolute host path; false when the user cancels. Without dialogs every
  // request is cancelled.
  virtual bool ChooseFile(const FileDialogRequest& request, std::string& path) { return false; }

  // A modal message box over the main window; the code of the pressed
  // button. Without dialogs the default button is taken. While a dialog
  // is open the program stands still: the host shows the window's picture
  // as it was given, and its ticks go on from the close without the ones
  // missed.
  virtual int ShowMessageBox(const MessageBoxRequest& request) { return request.DefaultCode(); }
  // The modal input dialog: true with the edited text for OK, false for
  // Cancel. Without dialogs OK is taken with the initial text.
  virtual bool AskText(const InputDialogRequest& request, std::string& text_utf8) {
    text_utf8 = request.text_utf8;
    return true;
  }

  // The main window comes to the front (restored when minimised), or the
  // window that was in front when the player started gets the front back,
  // as far as the desktop lets an application do that.
  virtual void PresentMainWindow() {}
  virtual void RestorePreviousForeground() {}

  // Shows the print dialog and prints one page; false when nothing was
  // printed (cancelled, or no printer).
  virtual bool PrintPicture(const PrintRequest& request) { return false; }

  // The wave output device. Without one every open fails.
  virtual AudioSink& Audio() {
    static NoAudioSink none;
    return none;
  }
  // The MIDI sequencer. Without one every open fails.
  virtual MusicDevice& Music() {
    static NoMusicDevice none;
    return none;
  }
  // Window controls. Without them nothing can be created.
  virtual arbor::Controls& Controls() {
    static NoControls none;
    return none;
  }
  // The CD drive. Without one every open fails.
  virtual CdDrive& Cd() {
    static NoCdDrive none;
    return none;
  }
  // Other programs. Without them nothing starts.
  virtual arbor::Processes& Processes() {
    static NoProcesses none;
    return none;
  }
  // Serial devices. Without them every open fails.
  virtual arbor::SerialPorts& SerialPorts() {
    static NoSerialPorts none;
    return none;
  }
  // Joysticks. Without them every read fails.
  virtual arbor::Joysticks& Joysticks() {
    static NoJoysticks none;
    return none;
  }
  // Endpoints that reach other copies of the player. Without them nothing
  // opens.
  virtual arbor::Network& Network() {
    static NoNetwork none;
    return none;
  }
  // The 3D scene: a back-end for a back-end code (none: this host has no
  // 3D output, and the scene runs without one), and the frame that the
  // back-end drew, shown over the picture area until it is hidden.
  virtual std::unique_ptr<RendererOps> CreateSceneBackend(int code) { return nullptr; }
  virtual void ShowSceneLayer(const SceneLayer& layer) {}
  virtual void HideSceneLayer() {}
  // While the player waits for something else (another program): the
  // platform's own work, such as repainting the window from what it was
  // last shown. Nothing reaches the program; what the user does meanwhile
  // stays queued.
  virtual void KeepPainted() {}
};

}  // namespace arbor
