/*
 * Holds the pointer to the running program's value lists and maps a kind code to the element count
 * of that kind's list.
 */
#include "interp/value_lists.h"

namespace arbor {

ValueLists* g_values = nullptr;

int ValueLists::CountOf(Kind kind) const {
  switch (kind) {
    case Kind::Number: return numbers.Count();
    case Kind::Text: return texts.Count();
    case Kind::Boolean: return booleans.Count();
    case Kind::Icon: return icons.Count();
    case Kind::Map: return maps.Count();
    case Kind::Picture: return pictures.Count();
    case Kind::Sprite: return sprites.Count();
    case Kind::Sound: return sounds.Count();
    case Kind::Music: return music.Count();
  }
  // A code outside the nine kinds counts as 0.
  return 0;
}

}  // namespace arbor
