#include "system/files.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "compiler/recipes.h"
#include "interp/run.h"
#include "system/files_internal.h"
#include "system/host_files.h"
#include "system/paths.h"
#include "system/sandbox.h"
#include "values/number_convert.h"

namespace arbor {

FileState g_files;

namespace {

FileState& F() { return g_files; }

enum class ReadResult {
  Ok,
  PastEnd,  // fewer bytes than wanted; the offset moved all the same
  NotOpen,  // the file could not be opened; nothing moved
};

std::uint32_t AddOffset(std::uint32_t offset, std::uint64_t n) {
  const std::uint64_t sum = offset + n;
  return sum > kLastOffset ? kLastOffset : static_cast<std::uint32_t>(sum);
}

void UpdateSameFile() {
  FileState& f = F();
  f.same_file = false;
  if (f.read_fd < 0 || f.write_fd < 0) return;
  hostfs::FileInfo a, b;
  f.same_file = hostfs::StatOpen(f.read_fd, a) && hostfs::StatOpen(f.write_fd, b) && a.device == b.device &&
                a.inode == b.inode;
}

bool OpenReadFile() {
  FileState& f = F();
  if (f.read_fd >= 0) return true;
  std::string host;
  bool exists = false;
  if (f.ReadName.IsEmpty() || !files::HostPathOf(f.ReadName, host, exists) || !exists ||
      (f.read_fd = hostfs::OpenForReading(host)) < 0) {
    f.ErrorFlag = true;
    return false;
  }
  if (!f.read_buffer) f.read_buffer = std::make_unique<std::uint8_t[]>(kFileBufferSize);
  f.ReadBufferStart = 0;
  f.ReadBufferFill = 0;
  UpdateSameFile();
  return true;
}

void FlushWriteBuffer() {
  FileState& f = F();
  if (f.WriteBufferFill > 0 && f.write_fd >= 0) {
    if (!hostfs::WriteAt(f.write_fd, f.write_buffer.get(), f.WriteBufferFill, f.WriteBufferStart))
      f.ErrorFlag = true;
  }
  f.WriteBufferFill = 0;
  f.WriteBufferStart = f.WriteOffset;
}

// Fills the read buffer from `offset - kReadBehind` on; false when the file
// has nothing at `offset`.
bool Refill(std::uint32_t offset) {
  FileState& f = F();
  if (f.same_file && f.WriteBufferFill > 0) FlushWriteBuffer();
  f.ReadBufferStart = offset >= kReadBehind ? offset - kReadBehind : 0;
  std::size_t got = 0;
  if (!hostfs::ReadAt(f.read_fd, f.read_buffer.get(), kFileBufferSize, f.ReadBufferStart, got)) f.ErrorFlag = true;
  f.ReadBufferFill = static_cast<std::uint32_t>(got);
  return offset - f.ReadBufferStart < f.ReadBufferFill;
}

// Reads at ReadOffset and moves it by the whole count, even past the end.
// `quiet`: the end of the file is no error (a look-ahead).
ReadResult ReadBytes(std::uint8_t* out, std::size_t n, bool quiet = false) {
  FileState& f = F();
  f.IdleCount = kIdleCloseTicks;
  if (!OpenReadFile()) {
    std::memset(out, 0, n);
    return ReadResult::NotOpen;
  }
  const std::uint32_t start = f.ReadOffset;
  std::size_t done = 0;
  if (n >= kFileBufferSize) {
    // Large blocks go straight to the file.
    if (f.same_file && f.WriteBufferFill > 0) FlushWriteBuffer();
    if (!hostfs::ReadAt(f.read_fd, out, n, start, done)) f.ErrorFlag = true;
  } else {
    while (done < n && start + done < kLastOffset) {
      const auto at = static_cast<std::uint32_t>(start + done);
      if (!(at >= f.ReadBufferStart && at - f.ReadBufferStart < f.ReadBufferFill) && !Refill(at)) break;
      const std::uint32_t in_buffer = at - f.ReadBufferStart;
      const std::size_t count = std::min<std::size_t>(n - done, f.ReadBufferFill - in_buffer);
      std::memcpy(out + done, f.read_buffer.get() + in_buffer, count);
      done += count;
    }
  }
  f.ReadOffset = AddOffset(start, n);
  if (done == n) return ReadResult::Ok;
  std::memset(out + done, 0, n - done);
  if (!quiet) f.ErrorFlag = true;
  return ReadResult::PastEnd;
}

bool WriteBytes(const std::uint8_t* bytes, std::size_t n) {
  FileState& f = F();
  f.IdleCount = kIdleCloseTicks;
  if (!files::OpenWriteFile()) return false;
  if (f.same_file) f.ReadBufferFill = 0;  // the read buffer may hold what is overwritten now
  while (n > 0) {
    if (f.WriteOffset >= kLastOffset) {
      f.ErrorFlag = true;
      return false;
    }
    if (f.WriteBufferFill == 0) f.WriteBufferStart = f.WriteOffset;
    // Within the buffer or right after its contents: into the buffer;
    // anywhere else the buffer is written first and starts there.
    std::uint64_t at = static_cast<std::uint64_t>(f.WriteOffset) - f.WriteBufferStart;
    if (f.WriteOffset < f.WriteBufferStart || at > f.WriteBufferFill || at >= kFileBufferSize) {
      FlushWriteBuffer();
      at = 0;
    }
    const std::size_t count =
        std::min<std::uint64_t>({n, kFileBufferSize - at, static_cast<std::uint64_t>(kLastOffset - f.WriteOffset)});
    std::memcpy(f.write_buffer.get() + at, bytes, count);
    bytes += count;
    n -= count;
    f.WriteOffset += static_cast<std::uint32_t>(count);
    f.WriteBufferFill = std::max<std::uint32_t>(f.WriteBufferFill, static_cast<std::uint32_t>(at + count));
  }
  return true;
}

bool ReadByte(std::uint8_t& b) { return ReadBytes(&b, 1) == ReadResult::Ok; }
void WriteByte(std::uint8_t b) { WriteBytes(&b, 1); }

// Little-endian numbers of n bytes.
std::uint64_t ReadUnsigned(std::size_t n) {
  std::uint8_t bytes[8] = {};
  ReadBytes(bytes, n);
  std::uint64_t value = 0;
  for (std::size_t i = n; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

void WriteUnsigned(std::uint64_t value, std::size_t n) {
  std::uint8_t bytes[8];
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  WriteBytes(bytes, n);
}

// Offsets and sizes: negative and NaN give 0, beyond 32 bits the largest
// offset (the integer conversion's "indefinite" value would turn a large
// size into 0 and empty the file).
std::uint32_t ToOffset(double x) {
  const double r = std::nearbyint(x);
  if (!(r > 0)) return 0;
  if (r >= static_cast<double>(kLastOffset)) return kLastOffset;
  return static_cast<std::uint32_t>(r);
}

// The nearest integer in [lo, hi]; NaN gives 0. Clamped as a double, so a
// value beyond 32 bits comes out at the near end of the range rather than
// as the conversion's indefinite value.
std::int64_t Clamped(double x, double lo, double hi) {
  if (std::isnan(x)) return 0;
  return static_cast<std::int64_t>(std::clamp(std::nearbyint(x), lo, hi));
}

// One text unit (a byte, or a 16-bit unit in wide mode).
std::size_t UnitSize() { return F().WideText ? 2 : 1; }

ReadResult ReadUnit(std::uint16_t& unit, bool quiet = false) {
  std::uint8_t bytes[2] = {};
  const ReadResult r = ReadBytes(bytes, UnitSize(), quiet);
  unit = F().WideText ? static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)) : bytes[0];
  return r;
}

// Collected units, made a text in the code page.
struct Units {
  std::string narrow;
  std::u16string wide;

