// The shared-block scheme of every value buffer (icons, pictures, maps,
// sprites, sounds, music): a block starts with a plain 32-bit reference
// count, a handle is one pointer that owns one reference, copies share the
// block, and each kind has one static empty block that is never freed.
#pragma once

#include <cstdint>
#include <utility>

namespace arbor {

// Blocks that point into the program image start with this count, so that
// releasing handles never brings them to zero.
inline constexpr std::uint32_t kImageBias = 0x40000000;

// Data must begin with `std::uint32_t RefCount` and provide
//   static Data* Empty();          the kind's static empty block
//   static void Destroy(Data*);    releases what the block holds and frees it
template <class Data>
class SharedHandle {
 public:
  SharedHandle() : data_(Data::Empty()) { ++data_->RefCount; }
  // Takes over one reference that the caller already counted.
  static SharedHandle Adopt(Data* data) { return SharedHandle(data, AdoptTag{}); }

  SharedHandle(const SharedHandle& other) : data_(other.data_) { ++data_->RefCount; }
  SharedHandle(SharedHandle&& other) noexcept : data_(other.data_) {
    other.data_ = Data::Empty();
    ++other.data_->RefCount;
  }
  SharedHandle& operator=(const SharedHandle& other) {
    Data* old = data_;
    data_ = other.data_;
    ++data_->RefCount;
    Release(old);
    return *this;
  }
  SharedHandle& operator=(SharedHandle&& other) noexcept {
    std::swap(data_, other.data_);
    return *this;
  }
  ~SharedHandle() { Release(data_); }

  Data* Get() const { return data_; }
  Data* operator->() const { return data_; }
  bool IsEmpty() const { return data_ == Data::Empty(); }
  bool SameBlock(const SharedHandle& other) const { return data_ == other.data_; }

  void Clear() { *this = SharedHandle(); }

 private:
  struct AdoptTag {};
  SharedHandle(Data* data, AdoptTag) : data_(data) {}
  static void Release(Data* data) {
    if (--data->RefCount == 0) Data::Destroy(data);
  }
  Data* data_;
};

}  // namespace arbor
