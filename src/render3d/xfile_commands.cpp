// The functions that load 3D models: from a file, or from a text that
// holds the model itself.
#include "compiler/recipes.h"
#include "interp/run.h"
#include "render3d/scene_access.h"
#include "render3d/xfile.h"
#include "system/files.h"
#include "system/host_files.h"
#include "system/paths.h"

namespace arbor {
namespace {

constexpr std::size_t kMaxModelBytes = std::size_t{256} << 20;
// Not even a header fits in fewer.
constexpr std::size_t kShortestModel = 11;

double ObjectFromText() {
  Text text;
  NextText(text);
  const std::string_view chars = text.View();
  const std::int32_t root = LoadModel({reinterpret_cast<const std::uint8_t*>(chars.data()), chars.size()}, {});
  return root < 0 ? -1 : root;
}

bool ReadModelFile(const Text& name, std::vector<std::uint8_t>& bytes) {
  std::string host, reason;
  bool exists = false;
  return !name.IsEmpty() && ResolvePath(name.ToUtf8(), host, exists) && exists &&
         hostfs::ReadWholeInput(host, bytes, kMaxModelBytes, false, reason);
}

double ObjectFromFile() {
  Text name;
  NextText(name);
  name.TrimLeft();
  name.TrimRight();
  const std::int32_t root = LoadModelFile(name);
  return root < 0 ? -1 : root;
}

}  // namespace

std::int32_t LoadModelFile(const Text& name) {
  std::vector<std::uint8_t> bytes;
  if (!ReadModelFile(name, bytes) || bytes.size() < kShortestModel) {
    SetFileError();
    const std::int32_t index = NewObject(kKindNode);
    if (index >= 0) MakeCurrent(index);
    return index;
  }
  // Texture names are taken from the model's directory.
  const std::string_view path = name.View();
  const std::size_t slash = path.find_last_of("\\/");
  return LoadModel(bytes, slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash));
}

void RegisterSceneModelRecipes(RecipeBook& book) {
  constexpr Kind N = Kind::Number, T = Kind::Text;
  book.Function(N, 808) = {RecipeType::OneOperand, ObjectFromText, {}, T};
  book.Function(N, 809) = {RecipeType::OneOperand, ObjectFromFile, {}, T};
}

}  // namespace arbor
