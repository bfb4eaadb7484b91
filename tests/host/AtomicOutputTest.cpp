// Outputs appear whole or not at all, and whatever the name stands for stays what it is:
// a link stays a link, a FIFO a FIFO, a device a device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "host/AtomicOutput.h"
#include "tests/host/FifoReader.h"
#include "tests/host/TestMedia.h"

namespace fs = std::filesystem;

namespace {

class AtomicOutputTest : public ::testing::Test {
 protected:
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_.Path()), {}));
  }
  std::string At(const std::string& name) const { return folder_ / name; }

  TestFolder folder_{"atomic-" + std::string(
                         ::testing::UnitTest::GetInstance()->current_test_info()->name())};
};

mode_t Umasked(mode_t mode) {
  const mode_t mask = umask(0);
  umask(mask);
  return mode & ~mask;
}

TEST_F(AtomicOutputTest, ReplacesTheTargetOnlyWhenPublished) {
  WriteFile(At("out.json"), "old");
  chmod(At("out.json").c_str(), 0640);
  {
    AtomicOutput out(At("out.json"));
    ASSERT_TRUE(out.Open()) << out.Error();
    ASSERT_TRUE(out.Write("new contents"));
    EXPECT_EQ(ReadFile(At("out.json")), "old");  // untouched until published
    EXPECT_FALSE(out.InPlace());
    ASSERT_TRUE(out.Publish()) << out.Error();
  }
  EXPECT_EQ(ReadFile(At("out.json")), "new contents");
  EXPECT_EQ(Entries(), 1u);
  // The replacement keeps the permissions of the file it replaced; a new file gets what the
  // user's umask allows.
  EXPECT_EQ(fs::status(At("out.json")).permissions(), static_cast<fs::perms>(0640));
  AtomicOutput fresh(At("new.csv"));
  ASSERT_TRUE(fresh.Open() && fresh.Write("x") && fresh.Publish());
  EXPECT_EQ(fs::status(At("new.csv")).permissions(), static_cast<fs::perms>(Umasked(0666)));
}

TEST_F(AtomicOutputTest, LeavesNothingWhenAbandoned) {
  {
    AtomicOutput out(At("report.html"));
    ASSERT_TRUE(out.Open());
    ASSERT_TRUE(out.Write("half"));
    EXPECT_EQ(Entries(), 1u);  // the temporary file
  }
  EXPECT_EQ(Entries(), 0u);
}

TEST_F(AtomicOutputTest, ReportsAnOutputThatCannotBeWrittenBeforeTheWork) {
  AtomicOutput missing(At("no-such-dir/out.csv"));
  EXPECT_FALSE(missing.Open());
  EXPECT_EQ(missing.Error(), "No such file or directory");

  fs::create_directories(At("folder"));
  for (const std::string& name : {At("folder"), At("folder/"), At("folder/.")}) {
    AtomicOutput directory(name);
    EXPECT_FALSE(directory.Open()) << name;
    EXPECT_EQ(directory.Error(), "Is a directory") << name;
  }

  fs::create_directories(At("locked"));
  fs::permissions(At("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  AtomicOutput locked(At("locked/out.csv"));
  if (geteuid() != 0) {  // root writes anywhere
    EXPECT_FALSE(locked.Open());
    EXPECT_EQ(locked.Error(), "Permission denied");
  }
  fs::permissions(At("locked"), fs::perms::owner_all);
  EXPECT_EQ(Entries(), 2u);  // only the folders made above
}

// A link is kept and the file at the end of its chain replaced, whether that file exists
// yet or not, and wherever the links lead.
TEST_F(AtomicOutputTest, WritesTheFileALinkLeadsToAndKeepsTheLink) {
  struct Case {
    const char* name;
    std::function<void(const TestFolder&)> make;  // makes "link" and what it leads to
    const char* reached;                          // where the contents must arrive
  };
  const Case cases[] = {
      {"to a file",
       [](const TestFolder& f) {
         WriteFile(f / "file", "old");
         fs::create_symlink("file", f / "link");
       },
       "file"},
      {"dangling",
       [](const TestFolder& f) { fs::create_symlink("later", f / "link"); }, "later"},
      {"a chain into a folder",
       [](const TestFolder& f) {
         fs::create_directories(f / "sub");
         WriteFile(f / "sub/file", "old");
         fs::create_symlink("file", f / "sub/inner");
         fs::create_symlink("sub/inner", f / "link");
       },
       "sub/file"},
      {"absolute",
       [](const TestFolder& f) {
         WriteFile(f / "file", "old");
         fs::create_symlink(f / "file", f / "link");
       },
       "file"},
  };
  for (const Case& c : cases) {
    for (const auto& entry : fs::directory_iterator(folder_.Path())) fs::remove_all(entry);
    c.make(folder_);
    AtomicOutput out(At("link"));
    ASSERT_TRUE(out.Open()) << c.name << ": " << out.Error();
    ASSERT_TRUE(out.Write("new") && out.Publish()) << c.name << ": " << out.Error();
    EXPECT_TRUE(fs::is_symlink(At("link"))) << c.name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(At(c.reached)))) << c.name;
    EXPECT_EQ(ReadFile(At(c.reached)), "new") << c.name;
    // No temporary file is left beside the link or the file.
    for (const auto& entry : fs::recursive_directory_iterator(folder_.Path())) {
      EXPECT_NE(entry.path().filename().string().front(), '.') << c.name << ": " << entry.path();
    }
  }
}

// A FIFO and a device are written in place: a rename would put a plain file where they were,
// and a FIFO's reader would wait for ever.
TEST_F(AtomicOutputTest, WritesFifosAndDevicesInPlace) {
  ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);
  FifoReader reader(At("pipe"));
  {
    AtomicOutput out(At("pipe"));
    ASSERT_TRUE(out.Open()) << out.Error();
    EXPECT_TRUE(out.InPlace());
    ASSERT_TRUE(out.Write("through the pipe") && out.Publish()) << out.Error();
  }
  EXPECT_EQ(reader.Finish(), "through the pipe");
  EXPECT_TRUE(fs::is_fifo(At("pipe")));

  const std::string nothing = TestDevice(folder_, "null"), full = TestDevice(folder_, "full");
  AtomicOutput null(nothing);
  ASSERT_TRUE(null.Open()) << null.Error();
  ASSERT_TRUE(null.Write("gone") && null.Publish());
  EXPECT_TRUE(fs::is_character_file(nothing));

  // A device that refuses the bytes is a failure, not a success.
  AtomicOutput refusing(full);
  ASSERT_TRUE(refusing.Open()) << refusing.Error();
  EXPECT_FALSE(refusing.Write("no room"));
  EXPECT_EQ(refusing.Error(), "No space left on device");
  EXPECT_TRUE(fs::is_character_file(full));
  for (const auto& entry : fs::directory_iterator(folder_.Path())) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

}  // namespace
