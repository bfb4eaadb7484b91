/*
 * Finds the filter's module on disk, loads it, and calls its exported entry points to create the
 * filter or to change its registration. Creation tries the registry first and falls back to the
 * module's own class factory, so an unregistered module works too. The folder a host names is one
 * process-wide string without a lock, which is why it must be set before other threads create
 * filters. Failures come back as text for the user.
 */
#include "host/FilterModule.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/RegistryFile.h"

namespace {

constexpr const char* kModuleName = "libTarnwick.so";

// Empty until a host names a folder, and the emptiness is what selects the search around the
// executable. Being local to the function, the string is built on first use, whatever the order of
// static initialisation.
std::string& ModuleFolder() {
  static std::string folder;
  return folder;
}

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
}

// Loaded for the life of the process: objects made from it may live until exit.
void* LoadModule(const std::string& path, std::string& error) {
  // RTLD_NOW makes a missing symbol fail here, with a reason, rather than at the first call into
  // the module. RTLD_LOCAL keeps its symbols out of later lookups by other libraries, so its entry
  // points are reached through dlsym.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // dlerror clears its message once read, so it is called a single time and the result kept.
    const char* reason = dlerror();
    error = reason != nullptr ? reason : "cannot load " + path;
  }
  return module;
}

// Function must match the export's real signature: the cast cannot check it. Null comes with error
// set.
template <class Function>
Function Export(void* module, const char* name, std::string& error) {
  void* address = dlsym(module, name);
  if (address == nullptr) error = std::string("the module has no ") + name;
  return reinterpret_cast<Function>(address);
}

}  // namespace

std::string HresultText(HRESULT hr) {
  char text[16];
  // Two characters of prefix, eight digits and the terminator make 11, within the 16. The cast to
  // unsigned suits %X, as failure codes are negative: E_FAIL prints as 0x80004005.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

void UseModuleFolder(const std::string& folder) { ModuleFolder() = folder; }

std::string DefaultModulePath() {
  const std::filesystem::path folder = ExecutableFolder();
  const std::vector<std::filesystem::path> candidates =
      ModuleFolder().empty()
          ? std::vector<std::filesystem::path>{folder / kModuleName,
                                               folder / ".." / "filter" / kModuleName,
                                               folder / ".." / "lib" / kModuleName}
          : std::vector<std::filesystem::path>{std::filesystem::path(ModuleFolder()) / kModuleName};
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code error;
    // With an error code passed in, a folder that cannot be read counts as a missing candidate
    // instead of throwing.
    if (std::filesystem::is_regular_file(candidate, error)) {
      return std::filesystem::weakly_canonical(candidate, error).string();
    }
  }
  return "";
}

ComPtr<IBaseFilter> CreateAnalysisFilter(std::string& error) {
  ComPtr<IBaseFilter> filter;
  HRESULT hr = CoCreateInstance(CLSID_AnalysisFilter, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IBaseFilter, filter.PutVoid());
  if (SUCCEEDED(hr) && filter != nullptr) return filter;
  // A registry that cannot be read is passed over, but not in silence; once, whichever
  // thread meets it first.
  static std::atomic<bool> warned{false};
  // The test for a problem comes first: exchange would otherwise use up the one warning on a call
  // that had nothing to report.
  if (const std::string problem = tarnwick::platform::RegistryFileProblem();
      !problem.empty() && !warned.exchange(true)) {
    std::fprintf(stderr, "lumetra: warning: %s; the registry is not used\n", problem.c_str());
  }

  const std::string path = DefaultModulePath();
  if (path.empty()) {
    error = std::string("the filter is not registered and ") + kModuleName + " is not " +
            (ModuleFolder().empty() ? "beside the lumetra command" : "in " + ModuleFolder());
    return nullptr;
  }
  // The handle is not kept, since the module is never unloaded; loading it again for the next
  // filter only adds to its reference count.
  void* module = LoadModule(path, error);
  if (module == nullptr) return nullptr;
  const auto getClassObject = Export<LPFNGETCLASSOBJECT>(module, "DllGetClassObject", error);
  if (getClassObject == nullptr) return nullptr;
  ComPtr<IClassFactory> factory;
  hr = getClassObject(CLSID_AnalysisFilter, IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr) || factory == nullptr) {
    error = "the module has no class object for the filter (" + HresultText(hr) + ")";
    return nullptr;
  }
  hr = factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid());
  if (FAILED(hr) || filter == nullptr) {
    error = "the filter could not be created (" + HresultText(hr) + ")";
    return nullptr;
  }
  return filter;
}

std::string RegisterModule(const std::string& path, bool reg) {
  std::string module = path.empty() ? DefaultModulePath() : path;
  if (module.empty()) return std::string(kModuleName) + " is not beside the lumetra command";
  // The module records the path it was loaded from, so it is loaded by its full path.
  char full[PATH_MAX];
  if (realpath(module.c_str(), full) == nullptr) return module + ": no such module";
  std::string error;
  void* handle = LoadModule(full, error);
  if (handle == nullptr) return error;
  using Entry = HRESULT(STDAPICALLTYPE*)();
  const auto entry =
      Export<Entry>(handle, reg ? "DllRegisterServer" : "DllUnregisterServer", error);
  if (entry == nullptr) return error;
  const HRESULT hr = entry();
  // Success codes other than S_OK count as success too.
  if (SUCCEEDED(hr)) return "";
  const std::string problem = tarnwick::platform::RegistryFileProblem();
  return std::string(full) + ": " + (reg ? "registration" : "unregistration") + " failed (" +
         HresultText(hr) + ")" + (problem.empty() ? "" : ": " + problem);
}