  void Add(std::uint16_t unit) {
    if (F().WideText) wide.push_back(static_cast<char16_t>(unit));
    else narrow.push_back(static_cast<char>(unit));
  }
  std::size_t Size() const { return F().WideText ? wide.size() : narrow.size(); }
  Text Make() const {
    if (F().WideText) return Text(std::u16string_view(wide));
    return Text(narrow.data(), static_cast<int>(narrow.size()));
  }
};

// The text's units (with `pad`: exactly `count` of them, cut or padded
// with spaces).
void WriteUnits(const Text& text, std::size_t count, bool pad) {
  const bool wide = F().WideText;
  std::string bytes;
  std::size_t length;
  if (wide) {
    const std::u16string units = text.ToUtf16();
    length = pad ? std::min(count, units.size()) : units.size();
    bytes.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
      bytes.push_back(static_cast<char>(units[i] & 0xFF));
      bytes.push_back(static_cast<char>(units[i] >> 8));
    }
  } else {
    length = pad ? std::min(count, static_cast<std::size_t>(text.Length())) : static_cast<std::size_t>(text.Length());
    bytes.assign(text.Chars(), length);
  }
  if (!WriteBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) || !pad) return;
  // Padding in steps: a huge fixed length stays a loop of writes, never one
  // huge allocation.
  static const std::string kSpaces(4096, ' ');
  static const std::string kWideSpaces = [] {
    std::string s;
    for (int i = 0; i < 2048; ++i) s += std::string(" \0", 2);
    return s;
  }();
  const std::string& padding = wide ? kWideSpaces : kSpaces;
  const std::size_t unit = wide ? 2 : 1;
  for (std::size_t left = (count - length) * unit; left > 0;) {
    const std::size_t step = std::min(left, padding.size());
    if (!WriteBytes(reinterpret_cast<const std::uint8_t*>(padding.data()), step)) return;
    left -= step;
  }
}

