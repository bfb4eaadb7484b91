// The outputs of one input together: one file named twice is refused however it is
// spelled, and a failure at the last output leaves every earlier one as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "host/ExitStatus.h"
#include "host/OutputSet.h"
#include "tests/host/TestMedia.h"

namespace fs = std::filesystem;

namespace {

class OutputSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(At("input.mp4"), "pictures");
    fs::create_directories(At("sub"));
  }
  std::string At(const std::string& name) const { return folder_ / name; }
  // Looks in subfolders too, so a leftover beside sub/c.csv counts as much as one at the top. It
  // returns whole paths, and a failed comparison therefore shows where the file lies.
  std::vector<std::string> Hidden() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder_.Path())) {
      if (entry.path().filename().string().front() == '.') names.push_back(entry.path());
    }
    return names;
  }

  // GoogleTest builds a new fixture for each test, so every test has its own TestFolder object,
  // filled by SetUp before the body runs.
  TestFolder folder_{"outputs"};
};

TEST_F(OutputSetTest, RefusesOneFileNamedTwice) {
  WriteFile(At("existing.csv"), "old");
  fs::create_hard_link(At("existing.csv"), At("hard.csv"));
  fs::create_symlink("existing.csv", At("soft.csv"));
  // A link's target is resolved from the link's own folder, here to sub/later.json. The folder
  // exists and the file does not, so the link dangles.
  fs::create_symlink("sub/later.json", At("dangling.json"));
  const std::pair<std::string, std::string> cases[] = {
      {At("same"), At("./same")},                     // not there yet
      {At("same"), At("sub/../same")},                // through another folder
      {At("existing.csv"), At("hard.csv")},           // two names of one file
      {At("existing.csv"), At("soft.csv")},           // a link and its file
      {At("dangling.json"), At("sub/later.json")},    // a link and the file it will make
      {"-", "/dev/stdout"},                           // standard output
  };
  for (const auto& [first, second] : cases) {
    // A new set for each pair: the first two pairs both begin with "same", and in a shared set the
    // second pair's first Add would already be a repeat.
    OutputSet outputs(At("input.mp4"));
    std::string reason;
    ASSERT_EQ(outputs.Add(first, reason), kExitOk) << first << ": " << reason;
    EXPECT_EQ(outputs.Add(second, reason), kExitUsage) << second;
    EXPECT_EQ(reason, "names the same file as " + first) << second;
    // The refused name takes no place in the set.
    EXPECT_EQ(outputs.Size(), 1u);
  }
  // The batch log's name is taken as well.
  OutputSet outputs(At("input.mp4"));
  std::string reason;
  ASSERT_EQ(outputs.Claim(At("log.jsonl"), reason), kExitOk);
  EXPECT_EQ(outputs.Add(At("./log.jsonl"), reason), kExitUsage);
  // The same last name in another folder is another file, so comparing last names alone would
  // wrongly refuse it.
  EXPECT_EQ(outputs.Add(At("sub/log.jsonl"), reason), kExitOk) << reason;
  // Nothing was committed, so adding a name has neither removed the file that was there nor
  // created the one that was not.
  EXPECT_TRUE(fs::exists(At("existing.csv")) && !fs::exists(At("same")));
}

TEST_F(OutputSetTest, RefusesTheInputAsAnOutput) {
  fs::create_symlink("input.mp4", At("alias.mp4"));
  for (const std::string& name : {At("input.mp4"), At("sub/../input.mp4"), At("alias.mp4")}) {
    OutputSet outputs(At("input.mp4"));
    std::string reason;
    // The input gives kExitOutput, unlike a repeated output, which gives kExitUsage.
    EXPECT_EQ(outputs.Add(name, reason), kExitOutput) << name;
    EXPECT_EQ(reason, "is the input itself");
  }
  EXPECT_EQ(ReadFile(At("input.mp4")), "pictures");
}

TEST_F(OutputSetTest, AFailureAtTheLastOutputLeavesTheOthersAsTheyWere) {
  const std::string names[] = {At("a.json"), At("b.csv"), At("sub/c.csv")};
  for (const std::string& name : names) WriteFile(name, "old");
  {
    OutputSet outputs(At("input.mp4"));
    std::string reason, path;
    for (const std::string& name : names) ASSERT_EQ(outputs.Add(name, reason), kExitOk) << reason;
    // Added last, so that three ordinary outputs come before the one that cannot be written.
    ASSERT_EQ(outputs.Add(TestDevice(folder_, "full"), reason), kExitOk) << reason;
    for (std::size_t i = 0; i < outputs.Size(); ++i) outputs.Contents(i) = "new";
    EXPECT_FALSE(outputs.Commit(path, reason));
    EXPECT_EQ(path, TestDevice(folder_, "full"));
    EXPECT_EQ(reason, "No space left on device");
  }
  // The block has ended, so these checks also cover what the set's destructor does.
  for (const std::string& name : names) EXPECT_EQ(ReadFile(name), "old") << name;
  EXPECT_EQ(Hidden(), std::vector<std::string>{});

  OutputSet outputs(At("input.mp4"));
  std::string reason, path;
  for (const std::string& name : names) ASSERT_EQ(outputs.Add(name, reason), kExitOk);
  // Contents are indexed in the order of Add. Each text carries its own file's name, so contents
  // written to the wrong file would show.
  for (std::size_t i = 0; i < outputs.Size(); ++i) outputs.Contents(i) = "new " + names[i];
  ASSERT_TRUE(outputs.Commit(path, reason)) << path << ": " << reason;
  for (const std::string& name : names) EXPECT_EQ(ReadFile(name), "new " + name);
  EXPECT_EQ(Hidden(), std::vector<std::string>{});
}

}  // namespace
