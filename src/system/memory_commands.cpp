// The memory commands over the program's address space. Pointers move by
// what each access covers whether or not it succeeded, so a program that
// strays keeps its layout; the failure shows in the file error flag.
#include "system/memory_commands.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "compiler/recipes.h"
#include "interp/run.h"
#include "system/files.h"
#include "system/memory_space.h"
#include "values/number_convert.h"

namespace arbor {

// The one MemoryAccess that every command here reaches through M(); its pointers and fixed text
// length persist from one command to the next.
MemoryAccess g_memory_access;

// Assigning a fresh MemoryAccess zeroes both pointers and MemTextLength and drops the pins without
// freeing their blocks; g_memory.Reset then removes every block, pinned ones included, so no
// address survives a reset.
void MemoryAccess::Reset() {
  *this = MemoryAccess{};
  g_memory.Reset();
}

namespace {

MemoryAccess& M() { return g_memory_access; }

std::uint32_t NextAddress() { return ToUnsignedBits(NextNumber()); }

// A count of bytes; below 0 nothing.
std::uint32_t NextCount() { return static_cast<std::uint32_t>(std::max(RoundToInt32(NextNumber()), 0)); }

// g_memory.Read zeroes the bytes and sets the file error flag when they are not all inside one
// block, so the value is then 0; the pointer moves by sizeof(T) either way, e.g. ReadInt16 at
// 0x100000 leaves it at 0x100002.
template <class T>
T ReadAtReadPointer() {
  std::uint8_t bytes[sizeof(T)];
  g_memory.Read(M().ReadPointer, bytes);
  M().ReadPointer += sizeof(T);
  T value;
  std::memcpy(&value, bytes, sizeof(T));  // little-endian host
  return value;
}

// n may be smaller than the value behind data: only its first n bytes, the low ones on a
// little-endian host, are written. The pointer moves by n even when the write fails.
void WriteAtWritePointer(const void* data, std::uint32_t n) {
  g_memory.Write(M().WritePointer, {static_cast<const std::uint8_t*>(data), n});
  M().WritePointer += n;
}

// Three bytes taken lowest first give 0..0xFFFFFF, e.g. 01 02 03 gives 0x030201; outside a block
// all three are zero.
std::int32_t Read24() {
  std::uint8_t b[3];
  g_memory.Read(M().ReadPointer, b);
  M().ReadPointer += 3;
  return b[0] | (b[1] << 8) | (b[2] << 16);
}

// A run longer than Text::kMaxLength is cut to that many characters.
Text TextOf(const std::vector<char>& chars) {
  const std::size_t n = std::min<std::size_t>(chars.size(), Text::kMaxLength);
  return Text(chars.data(), static_cast<int>(n));
}

// Blocks.
double AllocMemory() {
  // A size of 0 or below asks for one byte; 0 comes back, with the file error flag set, when the
  // cap or the address range is exhausted.
  const std::int64_t n = RoundToInt64(NextNumber());
  const std::uint32_t address = g_memory.Allocate(static_cast<std::uint64_t>(std::max<std::int64_t>(n, 1)));
  if (address == 0) SetFileError();
  return address;
}
// Address 0 is ignored without an error; any other address that does not start a program block, a
// pinned text's included, sets the flag.
void FreeMemory() {
  const std::uint32_t address = NextAddress();
  if (address != 0 && !g_memory.Free(address)) SetFileError();
}
// Address 0 allocates instead, and size 0 or below frees instead; when the block cannot grow the
// old one stays where it was and 0 is returned.
double ResizeMemory() {
  const std::uint32_t address = NextAddress();
  const std::int64_t n = RoundToInt64(NextNumber());
  if (address == 0) return n > 0 ? g_memory.Allocate(static_cast<std::uint64_t>(n)) : 0;
  if (n <= 0) {
    if (!g_memory.Free(address)) SetFileError();
    return 0;
  }
  const std::uint32_t moved = g_memory.Resize(address, static_cast<std::uint64_t>(n));
  if (moved == 0) SetFileError();
  return moved;
}

// Pointers.
void SetReadPointer() { M().ReadPointer = NextAddress(); }
void SetWritePointer() { M().WritePointer = NextAddress(); }
double ReadPointerValue() { return M().ReadPointer; }
double WritePointerValue() { return M().WritePointer; }

// Each area must lie wholly inside one block; memmove keeps an overlapping copy within one block
// correct. Both pointers move by n even when nothing was copied.
void CopyMemory() {
  const std::uint32_t n = NextCount();
  const std::uint8_t* from = g_memory.Bytes(M().ReadPointer, n);
  std::uint8_t* to = g_memory.Bytes(M().WritePointer, n);
  if (n != 0 && from && to) std::memmove(to, from, n);
  else if (n != 0) SetFileError();
  M().ReadPointer += n;
  M().WritePointer += n;
}

// Returns how many bytes remain from the first difference, and moves both pointers only over the
// equal bytes: with n 8 and the first 5 equal, both advance by 5 and 3 is returned. When an area
// is outside a block, nothing moves and n is returned.
double CompareMemory() {
  const std::uint32_t n = NextCount();
  const std::uint8_t* a = g_memory.Bytes(M().ReadPointer, n);
  const std::uint8_t* b = g_memory.Bytes(M().WritePointer, n);
  if (n == 0) return 0;
  if (!a || !b) {
    SetFileError();
    return n;
  }
  const std::uint32_t equal = static_cast<std::uint32_t>(std::mismatch(a, a + n, b).first - a);
  M().ReadPointer += equal;
  M().WritePointer += equal;
  return n - equal;
}

// Numbers.
double ReadInt8() { return ReadAtReadPointer<std::int8_t>(); }
double ReadUInt8() { return ReadAtReadPointer<std::uint8_t>(); }
double ReadInt16() { return ReadAtReadPointer<std::int16_t>(); }
double ReadUInt16() { return ReadAtReadPointer<std::uint16_t>(); }
// Values from 0x800000 up are negative: 0xFFFFFF gives -1, 0x800000 gives -8388608.
double ReadInt24() { const std::int32_t v = Read24(); return v >= 0x800000 ? v - 0x1000000 : v; }
double ReadUInt24() { return Read24(); }
double ReadInt32() { return ReadAtReadPointer<std::int32_t>(); }
double ReadUInt32() { return ReadAtReadPointer<std::uint32_t>(); }
double ReadFloat() { return ReadAtReadPointer<float>(); }
double ReadDouble() { return ReadAtReadPointer<double>(); }

// The rounded value's low bytes are stored, so WriteInt8 of 300 (0x12C) stores 0x2C, 44; the same
// commands serve the unsigned reads.
void WriteInteger(std::uint32_t bytes) {
  const std::int32_t v = RoundToInt32(NextNumber());
  WriteAtWritePointer(&v, bytes);
}
void WriteInt8() { WriteInteger(1); }
void WriteInt16() { WriteInteger(2); }
void WriteInt24() { WriteInteger(3); }
void WriteInt32() { WriteInteger(4); }
void WriteUInt32() {
  const std::uint32_t v = ToUnsignedBits(NextNumber());
  WriteAtWritePointer(&v, 4);
}
// The number is narrowed to single precision before its 4 bytes are written.
void WriteFloat() {
  const float v = static_cast<float>(NextNumber());
  WriteAtWritePointer(&v, 4);
}
void WriteDouble() {
  const double v = NextNumber();
  WriteAtWritePointer(&v, 8);
}

// Truth values.
void WriteMemBool() {
  // Stored as a 4-byte 0 or 1; ReadMemBool treats any non-zero 4 bytes as true.
  const std::uint32_t v = NextBoolean() ? 1 : 0;
  WriteAtWritePointer(&v, 4);
}
std::uint8_t ReadMemBool() { return ReadAtReadPointer<std::uint32_t>() != 0 ? 1 : 0; }

// Texts.
void WriteMemText() {
  // The characters and their zero go in one checked write, so "AB" takes 3 bytes; if they do not
  // all fit in one block nothing is written, yet the pointer still moves by length plus 1.
  Text t;
  NextText(t);
  const std::uint64_t n = static_cast<std::uint64_t>(t.Length()) + 1;  // with its zero
  g_memory.Write(M().WritePointer, {reinterpret_cast<const std::uint8_t*>(t.Chars()), n});
  M().WritePointer += static_cast<std::uint32_t>(n);
}
// Writes the pin's 4-byte address, or 0 when no block could be had for the copy.
void WriteMemTextPointer() {
  Text t;
  NextText(t);
  const std::uint32_t address = PinText(t);
  WriteAtWritePointer(&address, 4);
}
// The text is cut or padded with spaces to exactly MemTextLength bytes, with no zero after it:
// length 5 and "AB" give "AB" and three spaces.
void WriteMemFixedText() {
  Text t;
  NextText(t);
  const std::uint32_t n = static_cast<std::uint32_t>(M().MemTextLength);
  if (std::uint8_t* to = g_memory.Bytes(M().WritePointer, n)) {
    const std::uint32_t copied = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(t.Length()));
    std::memcpy(to, t.Chars(), copied);
    std::memset(to + copied, ' ', n - copied);
  } else if (n != 0) {
    SetFileError();
  }
  M().WritePointer += n;
}
// consumed counts the zero too, so the pointer lands just past it, or one past the block's end
// when no zero was found.
void ReadMemText(Text& out) {
  std::uint64_t consumed = 0;
  out = TextOf(g_memory.ZeroTerminated(M().ReadPointer, &consumed));
  M().ReadPointer += static_cast<std::uint32_t>(consumed);
}
// Only the 4 address bytes move the read pointer; the text itself is read at the address they
// hold.
void ReadMemTextPointer(Text& out) {
  const std::uint32_t address = ReadAtReadPointer<std::uint32_t>();
  out = TextOf(g_memory.ZeroTerminated(address));
}
// Outside a block: the empty text rather than a text of zeros as long as
// MemTextLength asks for.
void ReadMemFixedText(Text& out) {
  const std::uint32_t n = static_cast<std::uint32_t>(M().MemTextLength);
  const std::uint8_t* from = g_memory.Bytes(M().ReadPointer, n);
  if (!from && n != 0) SetFileError();
  out = from ? Text(reinterpret_cast<const char*>(from), static_cast<int>(std::min<std::uint32_t>(n, Text::kMaxLength)))
             : Text();
  M().ReadPointer += n;
}
// A negative length counts as 0.
void SetMemTextLength() { M().MemTextLength = std::max(RoundToInt32(NextNumber()), 0); }
double MemTextLengthValue() { return M().MemTextLength; }

// Files.
void FileToMemory() {
  const std::uint32_t n = NextCount();
  if (std::uint8_t* to = g_memory.Bytes(M().ReadPointer, n)) ReadFileBytes({to, n});
  else if (n != 0) SetFileError();
  M().ReadPointer += n;
}
void MemoryToFile() {
  const std::uint32_t n = NextCount();
  if (const std::uint8_t* from = g_memory.Bytes(M().WritePointer, n)) WriteFileBytes({from, n});
  else if (n != 0) SetFileError();
  M().WritePointer += n;
}

}  // namespace