void WriteTerminator(std::uint16_t unit) {
  if (F().WideText) WriteUnsigned(unit, 2);
  else WriteByte(static_cast<std::uint8_t>(unit));
}

// ---- Commands ----

void SetReadFile() {
  Text name = files::TrimmedTextOperand();
  CloseFiles();
  F().ReadOffset = 0;
  F().ReadName = name;
}

void SetWriteFile() {
  Text name = files::TrimmedTextOperand();
  CloseFiles();
  F().WriteOffset = 0;
  F().WriteName = name;
}

void SetReadOffset() { F().ReadOffset = ToOffset(NextNumber()); }
void SetWriteOffset() { F().WriteOffset = ToOffset(NextNumber()); }
void SetFileErrorCommand() { F().ErrorFlag = NextBoolean(); }
void SetWideText() { F().WideText = NextBoolean(); }

void SetFixedTextLength() {
  const std::int32_t n = RoundToInt32(NextNumber());
  F().FixedTextLength = n < 1 ? 1 : n;
}

void SetFileSize() {
  const std::uint32_t size = ToOffset(NextNumber());
  CloseFiles();
  if (!files::OpenWriteFile()) return;
  F().IdleCount = kIdleCloseTicks;
  if (!hostfs::Truncate(F().write_fd, size)) F().ErrorFlag = true;
}

void WriteInt8() { WriteUnsigned(static_cast<std::uint64_t>(Clamped(NextNumber(), -128, 127)), 1); }
void WriteUInt8() { WriteUnsigned(static_cast<std::uint64_t>(Clamped(NextNumber(), 0, 255)), 1); }
void WriteInt16() { WriteUnsigned(static_cast<std::uint64_t>(Clamped(NextNumber(), -32768, 32767)), 2); }
void WriteUInt16() { WriteUnsigned(static_cast<std::uint64_t>(Clamped(NextNumber(), 0, 65535)), 2); }
void WriteInt24() { WriteUnsigned(static_cast<std::uint64_t>(Clamped(NextNumber(), -8388608, 8388607)), 3); }
void WriteUInt24() { WriteUnsigned(static_cast<std::uint64_t>(Clamped(NextNumber(), 0, 16777215)), 3); }
void WriteInt32() { WriteUnsigned(static_cast<std::uint32_t>(RoundToInt32(NextNumber())), 4); }

// x + 0.5 cut toward zero to 64 bits (out of range: the indefinite value,
// which is negative); negative gives 0; the low 32 bits are written.
void WriteUInt32() {
  const double x = std::trunc(NextNumber() + 0.5);
  std::int64_t value = INT64_MIN;
  if (x >= -9223372036854775808.0 && x < 9223372036854775808.0) value = static_cast<std::int64_t>(x);
  if (value < 0) value = 0;
  WriteUnsigned(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu, 4);
}

