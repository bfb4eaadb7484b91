// Points the registry at a file of this test's own, so that no value of the machine's
// registry steers the processor type. On Windows the registry is the system's: the key of
// the override is removed before and after each test instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>

class TemporaryRegistry : public testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quillmark"); }
  void TearDown() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quillmark"); }
};
#else
class TemporaryRegistry : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "-" + test->name();
    for (char& c : name)
      if (c == '/') c = '_';  // parameterised names
    path_ = testing::TempDir() + "tarnwick-cpu-" + name + ".reg";
    std::remove(path_.c_str());
    setenv("TARNWICK_REGISTRY", path_.c_str(), 1);
  }

  void TearDown() override {
    std::remove(path_.c_str());
    unsetenv("TARNWICK_REGISTRY");
  }

  std::string path_;
};
#endif
