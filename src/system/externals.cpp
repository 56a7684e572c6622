/*
 * Keeps the tables of loaded modules and defined functions and turns the program's library
 * commands into handles over them. LoadLibraryNamed finds a built-in module by name, or loads a
 * native library only for a name that matches an allowed path, and returns a handle derived from
 * the module's slot. DefineExternalFunction looks a name up in that module, registers it in
 * g_externals.functions and writes a descriptor header into program memory. CallExternalAt reads
 * the descriptor back, checks the handle and forwards the argument words. Freeing only lowers a
 * reference count, so entries stay in place and a dead module's handles fail.
 */
#include "system/externals.h"

#include <algorithm>
#include <cstring>

#include "compiler/recipes.h"
#include "host/native_library.h"
#include "interp/run.h"
#include "system/externals_builtin.h"
#include "system/files.h"
#include "system/memory_space.h"
#include "values/number_convert.h"

namespace arbor {

ExternalsState g_externals;
ExternalsSetup g_externals_setup;

namespace {

// Descriptor layout: the function handle (4 bytes), the argument count (2), the flags (2), then
// one 4-byte word per argument.
constexpr std::uint32_t kDescriptorHeader = 8;
constexpr std::uint16_t kCdeclFlag = 1;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

LoadedModule* ModuleOf(std::uint32_t handle) {
  // Handles are the base plus the slot times the step, so slot 2 gives 0x10000000 + 2 * 0x10000 =
  // 0x10020000; a value below the base or between steps is rejected.
  if (handle < kModuleHandleBase || (handle - kModuleHandleBase) % kModuleHandleStep != 0) return nullptr;
  const std::size_t slot = (handle - kModuleHandleBase) / kModuleHandleStep;
  // A slot whose references fell to 0 yields null, so the handles of a freed module stop working.
  if (slot >= g_externals.modules.size() || g_externals.modules[slot].references <= 0) return nullptr;
  return &g_externals.modules[slot];
}

std::uint32_t HandleOf(std::size_t slot) {
  return kModuleHandleBase + static_cast<std::uint32_t>(slot) * kModuleHandleStep;
}

// The live module loaded under the same name (whatever its case), if any.
int LiveModuleNamed(const std::string& name) {
  for (std::size_t i = 0; i < g_externals.modules.size(); ++i) {
    const LoadedModule& m = g_externals.modules[i];
    // Only live modules match, so loading a name again after it was freed takes a new slot.
    if (m.references > 0 && Lower(m.name) == Lower(name)) return static_cast<int>(i);
  }
  return -1;
}

// A function found in a module: its handle, the same for the same entry.
std::uint32_t FunctionHandle(std::size_t module, const BuiltinFunction* builtin, void* native) {
  auto& table = g_externals.functions;
  // Defining the same entry again returns the existing handle, so the table grows only with
  // distinct functions.
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].module == module && table[i].builtin == builtin && table[i].native == native)
      return kFunctionHandleBase + static_cast<std::uint32_t>(i);
  // 0 signals a full table; DefineExternalFunction then allocates nothing and fails.
  if (table.size() >= kMaxFunctions) return 0;
  table.push_back({module, builtin, native});
  return kFunctionHandleBase + static_cast<std::uint32_t>(table.size() - 1);
}

const KnownFunction* FunctionOf(std::uint32_t handle) {
  if (handle < kFunctionHandleBase) return nullptr;
  const std::size_t i = handle - kFunctionHandleBase;
  if (i >= g_externals.functions.size()) return nullptr;
  const KnownFunction& f = g_externals.functions[i];
  // The owning module's reference count is checked on each lookup, so functions of a freed module
  // fail even though their entries remain.
  return g_externals.modules[f.module].references > 0 ? &f : nullptr;
}

NativeLibraries& Native() {
  // Without a configured loader, this local NoNativeLibraries object serves every native request.
  static NoNativeLibraries none;
  return g_externals_setup.native ? *g_externals_setup.native : none;
}

// Command functions.
double LoadLibraryNum() {
  Text name;
  NextText(name);
  return LoadLibraryNamed(std::string(name.View()));
}
void FreeLibraryCmd() { FreeLibraryHandle(ToUnsignedBits(NextNumber())); }
double DefineExternal() {
  const std::uint32_t module = ToUnsignedBits(NextNumber());
  Text name;
  NextText(name);
  // Rounded to a 64-bit integer, so negative or huge counts reach the range check in
  // DefineExternalFunction instead of wrapping.
  const std::int64_t count = RoundToInt64(NextNumber());
  const bool cdecl_call = NextBoolean();
  return DefineExternalFunction(module, std::string(name.View()), count, cdecl_call);
}
double CallExternal() { return CallExternalAt(ToUnsignedBits(NextNumber())); }
void CallExternalCommand() { CallExternalAt(ToUnsignedBits(NextNumber())); }

}  // namespace

void ExternalsState::Reset() {
  // Native libraries are freed before the state is replaced, because the fresh ExternalsState
  // drops their pointers.
  FreeNativeLibraries();
  *this = ExternalsState{};
}

void FreeNativeLibraries() {
  for (LoadedModule& m : g_externals.modules) {
    if (m.native) Native().Free(m.native);
    // Zero references mark every module dead, so old module and function handles fail after
    // tear-down.
    m.native = nullptr;
    m.references = 0;
  }
}