// Beyond the single range the value becomes an infinity (or the largest
// single, when it rounds to it), as the floating-point unit stores it; the
// plain cast would be undefined there.
float ToSingle(double x) {
  if (!(std::fabs(x) > FLT_MAX)) return static_cast<float>(x);
  constexpr double kHalfStepAboveMax = 0x1.ffffffp+127;
  if (std::fabs(x) < kHalfStepAboveMax) return x < 0 ? -FLT_MAX : FLT_MAX;
  return x < 0 ? -INFINITY : INFINITY;
}

void WriteFloat() { WriteUnsigned(std::bit_cast<std::uint32_t>(ToSingle(NextNumber())), 4); }
void WriteDouble() { WriteUnsigned(std::bit_cast<std::uint64_t>(NextNumber()), 8); }
void WriteBool() { WriteByte(NextBoolean() ? 1 : 0); }

void WriteText() {
  Text text;
  NextText(text);
  WriteUnits(text, 0, false);
  WriteTerminator(0);
}

void WriteLine() {
  Text text;
  NextText(text);
  WriteUnits(text, 0, false);
  WriteTerminator('\r');
  WriteTerminator('\n');
}

void WriteFixedText() {
  Text text;
  NextText(text);
  WriteUnits(text, static_cast<std::size_t>(F().FixedTextLength), true);
}

// ---- Numbers ----

double ReadInt8() { return static_cast<std::int8_t>(ReadUnsigned(1)); }
double ReadUInt8() { return static_cast<double>(ReadUnsigned(1)); }
double ReadInt16() { return static_cast<std::int16_t>(ReadUnsigned(2)); }
double ReadUInt16() { return static_cast<double>(ReadUnsigned(2)); }

double ReadInt24() {
  const auto bits = static_cast<std::int32_t>(ReadUnsigned(3));
  return bits >= 0x800000 ? bits - 0x1000000 : bits;
}

double ReadUInt24() { return static_cast<double>(ReadUnsigned(3)); }
double ReadInt32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadUnsigned(4))); }
double ReadUInt32() { return static_cast<double>(ReadUnsigned(4)); }
double ReadFloat() { return std::bit_cast<float>(static_cast<std::uint32_t>(ReadUnsigned(4))); }
double ReadDouble() { return std::bit_cast<double>(ReadUnsigned(8)); }
double ReadOffsetValue() { return F().ReadOffset; }
double WriteOffsetValue() { return F().WriteOffset; }
double FixedTextLengthValue() { return F().FixedTextLength; }

double FileSizeValue() {
  FlushWriteBuffer();
  if (!OpenReadFile()) return 0;
  F().IdleCount = kIdleCloseTicks;
  hostfs::FileInfo info;
  if (!hostfs::StatOpen(F().read_fd, info)) {
    F().ErrorFlag = true;
    return 0;
  }
  return static_cast<double>(info.size);
}

// ---- Conditions ----

std::uint8_t ReadBool() {
  std::uint8_t b = 0;
  ReadByte(b);
  return b != 0 ? 1 : 0;
}

std::uint8_t FileErrorValue() { return F().ErrorFlag ? 1 : 0; }
std::uint8_t WideTextValue() { return F().WideText ? 1 : 0; }

// ---- Texts ----

void ReadTextFunction(Text& out) {
  Units units;
  std::uint16_t unit;
  while (units.Size() < static_cast<std::size_t>(Text::kMaxLength) && ReadUnit(unit) == ReadResult::Ok && unit != 0)
    units.Add(unit);
  out = units.Make();
}

// A line ends at CR, LF, a zero unit or the end of the file; CR LF and LF CR
// end one line. The unit after a CR or LF is only looked at: when the file
// ends there the line was complete, so that is no error.
void ReadLineFunction(Text& out) {
  Units units;
  std::uint16_t unit = 0;
  ReadResult r = ReadResult::Ok;
  while (units.Size() < static_cast<std::size_t>(Text::kMaxLength) && (r = ReadUnit(unit)) == ReadResult::Ok &&
         unit != '\r' && unit != '\n' && unit != 0)
    units.Add(unit);
  out = units.Make();
  if (r != ReadResult::Ok || (unit != '\r' && unit != '\n')) return;
  const std::uint16_t pair = unit == '\r' ? '\n' : '\r';
  std::uint16_t next = 0;
  const std::uint32_t before = F().ReadOffset;
  if (ReadUnit(next, true) == ReadResult::Ok && next == pair) return;
  F().ReadOffset = before;
}

