#include "host/headless/headless_host.h"

#include "host/fonts/font_families.h"
#include "host/headless/print_pdf.h"

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <system_error>
#include <thread>

namespace arbor {

HeadlessHost::HeadlessHost(std::uint64_t tick_limit, std::vector<ScriptedEvent> script)
    : tick_limit_(tick_limit), script_(std::move(script)) {
  // Dialog answers wait for dialogs; they are not events of the queue.
  for (ScriptedEvent& e : script_) {
    if (e.dialog) dialog_answers_.push_back(e);
    if (e.answer) answers_.push_back(e);
  }
  std::erase_if(script_, [](const ScriptedEvent& e) { return e.dialog || e.answer; });
  // Joysticks of tick 0 are there before the program first looks.
  for (const ScriptedEvent& e : script_)
    if (e.joystick && e.tick == 0) joysticks_.Apply(e.joy);
  std::erase_if(script_, [](const ScriptedEvent& e) { return e.joystick && e.tick == 0; });
  // A face shown instead of the world covers the whole client area.
  controls_.SetFaceListener([this](std::uint32_t face_rgb) {
    DropPending();
    client_.clear();
    client_fill_ = face_rgb;
  });
  // What a widget does with a key given back joins the queue at once.
  controls_.SetReportListener([this](const ControlReport& report) { QueueReport(report); });
  // The same fonts as the desktop: the system's, through Pango.
  controls_.SetFontFamilySource(&InstalledFontFamilies);
}

bool HeadlessHost::ChooseFile(const FileDialogRequest& request, std::string& path) {
  dialog_requests_.push_back(request);
  if (next_answer_ >= dialog_answers_.size() || dialog_answers_[next_answer_].tick > ticks_) return false;
  const ScriptedEvent& answer = dialog_answers_[next_answer_++];
  if (answer.cancel) return false;
  std::error_code error;
  std::filesystem::path chosen = std::filesystem::absolute(answer.path, error);
  if (error) return false;
  path = chosen.lexically_normal().string();
  return true;
}

namespace {

// A text for the dialog log: in quotes, line breaks and quotes escaped.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '"' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out + "\"";
}

const char* IconName(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Stop: return "stop";
    case MessageIcon::Question: return "question";
    case MessageIcon::Exclamation: return "exclamation";
    case MessageIcon::Information: return "information";
    default: return "no";
  }
}

}  // namespace

// The first answer line not yet used, once its tick has come.
const DialogAnswer* HeadlessHost::NextAnswer() {
  if (next_reply_ >= answers_.size() || answers_[next_reply_].tick > ticks_) return nullptr;
  return &answers_[next_reply_++].reply;
}

// The clock's ticks go on from now: none piles up while a dialog is open.
void HeadlessHost::AfterDialog() {
  if (real_time_) next_tick_at_ = std::chrono::steady_clock::now() + period_;
}

int HeadlessHost::ShowMessageBox(const MessageBoxRequest& request) {
  message_boxes_.push_back(request);
  const DialogAnswer* answer = NextAnswer();
  const int code = answer && request.Has(answer->button) ? answer->button : request.DefaultCode();
  std::string buttons, pressed;
  for (std::size_t i = 0; i < request.buttons.size(); ++i) {
    const std::string& caption = request.buttons[i].caption_utf8;
    buttons += " [" + std::string(i == request.default_index ? "*" : "") + caption + "]";
    if (request.buttons[i].code == code) pressed = caption;
  }
  std::fprintf(stderr, "arbor: message box %s: %s, %s icon,%s -> %s\n", Quoted(request.caption_utf8).c_str(),
               Quoted(request.text_utf8).c_str(), IconName(request.icon), buttons.c_str(), pressed.c_str());
  AfterDialog();
  return code;
}

