// Linux calls no module entry: the loader's constructor and destructor calls of this
// library stand in for it. The page's resources, which a Windows build carries in its
// image, are listed with the module first.
#include "filter/PageResources.h"
#include "filter/base/ModuleContaining.h"
#include "platform/Module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace {

HMODULE ThisModule() { return ModuleContaining(reinterpret_cast<const void*>(&ThisModule)); }

__attribute__((constructor)) void ModuleLoaded() {
  const HMODULE module = ThisModule();
  RegisterPageResources(module);
  DllMain(module, DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void ModuleUnloaded() { DllMain(ThisModule(), DLL_PROCESS_DETACH, nullptr); }

}  // namespace