void ReadFixedTextFunction(Text& out) {
  const auto count = static_cast<std::size_t>(F().FixedTextLength);
  Units units;
  std::uint16_t unit;
  for (std::size_t i = 0; i < count; ++i) {
    const ReadResult r = ReadUnit(unit);
    if (r == ReadResult::NotOpen) break;
    if (r == ReadResult::PastEnd) {
      // The rest lies past the end too: zeros, which become spaces and are
      // trimmed; only the offset moves on.
      F().ReadOffset = AddOffset(F().ReadOffset, static_cast<std::uint64_t>(count - i - 1) * UnitSize());
      break;
    }
    units.Add(unit == 0 ? ' ' : unit);
  }
  // Only spaces go (TrimRight would take tabs and control characters too).
  Text text = units.Make();
  int end = text.Length();
  while (end > 0 && text.At(end - 1) == ' ') --end;
  out = text.Left(end);
}

void ReadFileName(Text& out) { out = F().ReadName; }
void WriteFileName(Text& out) { out = F().WriteName; }

}  // namespace

namespace files {

Text TrimmedTextOperand() {
  Text text;
  NextText(text);
  text.TrimLeft();
  text.TrimRight();
  return text;
}

bool HostPathOf(const Text& name, std::string& host, bool& exists, PathKind kind) {
  if (name.IsEmpty()) return false;
  return ResolvePath(name.ToUtf8(), host, exists, kind);
}

bool OpenWriteFile() {
  FileState& f = F();
  if (f.write_fd >= 0) return true;
  std::string host;
  bool exists = false;
  if (f.WriteName.IsEmpty() || !HostPathOf(f.WriteName, host, exists) ||
      (f.write_fd = hostfs::OpenForWriting(host, true, false, false)) < 0) {
    f.ErrorFlag = true;
    return false;
  }
  if (!f.write_buffer) f.write_buffer = std::make_unique<std::uint8_t[]>(kFileBufferSize);
  f.WriteBufferFill = 0;
  f.WriteBufferStart = f.WriteOffset;
  UpdateSameFile();
  return true;
}

}  // namespace files

void FileState::Reset() {
  CloseFiles();
  ReadName = Text();
  WriteName = Text();
  ReadOffset = WriteOffset = 0;
  read_buffer.reset();
  write_buffer.reset();
  ReadBufferStart = ReadBufferFill = WriteBufferStart = WriteBufferFill = 0;
  ErrorFlag = false;
  WideText = false;
  FixedTextLength = 10;
  IdleCount = 0;
  same_file = false;
  g_paths.Reset();
  g_sandbox.Reset();
}

bool ReadFileBytes(std::span<std::uint8_t> out) { return ReadBytes(out.data(), out.size()) == ReadResult::Ok; }

void MoveReadOffset(std::int64_t n) {
  FileState& f = F();
  if (n >= 0) {
    f.ReadOffset = AddOffset(f.ReadOffset, static_cast<std::uint64_t>(n));
    return;
  }
  const std::uint64_t back = static_cast<std::uint64_t>(-(n + 1)) + 1;  // |n| without overflow
  f.ReadOffset = back >= f.ReadOffset ? 0 : f.ReadOffset - static_cast<std::uint32_t>(back);
}

bool WriteFileBytes(std::span<const std::uint8_t> bytes) { return WriteBytes(bytes.data(), bytes.size()); }

void SetFileError() { F().ErrorFlag = true; }

void CloseFiles() {
  FileState& f = F();
  if (f.read_fd >= 0) {
    if (!hostfs::Close(f.read_fd)) f.ErrorFlag = true;
    f.read_fd = -1;
  }
  f.ReadBufferStart = 0;
  f.ReadBufferFill = 0;
  if (f.write_fd >= 0) {
    FlushWriteBuffer();
    if (!hostfs::Close(f.write_fd)) f.ErrorFlag = true;
    f.write_fd = -1;
  }
  f.WriteBufferFill = 0;
  f.WriteBufferStart = f.WriteOffset;
  f.same_file = false;
}

