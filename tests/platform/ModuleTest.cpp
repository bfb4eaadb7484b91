/*
 * Checks the Win32 calls that find a module from an address, report its path and describe the
 * system version, and the test for empty rectangles. Module results are compared with what Linux
 * itself says, through /proc/self/exe and dlopen.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/Rect.h"
#include "platform/System.h"

namespace {

std::string Executable() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // readlink writes no terminating null, so the string is built from the returned length.
  return std::string(path, static_cast<size_t>(length));
}

TEST(Modules, AnAddressLeadsToItsModuleAndItsPath) {
  HMODULE byAddress = nullptr;
  HMODULE executable = nullptr;
  // With this flag the name argument is read as an address, and one inside the module is enough; a
  // function of this file stands for the executable.
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCSTR>(&Executable), &byAddress));
  // A null name means the program itself.
  ASSERT_TRUE(GetModuleHandleExA(0, nullptr, &executable));
  EXPECT_EQ(byAddress, executable);
  char path[PATH_MAX];
  ASSERT_GT(GetModuleFileNameA(byAddress, path, sizeof path), 0u);
  EXPECT_EQ(std::string(path), Executable());

  // A shared library: the path it was loaded from.
  void* library = dlopen(TEST_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  HMODULE server = nullptr;
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 static_cast<LPCSTR>(dlsym(library, "DllGetClassObject")), &server));
  EXPECT_NE(server, executable);
  ASSERT_GT(GetModuleFileNameA(server, path, sizeof path), 0u);
  EXPECT_EQ(std::string(path), TEST_SERVER_PATH);
  EXPECT_TRUE(DisableThreadLibraryCalls(server));

  char small[5];
  // Five bytes hold four characters and the null. The result equals the buffer's size, so the last
  // error is what marks the path as cut.
  EXPECT_EQ(GetModuleFileNameA(server, small, sizeof small), sizeof small);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), std::string(TEST_SERVER_PATH).substr(0, 4));
  dlclose(library);
}

TEST(Version, ReportsTheNtFamilyAndChecksTheStructureSize) {
  OSVERSIONINFOA info{};
  // The size field is still 0, and the call must refuse a structure whose size it does not
  // recognise.
  EXPECT_FALSE(GetVersionExA(&info));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_GT(info.dwMajorVersion, 0u);
}

TEST(Rectangles, EmptyMeansNoArea) {
  struct Case {
    RECT rect;
    BOOL empty;
  };
  // A rectangle is empty when its right edge is not beyond its left or its bottom is not below its
  // top. So {10, 0, 5, 20} is empty, while {-4, -4, -1, -1} spans 3 by 3 and is not.
  const Case cases[] = {
      {{0, 0, 0, 0}, TRUE}, {{0, 0, 352, 0}, TRUE}, {{10, 0, 5, 20}, TRUE}, {{0, 0, 352, 288}, FALSE},
      {{-4, -4, -1, -1}, FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRectEmpty(&c.rect), c.empty);
  EXPECT_TRUE(IsRectEmpty(nullptr));
}

}  // namespace
