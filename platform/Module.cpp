/*
 * Answers questions about loaded modules by walking the dynamic linker's list of loaded objects.
 * The lookups by name, by handle and for the executable give FindModule a predicate; it builds a
 * base address and path for one object after another and stops at the first match. A lookup by
 * address goes to dladdr instead, and BaseOf rounds so that both routes give one module the same
 * handle. Failures are reported through SetLastError.
 */
#include "platform/Module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace {

struct LoadedModule {
  UINT_PTR base = 0;
  std::string path;
};

// The address of a module's first loaded segment, which dladdr also reports as its base.
UINT_PTR BaseOf(const dl_phdr_info& info) {
  // Stays at the maximum when the object has no loadable segment, and then counts as 0 below.
  UINT_PTR lowest = UINTPTR_MAX;
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    if (info.dlpi_phdr[i].p_type == PT_LOAD && info.dlpi_phdr[i].p_vaddr < lowest) lowest = info.dlpi_phdr[i].p_vaddr;
  }
  const UINT_PTR page = static_cast<UINT_PTR>(sysconf(_SC_PAGESIZE));
  // Rounds down to a page boundary: with 4096-byte pages, a load address of 0x10000 and a lowest
  // segment at 0x1040 give 0x11040, cut to 0x11000.
  return (info.dlpi_addr + (lowest == UINTPTR_MAX ? 0 : lowest)) / page * page;
}

std::string ExecutablePath() {
  char path[PATH_MAX];
  // readlink writes no terminator, so the string is built from the returned length. On failure the
  // path is empty.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// Finds the module whose base or name matches; the executable is the first module listed.
template <typename Match>
bool FindModule(Match match, LoadedModule& found) {
  // dl_iterate_phdr takes a plain function pointer, so the callback cannot capture anything; its
  // state travels through the void pointer.
  struct Search {
    Match* match;
    LoadedModule* found;
    bool first = true;
    bool hit = false;
  } search{&match, &found};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        auto& s = *static_cast<Search*>(data);
        // The executable's path comes from /proc rather than from its list entry. The flag must be
        // read here and on the next line before it is cleared.
        LoadedModule candidate{BaseOf(*info), s.first ? ExecutablePath() : std::string(info->dlpi_name)};
        const bool executable = s.first;
        s.first = false;
        // Returning 0 goes on to the next object; a nonzero result ends the walk.
        if (!(*s.match)(candidate, executable)) return 0;
        *s.found = candidate;
        s.hit = true;
        return 1;
      },
      &search);
  return search.hit;
}

}  // namespace

BOOL WINAPI DisableThreadLibraryCalls(HMODULE module) {
  if (module == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module) {
  if (module == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *module = nullptr;
  try {
    LoadedModule found;
    bool hit = false;
    if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
      // Here name is an address inside a module, not text. Only the base is filled in, since the
      // handle needs no path.
      Dl_info info{};
      hit = dladdr(name, &info) != 0 && info.dli_fbase != nullptr;
      found.base = reinterpret_cast<UINT_PTR>(info.dli_fbase);
    } else if (name == nullptr) {
      hit = FindModule([](const LoadedModule&, bool executable) { return executable; }, found);
    } else {
      const std::string wanted(name);
      hit = FindModule(
          [&](const LoadedModule& candidate, bool) {
            // Either the whole path or the part after the last slash must match exactly, case
            // included: "libx.so" finds "/usr/lib/libx.so".
            const size_t slash = candidate.path.rfind('/');
            return candidate.path == wanted ||
                   (slash != std::string::npos && candidate.path.compare(slash + 1, std::string::npos, wanted) == 0);
          },
          found);
    }
    if (!hit) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
    *module = reinterpret_cast<HMODULE>(found.base);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size) {
  try {
    LoadedModule found;
    const auto base = reinterpret_cast<UINT_PTR>(module);
    const bool hit = FindModule(
        [&](const LoadedModule& candidate, bool executable) {
          return module == nullptr ? executable : candidate.base == base;
        },
        found);
    // A module can be found and still have no path, for example when reading the executable's link
    // failed.
    if (!hit || found.path.empty()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    if (size == 0 || path == nullptr) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    // Equality counts as too long because the terminator needs a place: "/a/bc" with size 5 yields
    // "/a/b" and the result 5.
    if (found.path.size() >= size) {
      std::memcpy(path, found.path.data(), size - 1);
      path[size - 1] = '\0';
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return size;
    }
    std::memcpy(path, found.path.c_str(), found.path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(found.path.size());
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}