bool HeadlessHost::AskText(const InputDialogRequest& request, std::string& text_utf8) {
  input_dialogs_.push_back(request);
  const DialogAnswer* answer = NextAnswer();
  const bool cancelled = answer && answer->button == kButtonCancel;
  text_utf8 = answer && answer->button == 0 ? answer->text : request.text_utf8;
  std::fprintf(stderr, "arbor: input dialog %s: %s %s %s, text %s, [*%s] [%s] -> %s\n",
               Quoted(request.title_utf8).c_str(), Quoted(request.labels_utf8[0]).c_str(),
               Quoted(request.labels_utf8[1]).c_str(), Quoted(request.labels_utf8[2]).c_str(),
               Quoted(request.text_utf8).c_str(), request.ok_utf8.c_str(), request.cancel_utf8.c_str(),
               cancelled ? request.cancel_utf8.c_str() : Quoted(text_utf8).c_str());
  AfterDialog();
  return !cancelled;
}

bool HeadlessHost::CreateMainWindow(const std::string& caption_utf8) {
  caption_ = caption_utf8;
  window_ = true;
  return true;
}

void HeadlessHost::SetStatusText(const std::string& text_utf8, bool visible) {
  status_ = text_utf8;
  status_visible_ = visible;
}

void HeadlessHost::PointerPosition(int& x_px, int& y_px) const {
  x_px = pointer_x_;
  y_px = pointer_y_;
}

void HeadlessHost::MovePointer(int x_px, int y_px) {
  pointer_x_ = x_px;
  pointer_y_ = y_px;
}

void HeadlessHost::StartTicks(std::uint32_t period_ms) {
  period_ = std::chrono::milliseconds(period_ms == 0 ? 1 : period_ms);
  next_tick_at_ = std::chrono::steady_clock::now() + period_;
}

// In real time the clock says whether a tick is due; a tick late by more
// than a period is not made up for (as a timer's messages are not queued).
bool HeadlessHost::ClockTickDue() {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_tick_at_) return false;
  next_tick_at_ += period_;
  if (next_tick_at_ <= now) next_tick_at_ = now + period_;
  return true;
}

CdDrive& HeadlessHost::Cd() {
  if (cd_.HasDrive()) return cd_;
  return Host::Cd();
}

// In virtual time the next tick is always due.
bool HeadlessHost::TimerPending() {
  if (real_time_ && std::chrono::steady_clock::now() < next_tick_at_) return false;
  tick_due_ = true;
  return true;
}

// The next tick: the events scripted for it, then the tick itself, then (at
// the limit) the close.
void HeadlessHost::NextTick() {
  ++ticks_;
  audio_.PlayTick(static_cast<std::uint32_t>(period_.count()));
  RenderMusicTick();
  cd_audio_.PlayTick(static_cast<std::uint32_t>(period_.count()));
  while (next_scripted_ < script_.size() && script_[next_scripted_].tick <= ticks_)
    QueueScripted(script_[next_scripted_++]);
  queue_.push_back(HostEvent{});  // the tick
  if (tick_limit_ != 0 && ticks_ == tick_limit_) {
    HostEvent close;
    close.type = HostEvent::Type::Close;
    queue_.push_back(close);
  }
}

void HeadlessHost::QueueReport(const ControlReport& report) {
  HostEvent e;
  e.type = HostEvent::Type::Control;
  e.control = report;
  queue_.push_back(std::move(e));
}

// A control line acts on the controls now; what they report joins the queue
// in the script's order. A key the player may want for its controls is held
// back as it is queued.
void HeadlessHost::QueueScripted(const ScriptedEvent& scripted) {
  if (scripted.control) {
    for (const ControlReport& report : controls_.Act(scripted.action)) QueueReport(report);
    return;
  }
  if (scripted.joystick) return joysticks_.Apply(scripted.joy);
  HostEvent e = scripted.event;
  if (e.type == HostEvent::Type::KeyDown) e.key_serial = controls_.HoldBackKey(e.virtual_key);
  if (e.type == HostEvent::Type::Resize) ResizeClient(e.x_px, e.y_px);
  if (e.type == HostEvent::Type::MouseMove) {
    pointer_x_ = e.x_px;
    pointer_y_ = e.y_px;
  }
  queue_.push_back(std::move(e));
}

