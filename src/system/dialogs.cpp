// The open and save dialogs: the program's title, filters and initial name
// made into a request for the host's file chooser; the answer comes back as
// a Windows path.
#include <algorithm>
#include <string>

#include "compiler/recipes.h"
#include "host/host.h"
#include "interp/run.h"
#include "interp/waits.h"
#include "startup/locale.h"
#include "system/files_internal.h"
#include "system/host_files.h"
#include "system/paths.h"

namespace arbor::files {
namespace {

Text Trimmed(Text text) {
  text.TrimLeft();
  text.TrimRight();
  return text;
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A filter line's masks: trimmed, without ';' at either end and without any
// space; "*.*" when nothing is left.
std::string MaskLine(const Text& masks, int line) {
  std::string mask(Trimmed(masks.GetLine(line)).ToUtf8());
  std::erase(mask, ' ');
  const std::size_t first = mask.find_first_not_of(';');
  mask = first == std::string::npos ? std::string() : mask.substr(first, mask.find_last_not_of(';') - first + 1);
  return mask.empty() ? "*.*" : mask;
}

// The chosen file as a Windows path; empty when no drive holds it.
Text WindowsPathOfChoice(const std::string& chosen) {
  std::string host = chosen;
  const std::size_t slash = host.find_last_of('/');
  if (slash != std::string::npos) {
    const std::string dir = hostfs::RealPath(slash == 0 ? "/" : host.substr(0, slash));
    if (!dir.empty()) host = (dir == "/" ? std::string() : dir) + host.substr(slash);
  }
  WindowsPath path;
  if (!WindowsPathOfHost(host, path)) return Text();
  return Text::FromUtf8(FormatWindowsPath(path));
}

void FileDialog(Text& out, bool save) {
  Text title, descriptions, masks, initial;
  NextText(title);
  NextText(descriptions);
  NextText(masks);
  NextText(initial);
  out = Text();

  FileDialogRequest request;
  request.save = save;
  request.title_utf8 = title.ToUtf8();

  // The initial name: its directory (up to the last backslash, or a bare
  // drive "D:"), its name and the name's extension. A name that is a mask
  // ("*.txt") is no name, but its extension still counts.
  std::string whole(Trimmed(initial).View());
  std::replace(whole.begin(), whole.end(), '/', '\\');
  std::size_t cut = whole.find_last_of('\\');
  if (cut == std::string::npos && whole.size() >= 2 && whole[1] == ':') cut = 1;
  const std::size_t name_start = cut == std::string::npos ? 0 : cut + 1;
  Text dir(whole.data(), static_cast<int>(name_start));
  std::string name_bytes = whole.substr(name_start);
  dir.RemoveFileNameChars(0);
  std::string extension;
  if (const std::size_t dot = name_bytes.find_last_of('.'); dot != std::string::npos) {
    extension = name_bytes.substr(dot + 1);
    if (HasWildcard(extension)) extension.clear();
  }
  Text name;
  if (!HasWildcard(name_bytes)) {
    name = Text(name_bytes.data(), static_cast<int>(name_bytes.size()));
    name.RemoveFileNameChars(0);
  }
  Text ext_text(extension.data(), static_cast<int>(extension.size()));
  ext_text.RemoveFileNameChars(0);
  std::string default_extension = ext_text.ToUtf8();
  request.initial_name_utf8 = name.ToUtf8();

  std::string host;
  bool exists = false;
  hostfs::FileInfo info;
  if (dir.IsEmpty() || !HostPathOf(dir, host, exists) || !exists || !hostfs::Stat(host, info) || !info.directory)
    host = CurrentHostDirectory();
  request.initial_directory = host;

  // The filters, one a line.
  const int lines = std::max({descriptions.LineCount(), masks.LineCount(), 1});
  const LanguageMessages& messages = *g_locale.rows[static_cast<std::size_t>(g_locale.LanguageIndex)].messages;
  for (int i = 0; i < lines; ++i) {
    FileDialogFilter filter;
    Text description = Trimmed(descriptions.GetLine(i));
    if (description.IsEmpty()) {
      description = Text(messages.all_files.data(), static_cast<int>(messages.all_files.size()));
      description.Append(" (*.*)");
    }
    filter.description_utf8 = description.ToUtf8();
    const std::string mask = MaskLine(masks, i);
    for (std::size_t at = 0; at <= mask.size();) {
      std::size_t end = mask.find(';', at);
      if (end == std::string::npos) end = mask.size();
      if (end > at) filter.patterns.push_back(mask.substr(at, end - at));
      at = end + 1;
    }
    // Without an extension from the name, the first mask with a plain one.
    if (default_extension.empty()) {
      const std::string first = mask.substr(0, mask.find(';'));
      const std::size_t dot = first.find_last_of('.');
      if (dot != std::string::npos && dot + 1 < first.size() && !HasWildcard(first.substr(dot + 1)))
        default_extension = first.substr(dot + 1);
    }
    request.filters.push_back(std::move(filter));
  }
  request.default_extension_utf8 = default_extension;
  // The last filter that lists the default extension is the one selected.
  if (!default_extension.empty()) {
    const std::string wanted = "*." + Upper(default_extension);
    for (int i = 0; i < lines; ++i)
      if (Upper(MaskLine(masks, i)).find(wanted) != std::string::npos) request.selected_filter = static_cast<std::size_t>(i);
  }

  Host* platform = CurrentHost();
  std::string chosen;
  if (!platform || !platform->ChooseFile(request, chosen) || chosen.empty()) return;
  out = WindowsPathOfChoice(chosen);
}

void OpenFileDialog(Text& out) { FileDialog(out, false); }
void SaveFileDialog(Text& out) { FileDialog(out, true); }

}  // namespace

void RegisterDialogRecipes(RecipeBook& book) {
  for (auto [id, function] : {std::pair<std::uint32_t, TextFunction>{715, OpenFileDialog}, {716, SaveFileDialog}}) {
    Recipe& r = book.Function(Kind::Text, id);
    r = {RecipeType::Operands, function};
    r.operands = {Kind::Text, Kind::Text, Kind::Text, Kind::Text};
  }
}

}  // namespace arbor::files
