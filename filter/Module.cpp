// The module's five exports, under C linkage, and the module entry. Linux calls no module
// entry, so the loader's constructor and destructor calls of this library stand in for it.
#include "filter/PageResources.h"
#include "filter/base/ClassFactory.h"
#include "filter/base/Registration.h"
#include "platform/Module.h"
#include "platform/System.h"

namespace {

HINSTANCE moduleInstance = nullptr;
DWORD platformId = 0;  // noted at attach, as every module entry does; 1 when unknown

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&moduleInstance), &module);
  return module;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    platformId = GetVersionExA(&version) ? version.dwPlatformId : 1;
    moduleInstance = instance;
    // Resources are listed with the module here; a Windows build carries them in the image.
    RegisterPageResources(instance);
    DllInitClasses(TRUE);
  } else if (reason == DLL_PROCESS_DETACH) {
    DllInitClasses(FALSE);
  }
  return TRUE;
}

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }

STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
  return AMovieDllGetClassObject(clsid, iid, object);
}

STDAPI DllCanUnloadNow() { return AMovieDllCanUnloadNow(); }

namespace {

__attribute__((constructor)) void ModuleLoaded() { DllMain(ThisModule(), DLL_PROCESS_ATTACH, nullptr); }

__attribute__((destructor)) void ModuleUnloaded() { DllMain(moduleInstance, DLL_PROCESS_DETACH, nullptr); }

}  // namespace
