// The headless host: no window, no device. Time is virtual: a tick is due
// whenever the player looks, and waiting for one lets it happen at once, so
// runs are fast and give the same result every time. Input comes from a
// script.
#pragma once

#include <array>
#include <cstdint>
#include <chrono>
#include <span>
#include <deque>
#include <string>
#include <vector>

#include "host/cd/virtual_cd.h"
#include "host/process/posix_processes.h"
#include "host/serial/termios_serial.h"
#include "host/net/enet_network.h"
#include "host/headless/control_model.h"
#include "host/fonts/text_render.h"
#include "host/headless/input_script.h"
#include "host/headless/virtual_audio.h"
#include "host/headless/wav_capture.h"
#include "host/picture/picture_scaler.h"
#include "host/modules/lazy_synth.h"
#include "host/host.h"

namespace arbor {

class HeadlessHost : public Host {
 public:
  // `tick_limit`: after that many ticks the window is taken to be closed
  // (0: no limit).
  explicit HeadlessHost(std::uint64_t tick_limit = 0, std::vector<ScriptedEvent> script = {});

  bool CreateMainWindow(const std::string& caption_utf8) override;
  void SetCaption(const std::string& caption_utf8) override { caption_ = caption_utf8; }
  void SetStatusText(const std::string& text_utf8, bool visible) override;
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  void SetFullScreen(bool on) override { full_screen_ = on; }
  bool FullScreen() const override { return full_screen_; }
  // Writes the screenshot when one was asked for.
  void DestroyMainWindow() override;
  void PointerPosition(int& x_px, int& y_px) const override;
  void MovePointer(int x_px, int y_px) override;
  ToggleStates Toggles() const override { return toggles_; }
  void SetToggles(const ToggleStates& states) override { toggles_ = states; }
  // In real time the ticks follow the clock at the program's period;
  // otherwise (virtual time) the next tick is due whenever one is asked for.
  void SetRealTime(bool on) { real_time_ = on; }
  void StartTicks(std::uint32_t period_ms) override;
  void StopTicks() override {}
  bool TimerPending() override;
  bool NextEvent(HostEvent& event, bool wait) override;
  std::uint64_t TickCount() const override { return ticks_; }
  // Answered from the script's dialog lines.
  bool ChooseFile(const FileDialogRequest& request, std::string& path) override;
  // Answered from the script's answer lines; each box and its answer is
  // written to standard error, since nobody sees it otherwise.
  int ShowMessageBox(const MessageBoxRequest& request) override;
  bool AskText(const InputDialogRequest& request, std::string& text_utf8) override;
  void PresentMainWindow() override { ++foreground_changes_; }
  void RestorePreviousForeground() override { ++foreground_changes_; }

  // Printed pages go to DIR/page-N.pdf; without a directory nothing prints.
  void SetPrintDirectory(std::string dir) { print_dir_ = std::move(dir); }
  bool PrintPicture(const PrintRequest& request) override;
  // The virtual wave output device: one tick of audio per tick.
  AudioSink& Audio() override { return audio_; }
  VirtualAudio& VirtualDevice() { return audio_; }
  // Music: FluidSynth rendered one tick at a time, recorded with --music-out.
  MusicDevice& Music() override { return music_; }
  SynthDevice& Synth() { return music_; }
  bool StartMusicCapture(const std::string& path, std::string& error) {
    return music_capture_.Start(path, SynthDevice::kRate, error);
  }
  // The virtual CD drive, with its own virtual audio device, exists once a
  // disc is inserted (--cd); otherwise there is no drive.
  CdDrive& Cd() override;
  arbor::Processes& Processes() override { return processes_; }
  arbor::SerialPorts& SerialPorts() override { return serial_ports_; }
  // Endpoints on ENet, as the desktop has them.
  arbor::Network& Network() override { return network_; }
  EnetNetwork& Net() { return network_; }
  // Joysticks moved by the script's joy lines.
  arbor::Joysticks& Joysticks() override { return joysticks_; }
  const ScriptedJoysticks& JoystickState() const { return joysticks_; }
  VirtualCd& VirtualCdDrive() { return cd_; }
  VirtualAudio& CdAudioDevice() { return cd_audio_; }
  // Window controls as widget state; the script's control lines act on them.
  arbor::Controls& Controls() override { return controls_; }
  const ControlModel& ControlState() const { return controls_; }
  bool RenderText(const FontRequest& font, const std::string& text_utf8, TextMask& out) override {
    return RenderTextLine(font, text_utf8, out);
  }