bool HeadlessHost::NextEvent(HostEvent& event, bool wait) {
  if (queue_.empty() && real_time_) {
    if (wait) std::this_thread::sleep_until(next_tick_at_);
    if (ClockTickDue()) NextTick();
    tick_due_ = false;
  } else if (queue_.empty() && (wait || tick_due_)) {
    tick_due_ = false;
    NextTick();
  }
  if (queue_.empty()) return false;
  event = queue_.front();
  queue_.pop_front();
  // Mouse buttons in a script happen where the pointer is.
  if (event.type == HostEvent::Type::MouseButton && event.x_px == 0 && event.y_px == 0) {
    event.x_px = pointer_x_;
    event.y_px = pointer_y_;
  }
  return true;
}

void HeadlessHost::ResizeClient(int width, int height) {
  width_ = std::clamp(width, 1, 16384);
  height_ = std::clamp(height, 1, 16384);
  // A window showing its face shows it also where it grew.
  const bool face = controls_.ControlMode() && !controls_.WorldShown();
  DropPending();
  client_.clear();
  client_fill_ = face ? controls_.Face() : 0u;
}

void HeadlessHost::ClearClient() {
  DropPending();
  client_.clear();
  client_fill_ = 0;
}

void HeadlessHost::MakeClient() const {
  const std::size_t size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  if (client_.size() != size) client_.assign(size, client_fill_);
}

namespace {

bool SameLayout(const PictureFrame& a, const PictureFrame& b) {
  return a.width == b.width && a.height == b.height && a.zoom == b.zoom && a.output_width == b.output_width &&
         a.output_height == b.output_height && a.offset_x == b.offset_x && a.offset_y == b.offset_y;
}

PictureRect Union(const PictureRect& a, const PictureRect& b) {
  if (a.width == 0) return b;
  const int x1 = std::min(a.x, b.x), y1 = std::min(a.y, b.y);
  const int x2 = std::max(a.x + a.width, b.x + b.width), y2 = std::max(a.y + a.height, b.y + b.height);
  return {x1, y1, x2 - x1, y2 - y1};
}

// The runs of 1 in a row of the mask between x1 and x2.
void RowRuns(const std::uint8_t* mask, int x1, int x2, std::vector<PictureRect>& runs) {
  runs.clear();
  for (int x = x1; x < x2;) {
    if (!mask[x]) {
      ++x;
      continue;
    }
    const int start = x;
    while (x < x2 && mask[x]) ++x;
    runs.push_back({start, 0, x - start, 1});
  }
}

}  // namespace

// A new layout or palette applies to what is shown from now on: what was
// shown before is scaled with the old one first.
void HeadlessHost::AdoptLayout(const PictureFrame& frame) {
  const bool same_palette = std::equal(shown_palette_.begin(), shown_palette_.end(), frame.palette);
  if (SameLayout(frame, shown_frame_) && same_palette) return;
  ScalePending();
  std::copy_n(frame.palette, shown_palette_.size(), shown_palette_.begin());
  shown_frame_ = frame;
  shown_frame_.top_row = nullptr;
  shown_frame_.palette = nullptr;
  shown_frame_.row_step = frame.width;
  const std::size_t pixels = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
  shown_.resize(pixels);
  pending_.clear();
}

void HeadlessHost::MarkPending(const PictureFrame& frame, int x1, int y1, int x2, int y2) {
  if (pending_all_) return;
  if (x1 == 0 && y1 == 0 && x2 == frame.width && y2 == frame.height) {
    DropPending();
    pending_all_ = true;
    pending_box_ = {0, 0, x2, y2};
    return;
  }
  const std::size_t pixels = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
  if (pending_.size() != pixels) pending_.assign(pixels, 0);
  for (int y = y1; y < y2; ++y)
    std::fill_n(pending_.begin() + static_cast<std::ptrdiff_t>(y) * frame.width + x1, x2 - x1, std::uint8_t{1});
  pending_box_ = Union(pending_box_, {x1, y1, x2 - x1, y2 - y1});
}

