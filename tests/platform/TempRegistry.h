#pragma once
// A registry file of the test's own in a fresh directory, named by TARNWICK_REGISTRY for
// the fixture's lifetime.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarnwick-registry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    path_ = directory_ / "registry.txt";
    setenv("TARNWICK_REGISTRY", path_.c_str(), 1);
  }

  void TearDown() override {
    unsetenv("TARNWICK_REGISTRY");
    std::filesystem::remove_all(directory_);
  }

  void WriteFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

  std::string ReadFile() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path directory_;
  std::filesystem::path path_;
};