void FileTick() {
  FileState& f = F();
  if (f.IdleCount > 0 && --f.IdleCount == 0) CloseFiles();
}

void FlushFilesAtExit() { CloseFiles(); }

void RegisterFileRecipes(RecipeBook& book) {
  constexpr Kind N = Kind::Number, T = Kind::Text, B = Kind::Boolean;
  auto command = [&](std::uint32_t id, CommandFunction f, Kind operand) {
    book.Command(id) = {RecipeType::OneOperand, f, {}, operand};
  };
  command(448, SetReadFile, T);
  command(449, SetWriteFile, T);
  command(481, SetReadOffset, N);
  command(482, SetWriteOffset, N);
  command(509, SetFileErrorCommand, B);
  command(729, SetWideText, B);
  command(510, SetFixedTextLength, N);
  command(508, SetFileSize, N);
  command(466, WriteInt8, N);
  command(467, WriteUInt8, N);
  command(468, WriteInt16, N);
  command(469, WriteUInt16, N);
  command(514, WriteInt24, N);
  command(515, WriteUInt24, N);
  command(470, WriteInt32, N);
  command(471, WriteUInt32, N);
  command(472, WriteFloat, N);
  command(473, WriteDouble, N);
  command(890, WriteBool, B);
  command(474, WriteText, T);
  command(475, WriteLine, T);
  command(476, WriteFixedText, T);

  auto number = [&](std::uint32_t id, NumberFunction f) { book.Function(N, id) = {RecipeType::Plain, f}; };
  number(466, ReadInt8);
  number(467, ReadUInt8);
  number(468, ReadInt16);
  number(469, ReadUInt16);
  number(514, ReadInt24);
  number(515, ReadUInt24);
  number(470, ReadInt32);
  number(471, ReadUInt32);
  number(472, ReadFloat);
  number(473, ReadDouble);
  number(481, ReadOffsetValue);
  number(482, WriteOffsetValue);
  number(508, FileSizeValue);
  number(510, FixedTextLengthValue);

  auto condition = [&](std::uint32_t id, BooleanFunction f) { book.Function(B, id) = {RecipeType::Plain, f}; };
  condition(890, ReadBool);
  condition(509, FileErrorValue);
  condition(729, WideTextValue);

  auto text = [&](std::uint32_t id, TextFunction f) { book.Function(T, id) = {RecipeType::Plain, f}; };
  text(474, ReadTextFunction);
  text(475, ReadLineFunction);
  text(476, ReadFixedTextFunction);
  text(448, ReadFileName);
  text(449, WriteFileName);

  files::RegisterDirectoryRecipes(book);
  files::RegisterAliasRecipes(book);
  files::RegisterDialogRecipes(book);
}

bool ReadRestOfReadFile(std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  std::uint8_t none = 0;
  // A read of nothing opens the file (setting the error flag when it
  // cannot) without moving the offset.
  if (!ReadFileBytes({&none, 0}) || g_files.read_fd < 0) return false;
  hostfs::FileInfo info;
  if (!hostfs::StatOpen(g_files.read_fd, info)) {
    SetFileError();
    return false;
  }
  std::uint64_t size = info.size;
  if (g_files.same_file) size = std::max<std::uint64_t>(size, std::uint64_t{g_files.WriteBufferStart} + g_files.WriteBufferFill);
  const std::uint32_t offset = g_files.ReadOffset;
  if (size <= offset) return true;
  // Offsets are 32-bit: nothing past the last one is read.
  const std::uint64_t count = std::min<std::uint64_t>(size, kLastOffset) - offset;
  bytes.resize(static_cast<std::size_t>(count));
  const bool was_error = g_files.ErrorFlag;
  const bool ok = ReadFileBytes(bytes);
  g_files.ReadOffset = offset;
  if (!ok) {
    // The file shrank under us: what is there is still worth trying.
    g_files.ErrorFlag = was_error;
  }
  return true;
}

}  // namespace arbor