// Pins whose Text only the pin still holds are freed first, unless the pin is the text now asked
// for; a pin on the same shared block is then reused, so copies of one text share one address.
std::uint32_t PinText(const Text& text) {
  std::vector<TextPin>& pins = M().pins;
  // A pin that alone holds its text has outlived every variable with it.
  std::erase_if(pins, [&](const TextPin& pin) {
    const bool dead = pin.text.RefCount() == 1 && !pin.text.SameBlock(text);
    if (dead) g_memory.Free(pin.address, BlockOwner::Player);
    return dead;
  });
  for (const TextPin& pin : pins)
    if (pin.text.SameBlock(text)) return pin.address;
  // At the limit the oldest pin, at the front, is freed and its address then lies in no block.
  if (pins.size() >= kMaxTextPins) {
    g_memory.Free(pins.front().address, BlockOwner::Player);
    pins.erase(pins.begin());
  }
  const std::uint64_t n = static_cast<std::uint64_t>(text.Length()) + 1;
  // Player ownership keeps FreeMemory and ResizeMemory from releasing the copy; length plus 1
  // copies the characters and their zero.
  const std::uint32_t address = g_memory.Allocate(n, BlockOwner::Player);
  if (address == 0) {
    SetFileError();
    return 0;
  }
  std::memcpy(g_memory.Bytes(address, n), text.Chars(), n);
  pins.push_back({text, address});
  return address;
}

