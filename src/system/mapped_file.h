// A regular file's bytes mapped read-only into memory: a large input that is
// mostly looked at in place (a program image, whose media are decoded only
// when used) costs neither a copy nor the pages that are never touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace arbor::hostfs {

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Maps the first `size` bytes of an open file (size above 0); false when
  // the file cannot be mapped. The descriptor may be closed afterwards.
  // Should the file shrink while mapped, its pages past the new end read as
  // zeros rather than end the process with SIGBUS: the bytes were checked
  // once and may change, but are never read outside the mapping.
  bool Map(int fd, std::size_t size);
  void Unmap();

  std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }
  bool empty() const { return size_ == 0; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace arbor::hostfs
