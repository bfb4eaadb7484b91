// Memory that ends at an inaccessible page, so that a kernel reading one byte past its input
// faults instead of passing unnoticed.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

class PageEndBuffer {
 public:
  explicit PageEndBuffer(size_t capacity) : page_(PageSize()), usable_((capacity + 16 + page_ - 1) / page_ * page_) {
#ifdef _WIN32
    void* p = VirtualAlloc(nullptr, usable_ + page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD previous = 0;
    if (p == nullptr || !VirtualProtect(static_cast<uint8_t*>(p) + usable_, page_, PAGE_NOACCESS, &previous))
      std::abort();
#else
    void* p = mmap(nullptr, usable_ + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED || mprotect(static_cast<uint8_t*>(p) + usable_, page_, PROT_NONE) != 0) std::abort();
#endif
    base_ = static_cast<uint8_t*>(p);
  }
#ifdef _WIN32
  ~PageEndBuffer() { VirtualFree(base_, 0, MEM_RELEASE); }
#else
  ~PageEndBuffer() { munmap(base_, usable_ + page_); }
#endif
  PageEndBuffer(const PageEndBuffer&) = delete;
  PageEndBuffer& operator=(const PageEndBuffer&) = delete;

  // Copies bytes to an address misalignment bytes past a 16-byte boundary, as close to the
  // inaccessible page as that allows.
  const uint8_t* Place(const std::vector<uint8_t>& bytes, size_t misalignment) {
    const uintptr_t end = reinterpret_cast<uintptr_t>(base_ + usable_);
    return Copy(bytes, ((end - bytes.size() - misalignment) & ~uintptr_t{15}) + misalignment);
  }

  // Copies bytes so that the last one lies right before the inaccessible page.
  const uint8_t* PlaceAtEnd(const std::vector<uint8_t>& bytes) {
    return Copy(bytes, reinterpret_cast<uintptr_t>(base_ + usable_) - bytes.size());
  }

 private:
  const uint8_t* Copy(const std::vector<uint8_t>& bytes, uintptr_t start) {
    auto* p = reinterpret_cast<uint8_t*>(start);
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    return p;
  }

  static size_t PageSize() {
#ifdef _WIN32
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
  }

  size_t page_;
  size_t usable_;
  uint8_t* base_;
};
