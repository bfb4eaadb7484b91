/*
 * Writes or removes the registry keys of each class in the template table and passes those with
 * filter set-up data to AMovieSetupRegisterFilter. AMovieDllRegisterServer2 opens a transaction,
 * RegisterServer works through the table inside it, and Commit is reached only when no step has
 * failed. The order is mirrored: classes before filters when registering, filters before classes
 * when unregistering.
 */
#include <climits>
#include <string>

#include "filter/base/ClassFactory.h"
#include "filter/base/ModuleContaining.h"
#include "filter/base/Registration.h"
#include "platform/Module.h"
#include "platform/Registry.h"
#include "platform/RegistryTransaction.h"
#include "platform/TextConversion.h"

namespace {

// The path of the module that holds the template table, which is the module registering.
HRESULT ModulePath(std::string& path) {
  const HMODULE module = ModuleContaining(&g_Templates);
  if (module == nullptr) return E_FAIL;
  char buffer[PATH_MAX];
  const DWORD length = GetModuleFileNameA(module, buffer, sizeof buffer);
  // A path that does not fit is cut and reported with the buffer's full size, so that length
  // counts as a failure too.
  if (length == 0 || length >= sizeof buffer) return E_FAIL;
  path.assign(buffer, length);
  return S_OK;
}

std::string Utf8(const WCHAR* text) {
  if (text == nullptr) return {};
  // With -1 as the length, the measured size includes the terminator: "abc" gives 4. The second
  // call fills all 4 characters and pop_back drops the terminator, leaving 3.
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string converted(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, converted.data(), size, nullptr, nullptr);
  converted.pop_back();
  return converted;
}

// "CLSID\{clsid}", the class's key under HKEY_CLASSES_ROOT.
std::string ClassKey(REFCLSID clsid) {
  // A GUID in braces takes 38 characters, and the terminator makes 39.
  WCHAR text[39];
  StringFromGUID2(clsid, text, 39);
  return "CLSID\\" + Utf8(text);
}

LSTATUS SetString(HKEY key, const char* name, const std::string& value) {
  // A null name sets the key's default value. The size of a REG_SZ counts the terminator, so
  // "Both" is stored as 5 bytes.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1));
}

// "CLSID\{clsid}" = name, with "InprocServer32" = path and its threading model.
LSTATUS WriteClassKeys(const CFactoryTemplate& entry, const std::string& path) {
  const std::string classKey = ClassKey(*entry.m_ClsID);
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExA(HKEY_CLASSES_ROOT, classKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_WRITE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = SetString(key, nullptr, Utf8(entry.m_Name));
  HKEY server = nullptr;
  if (status == ERROR_SUCCESS)
    status = RegCreateKeyExA(key, "InprocServer32", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &server,
                             nullptr);
  if (status == ERROR_SUCCESS) {
    status = SetString(server, nullptr, path);
    // "Both" lets COM create the objects directly in a single-threaded or a multithreaded
    // apartment.
    if (status == ERROR_SUCCESS) status = SetString(server, "ThreadingModel", "Both");
    RegCloseKey(server);
  }
  RegCloseKey(key);
  return status;
}

LSTATUS RemoveClassKeys(const CFactoryTemplate& entry) {
  const std::string classKey = ClassKey(*entry.m_ClsID);
  const LSTATUS status = RegDeleteTreeA(HKEY_CLASSES_ROOT, classKey.c_str());
  // A key that is already absent counts as removed, so a class that was never registered does not
  // stop the unregistration.
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

HRESULT RegisterFilters(BOOL reg) {
  for (int i = 0; i < g_cTemplates; ++i) {
    const AMOVIESETUP_FILTER* setup = g_Templates[i].m_pAMovieSetup_Filter;
    // Classes without set-up data are registered as plain COM classes only.
    if (setup == nullptr) continue;
    const HRESULT hr = AMovieSetupRegisterFilter(setup, reg);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT RegisterServer(BOOL reg) {
  std::string path;
  HRESULT hr = ModulePath(path);
  if (FAILED(hr)) return hr;
  // Filters go to the mapper only once their classes exist, and leave it before.
  if (!reg) {
    hr = RegisterFilters(FALSE);
    if (FAILED(hr)) return hr;
  }
  for (int i = 0; i < g_cTemplates; ++i) {
    const LSTATUS status = reg ? WriteClassKeys(g_Templates[i], path) : RemoveClassKeys(g_Templates[i]);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
  }
  return reg ? RegisterFilters(TRUE) : S_OK;
}

}  // namespace

HRESULT AMovieDllRegisterServer2(BOOL reg) {
  try {
    // All the module's keys or none: a registration that fails half-way writes nothing,
    // and one that runs beside another (un)registration waits for it.
    tarnwick::platform::RegistryTransaction transaction;
    const HRESULT hr = RegisterServer(reg);
    if (FAILED(hr)) return hr;
    const DWORD status = transaction.Commit();
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
  } catch (const std::bad_alloc&) {
    // The strings built on the way can throw. The exception ends here as an HRESULT, after
    // unwinding has destroyed the uncommitted transaction.
    return E_OUTOFMEMORY;
  }
}