// The pixels are kept, and marked for scaling, until the client area is read.
void HeadlessHost::ShowPicture(const PictureFrame& frame, std::span<const PictureRect> rects) {
  ++picture_updates_;
  if (!frame.top_row || !frame.palette || frame.width <= 0 || frame.height <= 0) return;
  AdoptLayout(frame);
  for (const PictureRect& rect : rects) {
    // Only the part inside the picture is kept.
    const int x1 = std::max(rect.x, 0), y1 = std::max(rect.y, 0);
    const int x2 = static_cast<int>(std::min<std::int64_t>(std::int64_t{rect.x} + rect.width, frame.width));
    const int y2 = static_cast<int>(std::min<std::int64_t>(std::int64_t{rect.y} + rect.height, frame.height));
    if (x1 >= x2 || y1 >= y2) continue;
    for (int y = y1; y < y2; ++y)
      std::copy_n(frame.Row(y) + x1, x2 - x1, shown_.begin() + static_cast<std::ptrdiff_t>(y) * frame.width + x1);
    MarkPending(frame, x1, y1, x2, y2);
  }
}

// Rows with the same runs of pending pixels go to the scaler as one
// rectangle each run; overlapping parts are scaled once.
void HeadlessHost::ScalePending() const {
  if (pending_box_.width == 0) return;
  MakeClient();
  PictureFrame frame = shown_frame_;
  frame.top_row = shown_.data();
  frame.palette = shown_palette_.data();
  const PixelTarget target{client_.data(), width_, height_, width_};
  const PictureRect box = pending_box_;
  if (pending_all_) {
    scaler_.Draw(frame, box, target);
    DropPending();
    return;
  }
  std::vector<PictureRect> runs, next;
  int first = box.y;
  RowRuns(pending_.data() + static_cast<std::ptrdiff_t>(first) * frame.width, box.x, box.x + box.width, runs);
  for (int y = box.y + 1; y <= box.y + box.height; ++y) {
    if (y < box.y + box.height)
      RowRuns(pending_.data() + static_cast<std::ptrdiff_t>(y) * frame.width, box.x, box.x + box.width, next);
    if (y < box.y + box.height && next == runs) continue;
    for (PictureRect run : runs) {
      run.y = first;
      run.height = y - first;
      scaler_.Draw(frame, run, target);
    }
    runs.swap(next);
    first = y;
  }
  DropPending();
}

void HeadlessHost::DropPending() const {
  const PictureRect box = pending_box_;
  pending_box_ = {};
  if (pending_all_ || pending_.empty()) {
    // The mask is all 0 outside the marks it holds; the whole picture
    // pending holds none.
    pending_all_ = false;
    return;
  }
  for (int y = box.y; y < box.y + box.height; ++y)
    std::fill_n(pending_.begin() + static_cast<std::ptrdiff_t>(y) * shown_frame_.width + box.x, box.width,
                std::uint8_t{0});
}

void HeadlessHost::DestroyMainWindow() {
  if (window_ && !screenshot_path_.empty()) {
    std::string error;
    if (!WriteScreenshot(screenshot_path_, error))
      std::fprintf(stderr, "arbor: cannot write the screenshot %s: %s\n", screenshot_path_.c_str(), error.c_str());
  }
  window_ = false;
  audio_.FinishCapture();
  music_capture_.Finish();
}

// One tick of music: the synthesizer's clock is the samples it renders, so
// it renders whether or not anybody records them.
void HeadlessHost::RenderMusicTick() {
  const std::size_t frames =
      VirtualAudio::FramesOf(SynthDevice::kRate, static_cast<std::uint32_t>(period_.count()), music_carry_);
  if (!music_.IsOpen()) return music_capture_.AppendSilence(frames);
  music_buffer_.resize(2 * frames);
  music_.Render(music_buffer_.data(), static_cast<int>(frames));
  music_capture_.Append(music_buffer_.data(), frames);
}

bool HeadlessHost::PrintPicture(const PrintRequest& request) {
  if (print_dir_.empty()) return false;
  const std::string path = print_dir_ + "/page-" + std::to_string(++pages_printed_) + ".pdf";
  return WritePrintedPage(request, path);
}

}  // namespace arbor
