// The desktop host: a GTK 3 main window with the world's drawing area and a
// status bar, real keyboard and mouse, and a tick timer on the monotonic
// clock. The toolkit stays behind this header: the command line includes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/cd/virtual_cd.h"
#include "host/process/posix_processes.h"
#include "host/serial/termios_serial.h"
#include "host/net/enet_network.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_joysticks.h"
#include "host/sdl/sdl_pull_stream.h"
#include "host/modules/lazy_synth.h"
#include "host/modules/scene_backend.h"

namespace arbor {

class DesktopHost : public Host {
 public:
  DesktopHost();
  ~DesktopHost() override;
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  // The versions of the toolkit and the sound library this build runs
  // with, for --version: "GTK 3.24.38, SDL 2.26.5".
  static std::string LibraryVersions();
  // Whether a display can be had (connects to it once).
  static bool DisplayAvailable();
  // Connects to the display first; false when there is none.
  bool CreateMainWindow(const std::string& caption_utf8) override;
  void SetCaption(const std::string& caption_utf8) override;
  void SetStatusText(const std::string& text_utf8, bool visible) override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetFullScreen(bool on) override;
  bool FullScreen() const override;
  void DestroyMainWindow() override;
  void PointerPosition(int& x_px, int& y_px) const override;
  void MovePointer(int x_px, int y_px) override;
  ToggleStates Toggles() const override;
  void SetToggles(const ToggleStates& states) override;
  void StartTicks(std::uint32_t period_ms) override;
  void StopTicks() override;
  bool TimerPending() override;
  bool NextEvent(HostEvent& event, bool wait) override;
  std::uint64_t TickCount() const override;
  bool ChooseFile(const FileDialogRequest& request, std::string& path) override;
  bool PrintPicture(const PrintRequest& request) override;
  int ShowMessageBox(const MessageBoxRequest& request) override;
  bool AskText(const InputDialogRequest& request, std::string& text_utf8) override;
  // The window that was active when the player started is the one
  // RestorePreviousForeground gives the front back to (X11 with a window
  // manager that names it; otherwise there is none).
  void PresentMainWindow() override;
  void RestorePreviousForeground() override;
  void ShowPicture(const PictureFrame& frame, std::span<const PictureRect> rects) override;
  void ClearClient() override;
  void SetClientSize(int width, int height) override;
  void ShowMainWindow(bool shown) override;
  void ShowSceneLayer(const SceneLayer& layer) override;
  void HideSceneLayer() override;
  bool CaptureDesktop(int x, int y, int width, int height, std::vector<std::uint8_t>& rgb) override;
  bool RenderText(const FontRequest& font, const std::string& text_utf8, TextMask& out) override;
  std::unique_ptr<RendererOps> CreateSceneBackend(int code) override { return CreateGlSceneBackend(*this); }
  // The desktop's sound output through SDL.
  AudioSink& Audio() override { return audio_; }
  SdlAudio& SoundDevice() { return audio_; }
  // Music: the synthesizer rendered on SDL's audio thread while a music is open.
  MusicDevice& Music() override { return music_; }
  SynthDevice& Synth() { return music_; }
  // The virtual CD drive plays through a second SDL stream; it exists once
  // a disc is inserted (--cd).
  CdDrive& Cd() override {
    if (cd_.HasDrive()) return cd_;
    return Host::Cd();
  }
  VirtualCd& VirtualCdDrive() { return cd_; }
  arbor::Processes& Processes() override { return processes_; }
  arbor::SerialPorts& SerialPorts() override { return serial_ports_; }
  arbor::Network& Network() override { return network_; }
  EnetNetwork& Net() { return network_; }
  // Joysticks through SDL, read whether or not the window has the focus.
  arbor::Joysticks& Joysticks() override { return joysticks_; }
  void KeepPainted() override;
  // Window controls: GTK widgets over the picture area.
  arbor::Controls& Controls() override;
  SdlAudio& CdSoundDevice() { return cd_audio_; }

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  SdlAudio audio_;
  // The music's own stream, open exactly while a music is.
  struct MusicStream : SynthDevice::Output {
    SynthDevice* music = nullptr;
    SdlPullStream stream;
    bool Start() override {
      return stream.Open(SynthDevice::kRate, [m = music](std::int16_t* out, int frames) { m->Render(out, frames); });
    }
    void Stop() override { stream.Close(); }
  };
  MusicStream music_stream_;  // before the music, which closes it on its way out
  LazySynth music_{kDefaultSoundfont};
  SdlAudio cd_audio_;
  SdlJoysticks joysticks_;
  VirtualCd cd_{cd_audio_};
  PosixProcesses processes_;
  TermiosSerialPorts serial_ports_;
  EnetNetwork network_;
};

}  // namespace arbor
