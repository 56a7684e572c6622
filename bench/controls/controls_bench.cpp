// How long the desktop host takes to make a window full of controls: N
// controls of every kind, each given a text (lists also an item), until
// the toolkit has laid them out and drawn them once. Needs an X display.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/desktop/desktop_host.h"

using arbor::ControlKind;

namespace {

// Runs the toolkit until nothing is left to do: layout and drawing included.
void Settle(arbor::DesktopHost& host) {
  arbor::HostEvent e;
  while (host.NextEvent(e, false)) {
  }
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 200;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "bench_controls: needs an X display (DISPLAY)\n");
    return 1;
  }
  arbor::DesktopHost host;
  if (!host.CreateMainWindow("Controls benchmark")) return 1;
  host.SetClientSize(1000, 700);
  Settle(host);
  arbor::Controls& controls = host.Controls();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    arbor::ControlSpec spec;
    spec.kind = static_cast<ControlKind>(arbor::kFirstControlKind + i % (arbor::kLastControlKind - 1));
    spec.id = i;
    spec.x = (i % 10) * 98;
    spec.y = (i / 10) * 34 % 680;
    spec.width = 96;
    spec.height = 32;
    const std::uint32_t h = controls.Create(spec);
    controls.SetText(h, "Control " + std::to_string(i));
    controls.AddItem(h, "Item " + std::to_string(i));
  }
  Settle(host);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d controls created, given texts, laid out and drawn: %.3f s\n", count, seconds);
  return 0;
}