// Where a command and a function share a number, the command sets what the function reads, as with
// the two pointers, the truth value, the three kinds of text and MemTextLength.
void RegisterMemoryRecipes(RecipeBook& book) {
  constexpr Kind N = Kind::Number, T = Kind::Text, B = Kind::Boolean;
  book.Function(N, 984) = {RecipeType::OneOperand, AllocMemory, {}, N};
  book.Command(985) = {RecipeType::OneOperand, FreeMemory, {}, N};
  book.Function(N, 986) = OrderedRecipe(ResizeMemory, {Required(N, "address"), Required(N, "size")});
  book.Command(989) = {RecipeType::OneOperand, SetReadPointer, {}, N};
  book.Command(990) = {RecipeType::OneOperand, SetWritePointer, {}, N};
  book.Function(N, 989) = {RecipeType::Plain, ReadPointerValue};
  book.Function(N, 990) = {RecipeType::Plain, WritePointerValue};
  book.Command(991) = {RecipeType::OneOperand, CopyMemory, {}, N};
  book.Function(N, 992) = {RecipeType::OneOperand, CompareMemory, {}, N};

  // Registered at 993 to 1002 in this order, so each write command sits on the number of its read;
  // the unsigned 8-, 16- and 24-bit reads have no write of their own.
  constexpr NumberFunction kReads[] = {ReadInt8,  ReadUInt8, ReadInt16,  ReadUInt16, ReadInt24,
                                       ReadUInt24, ReadInt32, ReadUInt32, ReadFloat,  ReadDouble};
  for (std::uint32_t i = 0; i < std::size(kReads); ++i) book.Function(N, 993 + i) = {RecipeType::Plain, kReads[i]};
  book.Command(993) = {RecipeType::OneOperand, WriteInt8, {}, N};
  book.Command(995) = {RecipeType::OneOperand, WriteInt16, {}, N};
  book.Command(997) = {RecipeType::OneOperand, WriteInt24, {}, N};
  book.Command(999) = {RecipeType::OneOperand, WriteInt32, {}, N};
  book.Command(1000) = {RecipeType::OneOperand, WriteUInt32, {}, N};
  book.Command(1001) = {RecipeType::OneOperand, WriteFloat, {}, N};
  book.Command(1002) = {RecipeType::OneOperand, WriteDouble, {}, N};

  book.Command(1003) = {RecipeType::OneOperand, WriteMemBool, {}, B};
  book.Function(B, 1003) = {RecipeType::Plain, ReadMemBool};
  book.Command(1004) = {RecipeType::OneOperand, WriteMemText, {}, T};
  book.Command(1005) = {RecipeType::OneOperand, WriteMemTextPointer, {}, T};
  book.Command(1006) = {RecipeType::OneOperand, WriteMemFixedText, {}, T};
  book.Function(T, 1004) = {RecipeType::Plain, ReadMemText};
  book.Function(T, 1005) = {RecipeType::Plain, ReadMemTextPointer};
  book.Function(T, 1006) = {RecipeType::Plain, ReadMemFixedText};
  book.Command(1007) = {RecipeType::OneOperand, SetMemTextLength, {}, N};
  book.Function(N, 1007) = {RecipeType::Plain, MemTextLengthValue};
  book.Command(1008) = {RecipeType::OneOperand, FileToMemory, {}, N};
  book.Command(1009) = {RecipeType::OneOperand, MemoryToFile, {}, N};
}

}  // namespace arbor
