// A map from nonzero addresses to sizes, used by the allocator to know which
// regions and heap blocks it owns, so that any pointer can be looked up
// without reading memory around it.
//
// Open addressing with linear probing and backward-shift deletion (no
// tombstones, so lookups stay short however many blocks come and go). Storage
// comes straight from malloc: the table must not allocate through the
// allocator it serves. Trivially destructible and constant-initialisable, so a
// process-wide table works before and after static constructors and
// destructors run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace arbor::detail {

class AddressTable {
 public:
  constexpr AddressTable() = default;

  std::size_t size() const { return count_; }

  // The value stored for `key`, or null. The pointer is valid until the next
  // insertion or erasure.
  std::size_t* Find(std::uintptr_t key) {
    std::size_t i = Locate(key);
    return i == kAbsent ? nullptr : &slots_[i].value;
  }

  bool Contains(std::uintptr_t key) { return Find(key) != nullptr; }

  // Adds or replaces. False when the table could not grow (nothing changed).
  bool Insert(std::uintptr_t key, std::size_t value) {
    if (key == 0) return false;
    if ((count_ + 1) * 2 > Capacity() && !Grow()) return false;
    Place(key, value);
    return true;
  }

  // False when the key was absent.
  bool Erase(std::uintptr_t key) {
    std::size_t hole = Locate(key);
    if (hole == kAbsent) return false;
    // Pull later members of the probe run back so that no lookup stops early
    // at the new hole.
    for (std::size_t j = hole;;) {
      j = (j + 1) & mask_;
      std::uintptr_t k = slots_[j].key;
      if (k == 0) break;
      std::size_t home = Home(k);
      bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
      if (stays) continue;
      slots_[hole] = slots_[j];
      hole = j;
    }
    slots_[hole] = Slot{};
    --count_;
    return true;
  }

  template <typename Visit>
  void ForEach(Visit visit) const {
    for (std::size_t i = 0; i < Capacity(); ++i)
      if (slots_[i].key != 0) visit(slots_[i].key, slots_[i].value);
  }

  // Empties the table and returns its storage.
  void Clear() {
    std::free(slots_);
    *this = AddressTable();
  }

 private:
  struct Slot {
    std::uintptr_t key;
    std::size_t value;
  };

  static constexpr std::size_t kAbsent = ~std::size_t{0};

  std::size_t Locate(std::uintptr_t key) const {
    if (count_ == 0 || key == 0) return kAbsent;
    for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
      if (slots_[i].key == key) return i;
      if (slots_[i].key == 0) return kAbsent;
    }
  }

  std::size_t Capacity() const { return slots_ ? mask_ + 1 : 0; }

  std::size_t Home(std::uintptr_t key) const {
    // Addresses have many zero low bits (16-byte heap alignment, 1 MiB region
    // alignment): fold the high bits down before the multiplicative hash.
    std::uint64_t h = (static_cast<std::uint64_t>(key) ^ (key >> 20)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> shift_) & mask_;
  }

  void Place(std::uintptr_t key, std::size_t value) {
    std::size_t i = Home(key);
    while (slots_[i].key != 0 && slots_[i].key != key) i = (i + 1) & mask_;
    if (slots_[i].key == 0) ++count_;
    slots_[i] = Slot{key, value};
  }

  bool Grow() {
    std::size_t capacity = Capacity() ? Capacity() * 2 : 64;
    auto* fresh = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
    if (!fresh) return false;
    Slot* old = slots_;
    std::size_t old_capacity = Capacity();
    slots_ = fresh;
    mask_ = capacity - 1;
    shift_ = 64u - static_cast<unsigned>(__builtin_ctzll(capacity));
    count_ = 0;
    for (std::size_t i = 0; i < old_capacity; ++i)
      if (old[i].key != 0) Place(old[i].key, old[i].value);
    std::free(old);
    return true;
  }

  Slot* slots_ = nullptr;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
  unsigned shift_ = 64;
};

}  // namespace arbor::detail
