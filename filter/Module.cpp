// The module's five exports, under C linkage, and the module entry.
#include "filter/base/ClassFactory.h"
#include "filter/base/Registration.h"
#include "platform/Module.h"
#include "platform/System.h"

namespace {

HINSTANCE moduleInstance = nullptr;
DWORD platformId = 0;  // noted at attach, as every module entry does; 1 when unknown

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    platformId = GetVersionExA(&version) ? version.dwPlatformId : 1;
    moduleInstance = instance;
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
