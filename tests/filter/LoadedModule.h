// The filter's module loaded as a host loads it (TARNWICK_MODULE), its exports found by
// name. On Linux the registry is a file of the test's own, so that nothing of the user's
// registry is read or changed.
#pragma once

#include <gtest/gtest.h>

#include "platform/Com.h"

#ifdef _WIN32
#include <windows.h>
using RegistryOfTheTest = ::testing::Test;
#else
#include <dlfcn.h>

#include "tests/platform/TempRegistry.h"
using RegistryOfTheTest = TempRegistry;
#endif

class LoadedModule : public RegistryOfTheTest {
 protected:
  void SetUp() override {
    RegistryOfTheTest::SetUp();
#ifdef _WIN32
    module_ = LoadLibraryA(TARNWICK_MODULE);
    ASSERT_NE(module_, nullptr) << GetLastError();
#else
    module_ = dlopen(TARNWICK_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
#endif
    getClassObject_ = reinterpret_cast<LPFNGETCLASSOBJECT>(Symbol("DllGetClassObject"));
    canUnloadNow_ = reinterpret_cast<LPFNCANUNLOADNOW>(Symbol("DllCanUnloadNow"));
    ASSERT_NE(getClassObject_, nullptr);
    ASSERT_NE(canUnloadNow_, nullptr);
  }
  void TearDown() override {
#ifdef _WIN32
    if (module_ != nullptr) FreeLibrary(module_);
#else
    if (module_ != nullptr) dlclose(module_);
#endif
    RegistryOfTheTest::TearDown();
  }

  void* Symbol(const char* name) const {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(module_, name));
#else
    return dlsym(module_, name);
#endif
  }

#ifdef _WIN32
  HMODULE module_ = nullptr;
#else
  void* module_ = nullptr;
#endif
  LPFNGETCLASSOBJECT getClassObject_ = nullptr;
  LPFNCANUNLOADNOW canUnloadNow_ = nullptr;
};
