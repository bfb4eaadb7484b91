// Registration writes the module's classes and filters into the registry; these tests
// read the platform stand-in's registry file back.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>

#include "ServerTemplates.h"
#include "tests/platform/TempRegistry.h"
#include "tests/support/RegistrationExpectations.h"

namespace {

using testsupport::ListedFilters;
using testsupport::ListedTransform;
using testsupport::RegisteredClass;
using testsupport::ServedClass;

using Registration = TempRegistry;

// Both template classes must appear with the running executable as their server, but only the one
// with filter setup data is listed as a filter.
TEST_F(Registration, WritesTheClassesAndTheFilterAndRemovesThemAgain) {
  ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
  char self[PATH_MAX] = {};
  // readlink adds no terminator: one byte is held back, and the zeroed array ends the string.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  EXPECT_EQ(RegisteredClass(CLSID_ServedFilter), ServedClass("Served Filter", self));
  EXPECT_EQ(RegisteredClass(CLSID_Unmakeable), ServedClass("Unmakeable Object", self));
  const std::string listed = ListedTransform(CLSID_ServedFilter, u"Served Filter");
  EXPECT_EQ(ListedFilters(), listed);

  // Registering again replaces the entries rather than adding to them.
  ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
  EXPECT_EQ(ListedFilters(), listed);

  ASSERT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
  EXPECT_EQ(RegisteredClass(CLSID_ServedFilter).name, "<no key>");
  EXPECT_EQ(RegisteredClass(CLSID_Unmakeable).name, "<no key>");
  EXPECT_EQ(ListedFilters(), "");
  // Removing entries that are already gone succeeds, so unregistering twice is not an error.
  EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
}

// Contents that cannot be parsed make registration fail and stay byte for byte as they were,
// instead of giving way to a file with this module's entries alone.
TEST_F(Registration, AMalformedRegistryFailsWithoutBeingOverwritten) {
  WriteFile("this is not a registry\n");
  EXPECT_TRUE(FAILED(AMovieDllRegisterServer2(TRUE)));
  EXPECT_EQ(ReadFile(), "this is not a registry\n");
}

}  // namespace