  // The client area as a window would show it. The size follows the
  // program's main map (SetClientSize) and scripted resizes. The picture is
  // kept at its own size and scaled into the client area only when that is
  // read (ClientPixels, ScreenPixels, the screenshot).
  void ShowPicture(const PictureFrame& frame, std::span<const PictureRect> rects) override;
  void ClearClient() override;
  void SetClientSize(int width, int height) override { ResizeClient(width, height); }
  // What the window showed when it closed goes to this PNG file.
  void SetScreenshotPath(std::string path) { screenshot_path_ = std::move(path); }
  bool WriteScreenshot(const std::string& path, std::string& error) const;
  const std::vector<std::uint32_t>& ClientPixels() const;
  // The client area with the controls drawn over it, as the screenshot has it.
  std::vector<std::uint32_t> ScreenPixels() const;
  int PictureUpdates() const { return picture_updates_; }  // ShowPicture calls so far

  // The 3D scene: OpenGL from its module. The last frame it showed lies
  // over the picture in ClientPixels, ScreenPixels and the screenshot.
  std::unique_ptr<RendererOps> CreateSceneBackend(int code) override;
  void ShowSceneLayer(const SceneLayer& layer) override;
  void HideSceneLayer() override { layer_shown_ = false; }
  int SceneLayersShown() const { return scene_layers_shown_; }

  // For tests.
  const std::string& Caption() const { return caption_; }
  const std::string& StatusText() const { return status_; }
  bool StatusVisible() const { return status_visible_; }
  const std::vector<FileDialogRequest>& DialogRequests() const { return dialog_requests_; }
  const std::vector<MessageBoxRequest>& MessageBoxRequests() const { return message_boxes_; }
  const std::vector<InputDialogRequest>& InputDialogRequests() const { return input_dialogs_; }
  int ForegroundChanges() const { return foreground_changes_; }

 private:
  void NextTick();
  const DialogAnswer* NextAnswer();
  void AfterDialog();
  void QueueScripted(const ScriptedEvent& scripted);
  void QueueReport(const ControlReport& report);
  void ResizeClient(int width, int height);
  bool ClockTickDue();
  void AdoptLayout(const PictureFrame& frame);
  // Scales the parts shown since the client area was last read into it.
  void ScalePending() const;
  // The client area was painted over: what waits to be scaled is gone.
  void DropPending() const;

  bool real_time_ = false;
  std::chrono::milliseconds period_{60};
  std::chrono::steady_clock::time_point next_tick_at_{};

  std::uint64_t tick_limit_;
  std::vector<ScriptedEvent> script_;
  std::size_t next_scripted_ = 0;
  std::vector<ScriptedEvent> dialog_answers_;
  std::size_t next_answer_ = 0;
  std::vector<FileDialogRequest> dialog_requests_;
  std::vector<ScriptedEvent> answers_;
  std::size_t next_reply_ = 0;
  std::vector<MessageBoxRequest> message_boxes_;
  std::vector<InputDialogRequest> input_dialogs_;
  int foreground_changes_ = 0;
  std::deque<HostEvent> queue_;
  std::uint64_t ticks_ = 0;
  bool tick_due_ = false;
  bool window_ = false;
  bool full_screen_ = false;
  std::string caption_, status_;
  bool status_visible_ = false;
  int width_ = 480, height_ = 320;
  // 0x00RRGGBB, rows from the top. Made when first drawn into or read (a
  // run that ends before it shows anything never touches it): until then,
  // and after a resize or a clear, every pixel is `client_fill_`.
  mutable std::vector<std::uint32_t> client_;
  mutable std::uint32_t client_fill_ = 0;
  void MakeClient() const;
  // The picture as last shown, at its own size (rows from the top), with
  // its palette and layout (the frame's pointers are set when it is
  // scaled), and its pixels not yet scaled into the client area: all of
  // them while `pending_all_` (every new layout sends the whole picture, so
  // most runs never need a mask), else 1 in `pending_` (one byte a pixel,
  // made on first use, all 0 outside the box).
  std::vector<std::uint8_t> shown_;
  std::array<std::uint32_t, 256> shown_palette_{};
  PictureFrame shown_frame_;
  mutable std::vector<std::uint8_t> pending_;
  mutable PictureRect pending_box_;
  mutable bool pending_all_ = false;
  void MarkPending(const PictureFrame& frame, int x1, int y1, int x2, int y2);
  mutable PictureScaler scaler_;
  std::string screenshot_path_;
  int picture_updates_ = 0;
  SceneLayer layer_;
  bool layer_shown_ = false;
  int scene_layers_shown_ = 0;
  mutable std::vector<std::uint32_t> composed_;  // the client area with the layer over it
  int pointer_x_ = 0, pointer_y_ = 0;
  ToggleStates toggles_;
  std::string print_dir_;
  VirtualAudio audio_;
  LazySynth music_{kDefaultSoundfont};
  WavCapture music_capture_;
  double music_carry_ = 0;
  std::vector<std::int16_t> music_buffer_;  // kept between ticks
  void RenderMusicTick();
  VirtualAudio cd_audio_;
  VirtualCd cd_{cd_audio_};
  PosixProcesses processes_;
  TermiosSerialPorts serial_ports_;
  EnetNetwork network_;
  ScriptedJoysticks joysticks_;
  int pages_printed_ = 0;
  ControlModel controls_;
};

}  // namespace arbor
