// libFuzzer target: any bytes as a program file (an executable or a raw
// image) are refused with a reason, or loaded, compiled and run for a tick of
// virtual time: the whole path from bytes to running items.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "host/headless/headless_host.h"
#include "interp/waits.h"
#include "interp/window.h"
#include "startup/memory.h"
#include "startup/startup.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/sandbox.h"

namespace {

// Memory running out ends a run here instead of the process.
struct OutOfMemoryEscape {};
[[noreturn]] void Escape() { throw OutOfMemoryEscape{}; }

std::string g_drive_c;

// A window the desktop keeps at 1 x 1 pixel: the picture is shown at its
// smallest zoom, so a run costs the program's own work rather than the
// output of a full picture on every refresh.
class TinyWindowHost : public arbor::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  bool CreateMainWindow(const std::string& caption_utf8) override {
    HeadlessHost::SetClientSize(1, 1);
    return HeadlessHost::CreateMainWindow(caption_utf8);
  }
  void SetClientSize(int, int) override {}
};

// The host goes away and the files close whichever way a run ends.
struct RunScope {
  ~RunScope() {
    arbor::SetHost(nullptr);
    arbor::CloseFiles();
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Programs write to the console and may read it: neither reaches the
  // fuzzer's terminal.
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  char dir[] = "/tmp/arbor-fuzz-XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  g_drive_c = dir;
  arbor::MemorySetOutOfMemoryHandler(Escape);
  // A small cap: a few bytes can ask for a picture of a hundred megabytes,
  // which the player may make, but scanning it would take a run seconds.
  arbor::MemorySetLimit(std::size_t{64} << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!arbor::MemoryStart()) return 0;
  try {
    arbor::Runtime runtime;
    arbor::StartResult loaded =
        arbor::LoadProgramBytes(runtime, "fuzz", std::vector<std::uint8_t>(data, data + size));
    if (!loaded.ok) return 0;
    // Files only in a directory of the fuzzer's own; no drive reaches the
    // rest of the machine, and no link leads out of it.
    arbor::EnterSandbox();
    arbor::ConfigureDrives({{'C', g_drive_c}, {'Z', ""}});
    if (!arbor::CompileProgram(runtime.image, runtime.values)) return 0;
    RunScope scope;
    TinyWindowHost host(1);
    arbor::SetHost(&host);
    arbor::MainRun();
  } catch (const OutOfMemoryEscape&) {
  }
  return 0;
}
