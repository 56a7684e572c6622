// File dialogs: what the program asks for becomes a request to the host's
// file chooser; the answer comes back as a Windows path.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/headless/input_script.h"
#include "system/file_runner.h"

namespace arbor {
namespace {

using test::FileRun;
using test::FileSandbox;
using test::Program;

// Source lines that put a dialog's answer into a text variable.
std::string Dialog(const char* kind, const char* title, const char* descriptions, const char* masks,
                   const char* initial, const char* variable = "r") {
  // Builds the statement that stores a dialog's answer in a text variable. The variable's line
  // comes first, then the dialog kind two spaces in, then title, descriptions, masks and initial
  // name as quoted literals four spaces in; Program later indents all of it once more. A doubled
  // backslash in these C++ literals reaches the source as a single one, so the program's own
  // string literal reads the escape.
  std::string code = "TextVariable ";
  // Parts are appended in order. Dialog("OpenFileDialog", "T", "", "*.*", "") gives TextVariable
  // r, then OpenFileDialog, then "T", "", "*.*" and "" each on its own line.
  for (const char* part : {variable, "\n  ", kind, "\n    \"", title, "\"\n    \"", descriptions, "\"\n    \"", masks,
                           "\"\n    \"", initial, "\""})
    code += part;
  return code;
}

// Descriptions and masks are split on line ends and paired by position, and the empty middle pair
// becomes the all-files filter. The third mask list is split on ';' with spaces and empty parts
// dropped. The initial name is trimmed and split into directory, name and extension.
TEST(FileDialogs, TheRequestCarriesTitleFiltersAndInitialName) {
  FileSandbox box;
  box.MakeDir("Saves");
  FileRun run(Program("TextVariable r = \"?\"",
                      Dialog("SaveFileDialog", "Save the game", "Saved games\\r\\n\\r\\nText", "*.SAV\\r\\n\\r\\n ;*.txt; *.log;",
                             "  saves\\\\Slot1.sav ")));
  ASSERT_TRUE(run.ok()) << run.error();
  ASSERT_EQ(run.host().DialogRequests().size(), 1u);
  const FileDialogRequest& r = run.host().DialogRequests()[0];
  EXPECT_TRUE(r.save);
  EXPECT_EQ(r.title_utf8, "Save the game");
  ASSERT_EQ(r.filters.size(), 3u);
  EXPECT_EQ(r.filters[0].description_utf8, "Saved games");
  EXPECT_EQ(r.filters[0].patterns, std::vector<std::string>{"*.SAV"});
  EXPECT_EQ(r.filters[1].description_utf8, "All files (*.*)");
  EXPECT_EQ(r.filters[1].patterns, std::vector<std::string>{"*.*"});
  EXPECT_EQ(r.filters[2].description_utf8, "Text");
  EXPECT_EQ(r.filters[2].patterns, (std::vector<std::string>{"*.txt", "*.log"}));
  EXPECT_EQ(r.selected_filter, 0u);
  // The relative directory resolves against the sandbox, which is the working directory, and takes
  // the case found on disk: Saves, not saves.
  EXPECT_EQ(r.initial_directory, std::filesystem::canonical(box.Path()).string() + "/Saves");
  EXPECT_EQ(r.initial_name_utf8, "Slot1.sav");
  EXPECT_EQ(r.default_extension_utf8, "sav");
  EXPECT_EQ(run.TextOf("r"), "");  // no answer scripted: cancelled
}

// The selected filter is the last one whose masks hold the initial name's extension, ignoring
// case. With no usable name, the default extension comes from the first plain extension among the
// masks. A mask given as the name yields no name.
TEST(FileDialogs, DefaultsFromTheMasksAndTheLastFilterWithTheExtension) {
  struct Case {
    const char* masks;
    const char* initial;
    const char* name;
    const char* extension;
    std::size_t selected;
  } cases[] = {
      {"*.bmp\\r\\n*.jpg;*.jpeg\\r\\n*.*", "photo.JPG", "photo.JPG", "JPG", 1},
      {"*.bmp\\r\\n*.jpg\\r\\n*.jpg;*.png", "x.jpg", "x.jpg", "jpg", 2},
      {"*.*\\r\\n*.txt", "*.txt", "", "txt", 1},           // a mask is no name
      {"*.*\\r\\n*.txt;*.doc", "", "", "txt", 1},          // the first mask with a plain extension
      {"*.*", "", "", "", 0},
      {"", "re<ad>me", "readme", "", 0},                   // characters names may not hold go
  };
  for (const Case& c : cases) {
    FileSandbox box;
    FileRun run(Program("TextVariable r = \"?\"", Dialog("OpenFileDialog", "", "", c.masks, c.initial)));
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_EQ(run.host().DialogRequests().size(), 1u);
    const FileDialogRequest& r = run.host().DialogRequests()[0];
    EXPECT_FALSE(r.save);
    EXPECT_EQ(r.initial_name_utf8, c.name) << c.masks;
    EXPECT_EQ(r.default_extension_utf8, c.extension) << c.masks;
    EXPECT_EQ(r.selected_filter, c.selected) << c.masks;
    EXPECT_EQ(r.initial_directory, std::filesystem::canonical(box.Path()).string()) << c.masks;
  }
}

// A bare drive opens at its mapped directory. A missing directory falls back to the working
// directory but keeps the name. The relative drive path "d" is resolved inside the sandbox.
TEST(FileDialogs, AnInitialDriveOrMissingDirectory) {
  FileSandbox box;
  box.MakeDir("d");
  FileRun run(Program("TextVariable r = \"?\"",
                      Dialog("OpenFileDialog", "", "", "", "D:") + "\n" +
                          Dialog("OpenFileDialog", "", "", "", "nowhere\\\\x.txt") + "\n" +
                          Dialog("OpenFileDialog", "", "", "", "d/x.txt")),
              {{'D', "d"}});
  ASSERT_TRUE(run.ok()) << run.error();
  const auto& requests = run.host().DialogRequests();
  ASSERT_EQ(requests.size(), 3u);
  const std::string root = std::filesystem::canonical(box.Path()).string();
  EXPECT_EQ(requests[0].initial_directory, root + "/d");
  EXPECT_EQ(requests[0].initial_name_utf8, "");
  EXPECT_EQ(requests[1].initial_directory, root);
  EXPECT_EQ(requests[1].initial_name_utf8, "x.txt");
  EXPECT_EQ(requests[2].initial_directory, root + "/d");  // '/' separates too
}

// The three tick-0 answers are taken in the order the dialogs open. A host path inside the
// directory mapped to G: comes back on G:, and /etc/hostname comes back on Z:, the host's root.
TEST(FileDialogs, AnswersComeBackAsWindowsPaths) {
  FileSandbox box;
  box.MakeDir("games");
  FileRun run(Program("TextVariable r = \"?\"\nTextVariable c = \"?\"\nTextVariable z = \"?\"\nTextVariable late = \"?\"",
                      Dialog("OpenFileDialog", "", "", "", "") + "\n" +
                          Dialog("SaveFileDialog", "", "", "", "", "c") + "\n" +
                          Dialog("SaveFileDialog", "", "", "", "", "z") + "\nWaitCommand\n  2\n" +
                          Dialog("OpenFileDialog", "", "", "", "", "late")),
              {{'G', "games"}}, 0, "0 dialog games/Level 1.dat\n0 dialog cancel\n0 dialog /etc/hostname\n5 dialog x\n");
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.TextOf("r"), "G:\\Level 1.dat");
  EXPECT_EQ(run.TextOf("c"), "");
  EXPECT_EQ(run.TextOf("z"), "Z:\\etc\\hostname");
  EXPECT_EQ(run.TextOf("late"), "");  // its answer is for a later tick
}

// Parsed events come out ordered by tick, not by line. The tick-1 dialog comes first, its path
// trimmed at both ends but keeping its inner spaces. A dialog line with nothing after it is
// rejected, and the error names its line.
TEST(FileDialogs, ScriptLines) {
  std::vector<ScriptedEvent> events;
  std::string error;
  ASSERT_TRUE(ParseInputScript("3 dialog cancel\n1 dialog  My Saves/a b.sav  \n2 key 65\n", events, error)) << error;
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(events[0].dialog);
  EXPECT_EQ(events[0].path, "My Saves/a b.sav");
  EXPECT_FALSE(events[0].cancel);
  EXPECT_FALSE(events[1].dialog);
  EXPECT_TRUE(events[2].dialog && events[2].cancel);
  EXPECT_FALSE(ParseInputScript("1 dialog\n", events, error));
  EXPECT_NE(error.find("line 1"), std::string::npos);
}

}  // namespace
}  // namespace arbor
