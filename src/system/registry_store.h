// The registry: keys under a few roots, each holding named values of bytes
// with a type, kept in one SQLite file per user. Key paths and value names
// are UTF-8; they keep the case they were made with and are found whatever
// the case (Unicode case folding). Every write is one transaction and waits
// for another player's, so players writing at once lose nothing. A store
// that cannot be opened (no file yet, unwritable, damaged, not ours) reads
// as empty and takes no writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace arbor {

// The types' numbers are those programs know from the classic registry.
enum class RegistryType : std::int32_t { String = 1, Dword = 4 };

struct RegistryValue {
  std::int32_t type = 0;
  std::vector<std::uint8_t> bytes;
};

// The roots: 0 classes, 1 current user, 2 local machine, 3 users, 4
// performance data, 5 current configuration, 6 dynamic data.
inline constexpr std::int32_t kRegistryCurrentUser = 1;
bool IsRegistryRoot(std::int32_t root);

class RegistryStore {
 public:
  RegistryStore() = default;
  explicit RegistryStore(std::string path) : path_(std::move(path)) {}
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  // Another file from now on (the open one is closed).
  void SetPath(std::string path);
  const std::string& Path() const { return path_; }

  // The value's type and at most its first `max_bytes` bytes; none when the
  // root, key or value does not exist or the store cannot be read.
  std::optional<RegistryValue> Read(std::int32_t root, std::string_view key, std::string_view name,
                                    std::size_t max_bytes);
  // Makes the key when missing and stores the value. False when nothing was
  // stored.
  bool Write(std::int32_t root, std::string_view key, std::string_view name, const RegistryValue& value);
  // False when nothing was deleted (also when there was nothing).
  bool Delete(std::int32_t root, std::string_view key, std::string_view name);

  void Close();

 private:
  int WriteOnce(std::int32_t root, std::string_view key, std::string_view name, const RegistryValue& value);
  bool Open(bool for_writing);

  std::string path_;
  sqlite3* db_ = nullptr;
  bool writable_ = false;
};

// $XDG_DATA_HOME/arbor/registry.sqlite (~/.local/share when unset); empty
// when neither that nor $HOME is an absolute path.
std::string DefaultRegistryPath();

// The store programs use; start-up sets its file.
extern RegistryStore g_registry_store;

// What the store compares: a key path with empty parts dropped ("Software\"
// is "Software"), and names, case-folded.
std::string NormalRegistryKey(std::string_view key);
std::string FoldedRegistryName(std::string_view name);

}  // namespace arbor
