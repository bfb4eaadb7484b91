/*
 * Implements apartments, task memory and the finding, registering and creating of class objects.
 * CoCreateInstance asks CoGetClassObject for a class factory, and that goes through
 * GetClassObject: the table of registered classes first, then the built-in classes, then a library
 * whose path the registry holds. The class table and the table of loaded modules have a lock each,
 * and neither is held while a library loads or an object is created.
 */
#include "platform/Com.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/BuiltinClasses.h"
#include "platform/ComPtr.h"
#include "platform/GuidText.h"
#include "platform/Registry.h"

namespace {

// A thread's count of successful initialise calls and the concurrency model they agreed on;
// thread_local, so no lock is needed.
struct Apartment {
  int count = 0;
  DWORD model = 0;
};
thread_local Apartment apartment;

struct RegisteredClass {
  CLSID clsid;
  IUnknown* classObject;  // the table's reference, given back when the class is revoked
  DWORD context;
};

std::mutex classesLock;
// Call with classesLock held, which also guards nextCookie. The map is built on first use, so it
// exists for a registration made during static initialisation.
std::map<DWORD, RegisteredClass>& RegisteredClasses() {
  static std::map<DWORD, RegisteredClass> classes;
  return classes;
}
DWORD nextCookie = 1;

std::mutex modulesLock;
std::map<std::string, LPFNGETCLASSOBJECT>& LoadedModules() {
  static std::map<std::string, LPFNGETCLASSOBJECT> modules;
  return modules;
}

// The class object that the process registered for clsid, or null.
ComPtr<IUnknown> RegisteredClassObject(REFCLSID clsid, DWORD context) {
  const std::lock_guard hold(classesLock);
  for (const auto& [cookie, entry] : RegisteredClasses()) {
    // Contexts match when they share a bit: an entry registered with 0x5 answers a request for
    // 0x1. With duplicates the lowest cookie wins. The returned pointer takes its own reference
    // under the lock, so a revoke on another thread cannot drop the last one meanwhile.
    if (entry.clsid == clsid && (entry.context & context) != 0) return ComPtr<IUnknown>(entry.classObject);
  }
  return nullptr;
}

// The in-process server's path: the default value of its InprocServer32 key.
HRESULT ServerPath(REFCLSID clsid, std::string& path) {
  const std::string keyPath = "CLSID\\" + tarnwick::platform::GuidText(clsid) + "\\InprocServer32";
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key);
  if (status == ERROR_FILE_NOT_FOUND) return REGDB_E_CLASSNOTREG;
  if (status != ERROR_SUCCESS) return REGDB_E_READREGDB;
  DWORD type = 0;
  DWORD size = 0;
  // The first query only learns the size; the second fills the buffer.
  status = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    path.resize(size);
    status = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path.data()), &size);
    path.resize(status == ERROR_SUCCESS ? size : 0);
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return REGDB_E_READREGDB;
  while (!path.empty() && path.back() == '\0') path.pop_back();
  // A key without a default value leaves type at 0 and ends here as not registered, like an empty
  // path or another value type.
  return type == REG_SZ && !path.empty() ? S_OK : REGDB_E_CLASSNOTREG;
}

// DllGetClassObject of the library at path, loading it on first use. The library is loaded
// without the lock held: its initialisation may itself create objects.
HRESULT ServerEntry(const std::string& path, LPFNGETCLASSOBJECT& entry) {
  {
    const std::lock_guard hold(modulesLock);
    if (const auto it = LoadedModules().find(path); it != LoadedModules().end()) {
      entry = it->second;
      return S_OK;
    }
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return CO_E_DLLNOTFOUND;
  entry = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(module, "DllGetClassObject"));
  if (entry == nullptr) {
    dlclose(module);
    return CO_E_ERRORINDLL;
  }
  const std::lock_guard hold(modulesLock);
  // If two threads load the same library at once, the first entry stays; the extra dlopen
  // reference changes nothing, because modules in the table are not closed.
  LoadedModules().emplace(path, entry);
  return S_OK;
}

HRESULT GetClassObject(REFCLSID clsid, DWORD context, REFIID riid, LPVOID* object) {
  if (const ComPtr<IUnknown> registered = RegisteredClassObject(clsid, context)) {
    // A match in one place is final: if this fails, the later places are not tried.
    return registered->QueryInterface(riid, object);
  }
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  if (const auto builtin = ComPtr<IClassFactory>::Adopt(tarnwick::platform::BuiltinClassObject(clsid))) {
    return builtin->QueryInterface(riid, object);
  }
  std::string path;
  HRESULT hr = ServerPath(clsid, path);
  LPFNGETCLASSOBJECT entry = nullptr;
  if (SUCCEEDED(hr)) hr = ServerEntry(path, entry);
  if (FAILED(hr)) return hr;
  return entry(clsid, riid, object);
}

}  // namespace

HRESULT STDAPICALLTYPE CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT STDAPICALLTYPE CoInitializeEx(LPVOID reserved, DWORD coInit) {
  const DWORD model = coInit & COINIT_APARTMENTTHREADED;
  // A refused call is not counted, so it must not be paired with CoUninitialize. Once the count is
  // back at 0, the thread may choose the other model.
  if (apartment.count > 0 && apartment.model != model) return RPC_E_CHANGED_MODE;
  apartment.model = model;
  return apartment.count++ == 0 ? S_OK : S_FALSE;
}

void STDAPICALLTYPE CoUninitialize() {
  if (apartment.count > 0) --apartment.count;
}

LPVOID STDAPICALLTYPE CoTaskMemAlloc(SIZE_T size) { return std::malloc(size); }

LPVOID STDAPICALLTYPE CoTaskMemRealloc(LPVOID block, SIZE_T size) { return std::realloc(block, size); }

void STDAPICALLTYPE CoTaskMemFree(LPVOID block) { std::free(block); }

HRESULT STDAPICALLTYPE CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID serverInfo, REFIID riid,
                                        LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // The strings and maps used below may throw, and callers expect an HRESULT, not an exception.
  try {
    return GetClassObject(clsid, context, riid, object);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT STDAPICALLTYPE CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid,
                                        LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, object);
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

HRESULT STDAPICALLTYPE CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN classObject, DWORD context,
                                             DWORD flags, LPDWORD cookie) {
  if (classObject == nullptr || cookie == nullptr) return E_INVALIDARG;
  try {
    const std::lock_guard hold(classesLock);
    RegisteredClasses().emplace(nextCookie, RegisteredClass{clsid, classObject, context});
    *cookie = nextCookie++;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  classObject->AddRef();
  return S_OK;
}

HRESULT STDAPICALLTYPE CoRevokeClassObject(DWORD cookie) {
  // Released outside the lock: the last reference may run the object's own code.
  ComPtr<IUnknown> classObject;
  {
    const std::lock_guard hold(classesLock);
    const auto it = RegisteredClasses().find(cookie);
    if (it == RegisteredClasses().end()) return E_INVALIDARG;
    // Adopt takes over the table's reference without adding one, so the release on return balances
    // the one taken at registration.
    classObject = ComPtr<IUnknown>::Adopt(it->second.classObject);
    RegisteredClasses().erase(it);
  }
  return S_OK;
}
