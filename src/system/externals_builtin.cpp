// The built-in modules. Adding an entry is one row in kFunctions.
#include "system/externals_builtin.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/system_info.h"
#include "interp/input.h"
#include "interp/waits.h"
#include "startup/runtime.h"
#include "system/memory_space.h"
#include "system/message_box.h"
#include "system/shell_command.h"
#include "values/time_numbers.h"

namespace arbor {
namespace {

using Args = ExternalArgs;

// The positions here are the module numbers that FindBuiltinModule returns and
// LoadedModule::builtin stores.
constexpr const char* kModules[] = {"kernel32", "user32", "shell32", "winmm", "advapi32"};

const SystemInfo& System() {
  // Without a configured SystemInfo, this default-constructed one supplies the names and the
  // process id.
  static const SystemInfo fixed;
  return g_externals_setup.system ? *g_externals_setup.system : fixed;
}

std::uint32_t MillisecondsSinceStart() {
  using namespace std::chrono;
  // The start is fixed at the first call, so GetTickCount and timeGetTime count from the first
  // time either is called; the 32-bit millisecond count wraps after about 49.7 days.
  static const steady_clock::time_point start = steady_clock::now();
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

std::string CString(std::uint32_t address) {
  const std::vector<char> chars = g_memory.ZeroTerminated(address);
  return std::string(chars.begin(), chars.end());
}

bool PutBytes(std::uint32_t address, const void* data, std::size_t n) {
  return g_memory.Write(address, {static_cast<const std::uint8_t*>(data), n});
}
// The terminating zero is written too, so the buffer needs size() + 1 bytes.
bool PutCString(std::uint32_t address, const std::string& s) { return PutBytes(address, s.c_str(), s.size() + 1); }
std::uint32_t GetWord(std::uint32_t address) {
  std::uint32_t v = 0;
  g_memory.Read(address, {reinterpret_cast<std::uint8_t*>(&v), 4});
  return v;
}
void PutWord(std::uint32_t address, std::uint32_t v) { PutBytes(address, &v, 4); }

// The string-buffer convention of the directory functions: the length
// without the zero when it fits, else the size needed and nothing written.
std::int32_t CopyToBuffer(const std::string& s, std::uint32_t buffer, std::uint32_t size) {
  // Example: "C:\WINDOWS" is 10 bytes. A size of 10 returns 11 and writes nothing; a size of 11
  // writes 11 bytes and returns 10.
  if (size <= s.size()) return static_cast<std::int32_t>(s.size() + 1);
  return PutCString(buffer, s) ? static_cast<std::int32_t>(s.size()) : 0;
}

// The name functions: the size word in and out, 1 on success.
std::int32_t CopyName(const std::string& s, std::uint32_t buffer, std::uint32_t size_word, bool count_zero) {
  // The size word holds the buffer size on entry and receives the length on exit.
  const std::uint32_t size = GetWord(size_word);
  if (size <= s.size()) {
    // When the buffer is too small, the needed size, zero included, goes back into the size word
    // and the call fails with 0.
    PutWord(size_word, static_cast<std::uint32_t>(s.size() + 1));
    return 0;
  }
  if (!PutCString(buffer, s)) return 0;
  // count_zero decides whether the reported length includes the zero: GetUserNameA counts it, and
  // GetComputerNameA does not.
  PutWord(size_word, static_cast<std::uint32_t>(s.size() + (count_zero ? 1 : 0)));
  return 1;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::int32_t CompareTexts(std::string a, std::string b, bool ignore_case) {
  if (ignore_case) a = Upper(a), b = Upper(b);
  // The sign of compare is reduced to -1, 0 or 1; with ignore_case, both sides are first
  // upper-cased for ASCII letters only.
  const int r = a.compare(b);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

void PutSystemTime(std::uint32_t address, std::int64_t file_time) {
  const CalendarTime t = SplitFileTime(file_time);
  // Eight 16-bit fields in the order year, month, weekday, day, hour, minute, second, millisecond,
  // 16 bytes in all.
  const std::uint16_t fields[8] = {
      static_cast<std::uint16_t>(t.year),   static_cast<std::uint16_t>(t.month),
      static_cast<std::uint16_t>(t.weekday), static_cast<std::uint16_t>(t.day),
      static_cast<std::uint16_t>(t.hour),   static_cast<std::uint16_t>(t.minute),
      static_cast<std::uint16_t>(t.second), static_cast<std::uint16_t>(t.millisecond)};
  PutBytes(address, fields, sizeof fields);
}

// Waits whole ticks (the window keeps being painted), at least one for any
// wait above 0.
void WaitMilliseconds(std::uint32_t ms) {
  if (ms == 0) return;
  // The tick length is the runtime's TimerPeriod, raised to at least 1; without a runtime, 60 ms
  // is used.
  const std::uint32_t period = HasRuntime() ? std::max<std::uint32_t>(CurrentRuntime().startup.TimerPeriod, 1) : 60;
  // Rounded up: with a period of 60, 1 ms waits one tick and 130 ms waits three; the tick count is
  // capped at INT32_MAX.
  WaitTicks(static_cast<std::int32_t>(std::min<std::uint64_t>((std::uint64_t{ms} + period - 1) / period, INT32_MAX)));
}

// kernel32
std::int32_t GetTickCount(const Args&) { return static_cast<std::int32_t>(MillisecondsSinceStart()); }
std::int32_t Sleep(const Args& a) {
  // a[0] is the duration in milliseconds; 0 returns at once.
  WaitMilliseconds(a[0]);
  return 0;
}
// No speaker: the time passes, and the call says that nothing sounded.
std::int32_t Beep(const Args& a) {
  // a[1] is the duration; the frequency word a[0] is not read.
  WaitMilliseconds(a[1]);
  return 0;
}
std::int32_t GetComputerNameA(const Args& a) {
  std::string name = Upper(System().ComputerName());
  // The name is upper-cased and cut to 15 characters before it is copied.
  name.resize(std::min<std::size_t>(name.size(), 15));
  return CopyName(name, a[0], a[1], false);
}
std::int32_t GetUserNameA(const Args& a) { return CopyName(System().UserName(), a[0], a[1], true); }
std::int32_t GetWindowsDirectoryA(const Args& a) { return CopyToBuffer("C:\\WINDOWS", a[0], a[1]); }
std::int32_t GetSystemDirectoryA(const Args& a) { return CopyToBuffer("C:\\WINDOWS\\system32", a[0], a[1]); }
// Windows XP: 5.1, build 2600.
std::int32_t GetVersion(const Args&) { return 0x0A280105; }
std::int32_t GetLocalTime(const Args& a) {
  PutSystemTime(a[0], LocalFileTimeNow());
  return 0;
}
std::int32_t GetSystemTime(const Args& a) {
  const std::int64_t local = LocalFileTimeNow();
  // The local file time becomes Unix seconds, the instant at which the zone offset is looked up.
  const std::int64_t unix_seconds = local / kFileTimeTicksPerSecond - kUnixEpochSeconds;
  // Example: with a zone offset of 3600, the local time less 3600 seconds' worth of ticks is
  // written as the system time.
  PutSystemTime(a[0], local - ZoneOffsetAt(unix_seconds) * kFileTimeTicksPerSecond);
  return 0;
}
// A counter of 100-ns units, as current systems give.
std::int32_t QueryPerformanceCounter(const Args& a) {
  using namespace std::chrono;
  // The steady clock in 100-ns units matches the fixed frequency of 10,000,000 below, so a counter
  // difference divided by the frequency gives seconds.
  const std::int64_t now = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
  return PutBytes(a[0], &now, 8) ? 1 : 0;
}
std::int32_t QueryPerformanceFrequency(const Args& a) {
  const std::int64_t frequency = 10'000'000;
  return PutBytes(a[0], &frequency, 8) ? 1 : 0;
}
std::int32_t GetCurrentProcessId(const Args&) { return static_cast<std::int32_t>(System().ProcessId()); }
// Nothing ever records an error here, so this returns 0 on each call.
std::int32_t GetLastError(const Args&) { return 0; }
// A null pointer gives length 0 without reading memory.
std::int32_t lstrlenA(const Args& a) { return a[0] ? static_cast<std::int32_t>(CString(a[0]).size()) : 0; }
std::int32_t lstrcpyA(const Args& a) { return PutCString(a[0], CString(a[1])) ? static_cast<std::int32_t>(a[0]) : 0; }
std::int32_t lstrcpynA(const Args& a) {
  // A size of 0 copies nothing and returns the destination.
  if (a[2] == 0) return static_cast<std::int32_t>(a[0]);
  std::string s = CString(a[1]);
  // At most a[2] - 1 characters are kept so that the zero fits; a size of 4 copies "abc" from
  // "abcdef".
  s.resize(std::min<std::size_t>(s.size(), a[2] - 1));
  return PutCString(a[0], s) ? static_cast<std::int32_t>(a[0]) : 0;
}
std::int32_t lstrcatA(const Args& a) {
  // Both strings are read before anything is written, so the result is the old destination
  // followed by the source.
  return PutCString(a[0], CString(a[0]) + CString(a[1])) ? static_cast<std::int32_t>(a[0]) : 0;
}
std::int32_t lstrcmpA(const Args& a) { return CompareTexts(CString(a[0]), CString(a[1]), false); }
std::int32_t lstrcmpiA(const Args& a) { return CompareTexts(CString(a[0]), CString(a[1]), true); }

// user32
std::int32_t MessageBeep(const Args&) { return 1; }
// The high bit: the key is down.
std::int32_t GetAsyncKeyState(const Args& a) { return g_input.KeyDown[a[0] & 0xFF] ? -32768 : 0; }
// The high bit: down; the low bit: a lock key that is on.
std::int32_t GetKeyState(const Args& a) {
  // Only the low byte of the key code is used.
  const std::uint32_t vk = a[0] & 0xFF;
  const ToggleStates& t = g_input.toggles;
  // Only four key codes report a lock state, each read from its own flag in g_input.toggles.
  const bool on = (vk == 0x14 && t.caps_lock) || (vk == 0x90 && t.num_lock) || (vk == 0x91 && t.scroll_lock) ||
                  (vk == 0x2D && t.insert);
  // -128 sets the high bit of the 16-bit state (and, as a negative value, every bit above it); OR
  // with 1 keeps both bits.
  return (g_input.KeyDown[vk] ? -128 : 0) | (on ? 1 : 0);
}
// The program sees a display as large as its window, and at least 1024 x 768.
std::int32_t GetSystemMetrics(const Args& a) {
  const Host* host = CurrentHost();
  // Each size is the larger of the window's client size and the minimum; without a host, the
  // minimum 1024 x 768 is reported.
  const int width = std::max(host ? host->ClientWidth() : 0, 1024);
  const int height = std::max(host ? host->ClientHeight() : 0, 768);
  switch (a[0]) {
    case 0: case 16: case 78: return width;    // screen, full-screen client, virtual screen
    case 1: case 17: case 79: return height;
    case 4: return 20;                         // caption height
    case 5: case 6: return 1;                  // border
    case 11: case 12: case 13: case 14: return 32;  // icon, cursor
    case 19: return 1;                         // mouse present
    case 43: return 3;                         // mouse buttons
    case 80: return 1;                         // monitors
    // Any other index reads as 0.
    default: return 0;
  }
}
std::int32_t GetCursorPos(const Args& a) {
  // The position is refreshed first; the two 32-bit words written are the client coordinates held
  // in g_input.
  UpdateMousePosition();
  const std::int32_t point[2] = {g_input.client_x, g_input.client_y};
  return PutBytes(a[0], point, sizeof point) ? 1 : 0;
}
// The display counter only: the player's pointer stays as the window has it.
std::int32_t ShowCursor(const Args& a) { return a[0] ? ++g_externals.cursor_count : --g_externals.cursor_count; }
std::int32_t GetDoubleClickTime(const Args&) { return 500; }

// wsprintfA (cdecl): buffer, format, then one word per value. The output
// stops at 1,024 characters, as there.
std::int32_t wsprintfA(const Args& a) {
  constexpr std::size_t kLimit = 1024;
  // a[0] is the output buffer and a[1] the format; the values start at a[2], and ExternalArgs
  // reads any word past the defined count as 0.
  const std::string format = CString(a[1]);
  std::string out;
  std::size_t next = 2;
  for (std::size_t i = 0; i < format.size() && out.size() < kLimit; ++i) {
    // Plain characters, and a lone '%' at the very end, are copied unchanged.
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    // The spec keeps the flags, then width digits while it is shorter than 8 characters, then a
    // precision while it is shorter than 12.
    std::string spec = "%";
    ++i;
    while (i < format.size() && std::strchr("-#0", format[i])) spec += format[i++];
    while (i < format.size() && format[i] >= '0' && format[i] <= '9' && spec.size() < 8) spec += format[i++];
    if (i < format.size() && format[i] == '.') {
      spec += format[i++];
      while (i < format.size() && format[i] >= '0' && format[i] <= '9' && spec.size() < 12) spec += format[i++];
    }
    while (i < format.size() && std::strchr("lhI", format[i])) ++i;  // all values are 32-bit words
    // A format that ends inside a spec stops the output there, without that spec.
    if (i >= format.size()) break;
    const char type = format[i];
    // snprintf never writes past the piece; when a wide field does not fit, n exceeds the piece's
    // size and the clamp below keeps only what was stored.
    char piece[1100];
    int n = 0;
    switch (type) {
      case 'd': case 'i': n = std::snprintf(piece, sizeof piece, (spec + "d").c_str(), static_cast<std::int32_t>(a[next++])); break;
      case 'u': n = std::snprintf(piece, sizeof piece, (spec + "u").c_str(), a[next++]); break;
      case 'x': case 'X': n = std::snprintf(piece, sizeof piece, (spec + type).c_str(), a[next++]); break;
      case 'c': n = std::snprintf(piece, sizeof piece, (spec + "c").c_str(), static_cast<int>(a[next++] & 0xFF)); break;
      case 's': {
        const std::uint32_t address = a[next++];
        // A null address prints "(null)"; other strings are cut to 1024 characters before
        // formatting.
        const std::string s = address ? CString(address).substr(0, kLimit) : "(null)";
        n = std::snprintf(piece, sizeof piece, (spec + "s").c_str(), s.c_str());
        break;
      }
      default: piece[0] = type; n = 1; break;  // "%%" and the unknown
    }
    // n is clamped to the bytes snprintf stored: a negative n appends nothing, and an n that is
    // too large appends 1099 bytes.
    out.append(piece, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof piece) - 1)));
  }
  // The last piece can carry the output past the limit, so it is cut to 1024 before copying; the
  // return value is its length without the zero.
  out.resize(std::min(out.size(), kLimit));
  return PutCString(a[0], out) ? static_cast<std::int32_t>(out.size()) : 0;
}

// The box's texts are the program's; the style word packs the button set
// (bits 0-3), the icon (4-7) and the default button (8-11, 0 the first).
std::int32_t MessageBoxA(const Args& a) {
  const std::string text = CString(a[1]);
  // A null caption pointer shows "Error".
  const std::string caption = a[2] == 0 ? std::string("Error") : CString(a[2]);
  const std::uint32_t style = a[3];
  // Example: style 0x134 gives icon 3, button set 4 and default button field 1, which is passed as
  // 2.
  return ShowMessageBox(Text(caption.data(), static_cast<int>(caption.size())),
                        Text(text.data(), static_cast<int>(text.size())), static_cast<int>(style >> 4 & 15),
                        static_cast<int>(style & 15), static_cast<int>((style >> 8 & 15) + 1));
}

// shell32
// Opens a file, folder or web address as the desktop does; a value above 32
// on success, else 2 (the file was not found) as Windows gives it.
std::int32_t ShellExecuteA(const Args& a) {
  constexpr std::int32_t kStarted = 42, kNotFound = 2;
  const std::string operation = Upper(CString(a[1]));
  // An empty operation counts as open; any operation other than OPEN or EXPLORE returns 2 without
  // starting anything.
  if (!operation.empty() && operation != "OPEN" && operation != "EXPLORE") return kNotFound;
  const std::string file = CString(a[2]), parameters = CString(a[3]);
  // The program's bytes become Text and then UTF-8 for the shell call.
  const Text file_text(file.data(), static_cast<int>(file.size()));
  const Text parameters_text(parameters.data(), static_cast<int>(parameters.size()));
  // The program reads 42, like any value above 32, as success.
  return OpenWithShell(file_text.ToUtf8(), parameters_text.ToUtf8()) ? kStarted : kNotFound;
}

// winmm
std::int32_t timeGetTime(const Args&) { return static_cast<std::int32_t>(MillisecondsSinceStart()); }
// Both timeBeginPeriod and timeEndPeriod map here and return 0 without changing anything.
std::int32_t timePeriod(const Args&) { return 0; }  // the timer's resolution is the player's business

// FindBuiltinFunction matches both the module and the name exactly, with case, so each row serves
// only the module it names, whatever its place in the table.
constexpr BuiltinFunction kFunctions[] = {
    {"kernel32", "GetTickCount", GetTickCount},
    {"kernel32", "Sleep", Sleep},
    {"kernel32", "Beep", Beep},
    {"kernel32", "GetComputerNameA", GetComputerNameA},
    {"kernel32", "GetWindowsDirectoryA", GetWindowsDirectoryA},
    {"kernel32", "GetSystemDirectoryA", GetSystemDirectoryA},
    {"kernel32", "GetVersion", GetVersion},
    {"kernel32", "GetLocalTime", GetLocalTime},
    {"kernel32", "GetSystemTime", GetSystemTime},
    {"kernel32", "QueryPerformanceCounter", QueryPerformanceCounter},
    {"kernel32", "QueryPerformanceFrequency", QueryPerformanceFrequency},
    {"kernel32", "GetCurrentProcessId", GetCurrentProcessId},
    {"kernel32", "GetLastError", GetLastError},
    {"kernel32", "lstrlenA", lstrlenA},
    {"kernel32", "lstrcpyA", lstrcpyA},
    {"kernel32", "lstrcpynA", lstrcpynA},
    {"kernel32", "lstrcatA", lstrcatA},
    {"kernel32", "lstrcmpA", lstrcmpA},
    {"kernel32", "lstrcmpiA", lstrcmpiA},
    {"advapi32", "GetUserNameA", GetUserNameA},
    {"user32", "MessageBeep", MessageBeep},
    {"user32", "GetAsyncKeyState", GetAsyncKeyState},
    {"user32", "GetKeyState", GetKeyState},
    {"user32", "GetSystemMetrics", GetSystemMetrics},
    {"user32", "GetCursorPos", GetCursorPos},
    {"user32", "ShowCursor", ShowCursor},
    {"user32", "GetDoubleClickTime", GetDoubleClickTime},
    {"user32", "wsprintfA", wsprintfA},
    {"user32", "MessageBoxA", MessageBoxA},
    {"shell32", "ShellExecuteA", ShellExecuteA},
    {"winmm", "timeGetTime", timeGetTime},
    {"winmm", "timeBeginPeriod", timePeriod},
    {"winmm", "timeEndPeriod", timePeriod},
};

}  // namespace

std::span<const BuiltinFunction> BuiltinFunctions() { return kFunctions; }
std::span<const char* const> BuiltinModules() { return kModules; }

// Example: "C:\Windows\USER32.DLL" loses its directory, lowers to "user32.dll", drops ".dll" and
// gives index 1.
int FindBuiltinModule(std::string_view library) {
  const std::size_t slash = library.find_last_of("/\\");
  if (slash != std::string_view::npos) library.remove_prefix(slash + 1);
  std::string name(library);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Only a ".dll" suffix is removed, so "user32.so" matches nothing.
  if (name.ends_with(".dll")) name.resize(name.size() - 4);
  for (std::size_t i = 0; i < std::size(kModules); ++i)
    if (name == kModules[i]) return static_cast<int>(i);
  return -1;
}

// A linear search over kFunctions; a module number outside kModules returns null.
const BuiltinFunction* FindBuiltinFunction(int module, std::string_view name) {
  if (module < 0 || static_cast<std::size_t>(module) >= std::size(kModules)) return nullptr;
  for (const BuiltinFunction& f : kFunctions)
    if (f.name == name && std::string_view(f.module) == kModules[module]) return &f;
  return nullptr;
}

}  // namespace arbor
