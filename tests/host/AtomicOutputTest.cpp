// Outputs appear whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/AtomicOutput.h"

namespace fs = std::filesystem;

namespace {

class AtomicOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lumetra-atomic-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_;
};

TEST_F(AtomicOutputTest, ReplacesTheTargetOnlyOnCommit) {
  const fs::path target = dir_ / "out.json";
  std::ofstream(target) << "old";
  {
    AtomicOutput out(target.string());
    ASSERT_TRUE(out.Open()) << out.Error();
    EXPECT_EQ(Read(target), "old");  // untouched while the work goes on
    ASSERT_TRUE(out.Commit("new contents"));
  }
  EXPECT_EQ(Read(target), "new contents");
  EXPECT_EQ(Entries(), 1u);
  // Made with the permissions any new file of the user gets.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST_F(AtomicOutputTest, LeavesNothingWhenAbandoned) {
  const fs::path target = dir_ / "report.html";
  {
    AtomicOutput out(target.string());
    ASSERT_TRUE(out.Open());
    EXPECT_EQ(Entries(), 1u);  // the temporary file
  }
  EXPECT_EQ(Entries(), 0u);
}

TEST_F(AtomicOutputTest, ReportsAnOutputThatCannotBeWrittenBeforeTheWork) {
  AtomicOutput missing((dir_ / "no-such-dir" / "out.csv").string());
  EXPECT_FALSE(missing.Open());
  EXPECT_EQ(missing.Error(), "No such file or directory");

  AtomicOutput directory(dir_.string());
  EXPECT_FALSE(directory.Open());
  EXPECT_EQ(directory.Error(), "Is a directory");

  fs::create_directories(dir_ / "locked");
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  AtomicOutput locked((dir_ / "locked" / "out.csv").string());
  if (geteuid() != 0) {  // root writes anywhere
    EXPECT_FALSE(locked.Open());
    EXPECT_EQ(locked.Error(), "Permission denied");
  }
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
  EXPECT_EQ(Entries(), 1u);  // only the folder made above
}

}  // namespace
