/*
 * Runs one program the way the player does, all inside the constructor. It parses the input
 * script, builds the source into an image, loads that image into a fresh runtime, sets up drives,
 * compiles, installs a host and does the main run. The first step that fails stores its message in
 * error_ and returns with ok_ still false. Afterwards the accessors look up global variables by
 * their declared name.
 */
#include "support/program_runner.h"

#include "compiler/compiler.h"
#include "interp/run.h"
#include "interp/waits.h"
#include "interp/window.h"
#include "startup/startup.h"
#include "system/files.h"
#include "system/paths.h"
#include "tools/source/source.h"

namespace arbor::test {

ProgramRun::ProgramRun(std::string_view source, std::uint64_t ticks, std::string_view script)
    : ProgramRun(source, RunSetup{ticks, script, {}, true}) {}

ProgramRun::ProgramRun(std::string_view source, const RunSetup& setup) : runtime_(std::make_unique<Runtime>()) {
  std::vector<ScriptedEvent> script;
  if (!ParseInputScript(setup.script, script, error_)) return;
  std::vector<std::uint8_t> image;
  SourceError error;
  if (!BuildProgramSource(source, nullptr, image, error)) {
    error_ = std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.message;
    return;
  }
  StartResult loaded = LoadProgramBytes(*runtime_, "test", image);
  if (!loaded.ok) {
    error_ = loaded.message;
    return;
  }
  // Drives are set after loading and before compiling, so that anything the run opens sees them.
  ConfigureDrives(setup.drives);
  if (!CompileProgram(runtime_->image, runtime_->values)) {
    error_ = "nesting too deep for the stack";
    return;
  }
  // With a supplied host, host_ stays null and host() must not be called.
  if (setup.host) {
    SetHost(setup.host);
  } else {
    host_ = std::make_unique<HeadlessHost>(setup.ticks, script);
    host_->VirtualDevice().SetFailing(setup.audio_fail);
    // A capture that fails to start returns with error_ set, so the program never runs.
    if (!setup.audio_out.empty() && !host_->VirtualDevice().StartCapture(setup.audio_out, error_)) return;
    if (!setup.music_out.empty() && !host_->StartMusicCapture(setup.music_out, error_)) return;
    SetHost(host_.get());
  }
  MainRun();
  if (setup.close_files_at_end) FlushFilesAtExit();
  ok_ = true;
}

ProgramRun::~ProgramRun() {
  // The host is cleared before files close, so nothing reaches a host that may be gone.
  SetHost(nullptr);
  CloseFiles();
}

// Scans the global node table for the first node whose name text equals `name` and returns that
// node's data index. Returns -1 when no node matches or a name index has no text.
int ProgramRun::GlobalValueIndex(std::string_view name) {
  const NodeTable& global = runtime_->image.global;
  for (int i = 0; i < global.Count(); ++i) {
    std::int32_t text = global.nodes[static_cast<std::size_t>(i)].name;
    if (runtime_->values.texts.Has(text) && runtime_->values.texts[static_cast<std::size_t>(text)].View() == name)
      return global.info[static_cast<std::size_t>(i)].data_index;
  }
  return -1;
}

double ProgramRun::Number(std::string_view name) {
  int i = GlobalValueIndex(name);
  return runtime_->values.numbers.Has(i) ? runtime_->values.numbers[static_cast<std::size_t>(i)] : -12345.678;
}

std::string ProgramRun::TextOf(std::string_view name) {
  int i = GlobalValueIndex(name);
  return runtime_->values.texts.Has(i) ? runtime_->values.texts[static_cast<std::size_t>(i)].ToUtf8() : "<none>";
}

bool ProgramRun::Boolean(std::string_view name) {
  int i = GlobalValueIndex(name);
  return runtime_->values.booleans.Has(i) && runtime_->values.booleans[static_cast<std::size_t>(i)] != 0;
}

}  // namespace arbor::test
