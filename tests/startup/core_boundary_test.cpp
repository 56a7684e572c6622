// The core reaches the platform only through src/host: no toolkit, device
// or system-interface header is included anywhere else under src/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(CoreBoundary, NoPlatformHeaderOutsideTheHost) {
  namespace fs = std::filesystem;
  const fs::path src = fs::path(ARBOR_SOURCE_DIR) / "src";
  const char* platform[] = {"<gtk/", "<gdk/", "<glib", "<gio/", "<cairo", "<pango", "<SDL", "<X11/",
                            "<fluidsynth", "<termios", "<sys/socket", "<enet/", "<EGL/", "<GL/", "<alsa/"};
  bool saw_core = false;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    const fs::path rel = fs::relative(entry.path(), src);
    if (!entry.is_regular_file() || *rel.begin() == "host") continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    saw_core = saw_core || rel == fs::path("controls") / "window_table.h";
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (line.rfind("#include", 0) != 0) continue;
      for (const char* header : platform)
        EXPECT_EQ(line.find(header), std::string::npos) << rel.string() << ":" << number << ": " << line;
    }
  }
  EXPECT_TRUE(saw_core);  // the walk went through the core
}

}  // namespace

// The mixer commands act on the player's own mixer: nothing in the player
// may reach the system's (ALSA's mixer, the sound server's volumes).
TEST(CoreBoundary, NothingWritesTheSystemMixer) {
  namespace fs = std::filesystem;
  const fs::path src = fs::path(ARBOR_SOURCE_DIR) / "src";
  const char* system_mixer[] = {"snd_mixer_", "snd_ctl_", "pa_context_set_sink_", "pa_context_set_source_",
                                "pw_node_set_param", "amixer", "pactl"};
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
      for (const char* call : system_mixer)
        EXPECT_EQ(line.find(call), std::string::npos) << entry.path().string() << ":" << number << ": " << line;
  }
}