std::string AllowedNativePath(const std::string& name, const std::vector<std::string>& allowed) {
  const std::string wanted = Lower(BaseName(name));
  // A name that ends in a slash has an empty base and matches nothing.
  if (wanted.empty()) return {};
  for (const std::string& path : allowed) {
    const std::string base = Lower(BaseName(path));
    // "foo", "foo.dll" and "libfoo" all stand for libfoo.so; a path the
    // program gives says only which file it means, never where it is.
    std::string stem = wanted;
    // Example: "Foo.DLL" lowers to "foo.dll" with the stem "foo"; an allowed "/opt/lib/libfoo.so"
    // matches through "lib" + stem + ".so" and is returned whole.
    if (stem.size() > 4 && stem.ends_with(".dll")) stem.resize(stem.size() - 4);
    if (base == wanted || base == stem + ".so" || base == "lib" + stem + ".so" || base == stem)
      return path;
  }
  return {};
}

std::uint32_t LoadLibraryNamed(const std::string& name) {
  if (name.empty()) return 0;
  // A live module of the same name, in any case, gains a reference and returns its existing
  // handle, so the library is not loaded twice.
  if (const int live = LiveModuleNamed(name); live >= 0) {
    ++g_externals.modules[static_cast<std::size_t>(live)].references;
    return HandleOf(static_cast<std::size_t>(live));
  }
  if (g_externals.modules.size() >= kMaxModules) return 0;
  LoadedModule module;
  module.name = name;
  // Built-in modules come first; only a name that matches none of them is looked up among the
  // allowed native paths.
  module.builtin = FindBuiltinModule(name);
  if (module.builtin < 0) {
    const std::string path = AllowedNativePath(name, g_externals_setup.allowed);
    if (path.empty() || !(module.native = Native().Load(path))) return 0;
  }
  module.references = 1;
  g_externals.modules.push_back(std::move(module));
  return HandleOf(g_externals.modules.size() - 1);
}

void FreeLibraryHandle(std::uint32_t handle) {
  LoadedModule* module = ModuleOf(handle);
  // The native library is freed only when the last reference goes; the entry stays in modules, so
  // its slot is never reused.
  if (!module || --module->references > 0) return;
  if (module->native) Native().Free(module->native);
  module->native = nullptr;
}

std::uint32_t DefineExternalFunction(std::uint32_t handle, const std::string& name, std::int64_t count,
                                     bool cdecl_call) {
  LoadedModule* module = ModuleOf(handle);
  // The count must fit the descriptor's 16-bit field, so it is limited to 0 through 65535.
  if (!module || name.empty() || count < 0 || count > 65535) return 0;
  const std::size_t slot = (handle - kModuleHandleBase) / kModuleHandleStep;
  const BuiltinFunction* builtin = nullptr;
  void* native = nullptr;
  // The plain name is tried first, then with an "A" suffix, so "lstrlen" finds "lstrlenA".
  for (const std::string& candidate : {name, name + "A"}) {
    if (module->builtin >= 0) builtin = FindBuiltinFunction(module->builtin, candidate);
    else native = Native().Find(module->native, candidate);
    if (builtin || native) break;
  }
  if (!builtin && !native) return 0;
  const std::uint32_t function = FunctionHandle(slot, builtin, native);
  // Nothing is allocated when the function table is full, and a failed allocation also returns 0.
  const std::uint32_t address =
      function ? g_memory.Allocate(kDescriptorHeader + 4 * static_cast<std::uint64_t>(count)) : 0;
  if (address == 0) return 0;
  std::uint8_t header[kDescriptorHeader];
  // Example: 3 arguments with cdecl give words 3 and flags 1 in a block of 8 + 12 = 20 bytes; the
  // argument words are left for the program to write.
  const std::uint16_t words = static_cast<std::uint16_t>(count), flags = cdecl_call ? kCdeclFlag : 0;
  std::memcpy(header, &function, 4);
  std::memcpy(header + 4, &words, 2);
  std::memcpy(header + 6, &flags, 2);
  // Only the header is written here; the returned address is what the program later passes to
  // CallExternalAt.
  g_memory.Write(address, header);
  return address;
}

// The caller's cleanup (the cdecl flag) matters only to a machine stack;
// both conventions give the same call here.
std::int32_t CallExternalAt(std::uint32_t descriptor) {
  if (descriptor == 0) return 0;
  std::uint8_t header[kDescriptorHeader];
  if (!g_memory.Read(descriptor, header)) return 0;
  std::uint32_t function_handle;
  std::uint16_t count;
  std::memcpy(&function_handle, header, 4);
  std::memcpy(&count, header + 4, 2);
  const KnownFunction* function = FunctionOf(function_handle);
  const std::uint8_t* words = g_memory.Bytes(descriptor + kDescriptorHeader, 4 * std::uint64_t{count});
  // An unknown or dead handle, argument words outside memory, or a native call with more than
  // kMaxNativeArgs words sets the file error and returns 0 without calling.
  if (!function || !words || (function->native && count > kMaxNativeArgs)) {
    SetFileError();
    return 0;
  }
  // The words are copied out of program memory before the call, so the callee works on its own
  // array.
  std::vector<std::uint32_t> args(count);
  if (count != 0) std::memcpy(args.data(), words, 4 * std::size_t{count});
  if (function->builtin) return function->builtin->call(ExternalArgs{args});
  return Native().Call(function->native, args);
}

void RegisterExternalRecipes(RecipeBook& book) {
  constexpr Kind N = Kind::Number, T = Kind::Text, B = Kind::Boolean;
  book.Function(N, 977) = {RecipeType::OneOperand, LoadLibraryNum, {}, T};
  book.Command(978) = {RecipeType::OneOperand, FreeLibraryCmd, {}, N};
  book.Function(N, 979) = OrderedRecipe(DefineExternal, {Required(N, "module"), Required(T, "name"),
                                                         Required(N, "argument count"), Required(B, "cdecl")});
  book.Function(N, 983) = {RecipeType::OneOperand, CallExternal, {}, N};
  book.Command(983) = {RecipeType::OneOperand, CallExternalCommand, {}, N};
}

}  // namespace arbor
