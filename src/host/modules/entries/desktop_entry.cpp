// arbor-desktop.so: the desktop host (GTK, with SDL for sound). It uses the
// player's own core, which the executable exports.
#include <iostream>

#include "host/desktop/desktop_host.h"
#include "host/modules/module_entries.h"

// Exported under its plain C name so the player finds it with dlsym.
extern "C" __attribute__((visibility("default"))) bool arbor_desktop_available() {
  return arbor::DesktopHost::DisplayAvailable();
}

// Returns a host allocated with new, already configured from the command line; the caller owns it.
extern "C" __attribute__((visibility("default"))) arbor::Host* arbor_desktop_create(
    const arbor::DesktopSettings& settings) {
  auto* host = new arbor::DesktopHost;
  host->SoundDevice().SetFailing(settings.audio_fail);
  host->SoundDevice().SetVerbose(settings.verbose);
  // An empty soundfont keeps the synthesizer's default, and an empty cd_dir inserts no disc;
  // problems inserting a disc are written to standard error.
  if (!settings.soundfont.empty()) host->Synth().SetSoundfont(settings.soundfont);
  host->Synth().SetVerbose(settings.verbose);
  host->CdSoundDevice().SetFailing(settings.audio_fail);
  host->CdSoundDevice().SetVerbose(settings.verbose);
  host->Net().SetPeers(settings.peers);
  if (!settings.cd_dir.empty()) host->VirtualCdDrive().Insert(settings.cd_dir, std::cerr);
  return host;
}

// Returns std::string across extern "C", which works only because player and modules are built
// together.
extern "C" __attribute__((visibility("default"))) std::string arbor_desktop_version() {
  return arbor::DesktopHost::LibraryVersions();
}
