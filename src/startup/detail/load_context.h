// Shared by the loader's steps: the state being filled and the report of
// the first damage found.
#pragma once

#include <string>

#include "startup/loader.h"

namespace arbor::detail {

struct LoadContext {
  ImageState& state;
  ValueLists& values;
  std::string& reason;

  Bytes Group(Group g) const { return state.layout.GroupData(g); }
  std::uint32_t Count(arbor::Group g) const { return state.layout.Entry(g).count; }

  // Records the damage and returns false, so steps can `return Damaged(...)`.
  bool Damaged(arbor::Group g, const std::string& what) {
    reason = "damaged " + GroupLabel(static_cast<int>(g)) + " group: " + what;
    return false;
  }
  bool DamagedRecord(arbor::Group g, std::uint32_t record, const std::string& what) {
    return Damaged(g, "record " + std::to_string(record) + " " + what);
  }
};

bool LoadTexts(LoadContext& ctx);
bool LoadIcons(LoadContext& ctx);
bool LoadMaps(LoadContext& ctx);
bool LoadPictures(LoadContext& ctx);
bool LoadSprites(LoadContext& ctx);
bool LoadSounds(LoadContext& ctx);
bool LoadMusic(LoadContext& ctx);
bool LoadTrees(LoadContext& ctx);

}  // namespace arbor::detail
