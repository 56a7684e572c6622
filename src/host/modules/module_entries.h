// The entry points of the modules (see module_loader.h), one extern "C"
// name each, so that the player finds them with dlsym. Modules and player
// are built together: C++ types cross freely.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/net/net_address.h"
#include "host/synth/synth_device.h"

namespace arbor {

// What the command line sets on a desktop host before the program starts.
struct DesktopSettings {
  bool audio_fail = false;
  bool verbose = false;
  std::string soundfont;  // empty: the default
  std::string cd_dir;     // empty: no disc
  std::vector<Ipv4Endpoint> peers;  // --peer: probed by discovery
};

}  // namespace arbor

extern "C" {
// arbor-synth.so: FluidSynth.
using ArborSynthCreate = arbor::SynthDevice*(const std::string& soundfont);
using ArborSynthVersion = std::string();  // "FluidSynth 2.3.1"
// arbor-text.so: Pango and cairo.
using ArborTextRender = bool(const arbor::FontRequest& font, const std::string& text_utf8, arbor::TextMask& out);
using ArborTextFamilies = std::vector<std::string>();
using ArborTextVersion = std::string();  // "cairo 1.16.0, Pango 1.50.12"
// arbor-print.so: cairo's PDF and PNG output.
using ArborPrintPage = bool(const arbor::PrintRequest& request, const std::string& path);
using ArborPrintPng = bool(const std::vector<std::uint32_t>& pixels, int width, int height, const std::string& path,
                           std::string& error);
// arbor-gl.so: EGL and OpenGL; the back-end shows its frames through `host`.
using ArborGlCreate = arbor::RendererOps*(arbor::Host& host);
// arbor-desktop.so: GTK and SDL.
using ArborDesktopAvailable = bool();
using ArborDesktopCreate = arbor::Host*(const arbor::DesktopSettings& settings);
using ArborDesktopVersion = std::string();  // "GTK 3.24.38, SDL 2.26.5"
}
