#include "system/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <utility>

namespace arbor::hostfs {
namespace {

// The mappings the bus-error handler may mend, as [begin, end) addresses; a
// free slot has begin 0. The handler only reads them.
constexpr int kSlots = 16;
struct Slot {
  std::atomic<std::uintptr_t> begin{0}, end{0};
};
Slot g_slots[kSlots];
std::uintptr_t g_page_size = 4096;
struct sigaction g_previous_bus {};
std::atomic<bool> g_guard_installed{false};

bool Mend(std::uintptr_t at) {
  for (const Slot& slot : g_slots) {
    const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
    if (begin == 0 || at < begin || at >= slot.end.load(std::memory_order_acquire)) continue;
    // A page of zeros where the file no longer has any.
    void* page = reinterpret_cast<void*>(at & ~(g_page_size - 1));
    return ::mmap(page, g_page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
  }
  return false;
}

extern "C" void OnBusError(int signal, siginfo_t* info, void* context) {
  if (Mend(reinterpret_cast<std::uintptr_t>(info->si_addr))) return;
  // Not ours: whoever handled it before, else the default (the faulting
  // access happens again and ends the process as it would have).
  if ((g_previous_bus.sa_flags & SA_SIGINFO) && g_previous_bus.sa_sigaction) {
    g_previous_bus.sa_sigaction(signal, info, context);
  } else if (g_previous_bus.sa_handler != SIG_DFL && g_previous_bus.sa_handler != SIG_IGN &&
             g_previous_bus.sa_handler != nullptr) {
    g_previous_bus.sa_handler(signal);
  } else {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGBUS, &fallback, nullptr);
  }
}

void InstallGuard() {
  if (g_guard_installed.exchange(true)) return;
  g_page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &g_previous_bus);
}

bool Guard(const std::uint8_t* data, std::size_t size) {
  InstallGuard();
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  for (Slot& slot : g_slots) {
    std::uintptr_t free = 0;
    if (!slot.begin.compare_exchange_strong(free, begin)) continue;
    slot.end.store(begin + size, std::memory_order_release);
    return true;
  }
  return false;
}

void Unguard(const std::uint8_t* data) {
  for (Slot& slot : g_slots) {
    if (slot.begin.load() != reinterpret_cast<std::uintptr_t>(data)) continue;
    slot.end.store(0);
    slot.begin.store(0);
  }
}

}  // namespace

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() { Unmap(); }

bool MappedFile::Map(int fd, std::size_t size) {
  Unmap();
  if (size == 0) return false;
  void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (at == MAP_FAILED) return false;
  const auto* data = static_cast<const std::uint8_t*>(at);
  // Without a free slot a shrinking file could end the process: read it.
  if (!Guard(data, size)) {
    ::munmap(at, size);
    return false;
  }
  data_ = data;
  size_ = size;
  return true;
}

void MappedFile::Unmap() {
  if (!data_) return;
  Unguard(data_);
  ::munmap(const_cast<std::uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace arbor::hostfs
