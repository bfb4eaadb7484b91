/*
 * Checks that a RegistryTransaction gathers a thread's registry changes and writes them to the
 * file at Commit, or drops them if it ends without one. The fixture's helpers use the ordinary
 * registry calls, which take no transaction argument: being on the thread that holds an open
 * transaction is enough to take part. Other threads wait until it is over. Tests compare the
 * file's text before and after to tell what was written and when.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "TempRegistry.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/RegistryFile.h"
#include "platform/RegistryTransaction.h"

namespace {

using tarnwick::platform::RegistryFileProblem;
using tarnwick::platform::RegistryTransaction;

class Transaction : public TempRegistry {
 protected:
  static LSTATUS SetText(const char* name, const std::string& text) {
    return RegSetValueExA(HKEY_CURRENT_USER, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
  }

  // A failure comes back as its status in angle brackets, so a missing value reads "<2>" and
  // cannot be mistaken for stored text.
  static std::string Text(const char* name) {
    char buffer[64] = {};
    DWORD size = sizeof buffer;
    const LSTATUS status = RegQueryValueExA(HKEY_CURRENT_USER, name, nullptr, nullptr,
                                            reinterpret_cast<BYTE*>(buffer), &size);
    return status == ERROR_SUCCESS ? buffer : "<" + std::to_string(status) + ">";
  }

  // Closes the handle at once, as the tests care only about the key's existence. Parent keys are
  // created too.
  static LSTATUS CreateKey(const char* path) {
    HKEY key = nullptr;
    const LSTATUS status =
        RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (key != nullptr) RegCloseKey(key);
    return status;
  }

  // Any failure to open counts as absent, not only a missing key.
  static bool KeyExists(const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
};

TEST_F(Transaction, ChangesAreSeenInsideAndWrittenOnceAtCommit) {
  ASSERT_EQ(SetText("kept", "before"), ERROR_SUCCESS);
  const std::string before = ReadFile();
  {
    RegistryTransaction transaction;
    // This makes three keys. Deleting "A\\B\\C" below removes only the last, so "A\\B" must still
    // exist after the commit.
    ASSERT_EQ(CreateKey("A\\B\\C"), ERROR_SUCCESS);
    ASSERT_EQ(SetText("kept", "after"), ERROR_SUCCESS);
    // Set and deleted inside the same transaction, the value must leave no trace once it commits.
    ASSERT_EQ(SetText("gone", "soon"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueA(HKEY_CURRENT_USER, "gone"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "A\\B\\C"), ERROR_SUCCESS);
    ASSERT_EQ(CreateKey("A\\D"), ERROR_SUCCESS);
    // The thread sees its own changes; the file has none of them yet.
    EXPECT_EQ(Text("kept"), "after");
    EXPECT_TRUE(KeyExists("A\\D"));
    EXPECT_FALSE(KeyExists("A\\B\\C"));
    EXPECT_EQ(ReadFile(), before);
    EXPECT_EQ(transaction.Commit(), ERROR_SUCCESS);
    EXPECT_EQ(transaction.Commit(), ERROR_SUCCESS) << "a second commit has nothing left to write";
  }
  EXPECT_EQ(Text("kept"), "after");
  EXPECT_EQ(Text("gone"), "<2>");
  EXPECT_TRUE(KeyExists("A\\B"));
  EXPECT_FALSE(KeyExists("A\\B\\C"));
  EXPECT_TRUE(KeyExists("A\\D"));
}

TEST_F(Transaction, WithoutCommitNothingIsWrittenAndAnInnerOneJoinsTheOuter) {
  ASSERT_EQ(SetText("v", "0"), ERROR_SUCCESS);
  const std::string before = ReadFile();
  {
    // The end of this block destroys the transaction without a commit, which discards both
    // changes.
    RegistryTransaction abandoned;
    ASSERT_EQ(SetText("v", "1"), ERROR_SUCCESS);
    ASSERT_EQ(CreateKey("Abandoned"), ERROR_SUCCESS);
  }
  EXPECT_EQ(ReadFile(), before);
  EXPECT_EQ(Text("v"), "0");
  EXPECT_FALSE(KeyExists("Abandoned"));

  RegistryTransaction outer;
  {
    RegistryTransaction inner;
    ASSERT_EQ(SetText("v", "2"), ERROR_SUCCESS);
    // The inner commit succeeds but writes nothing; the file stays as it was until the outer one
    // commits.
    EXPECT_EQ(inner.Commit(), ERROR_SUCCESS);
  }
  {
    // An inner transaction left without commit keeps its changes for the outer one to decide.
    RegistryTransaction inner;
    ASSERT_EQ(CreateKey("Inner"), ERROR_SUCCESS);
  }
  EXPECT_EQ(ReadFile(), before);
  ASSERT_EQ(outer.Commit(), ERROR_SUCCESS);
  EXPECT_EQ(Text("v"), "2");
  EXPECT_TRUE(KeyExists("Inner"));
}

TEST_F(Transaction, OtherThreadsWaitForTheCommitAndLoseNothing) {
  ASSERT_EQ(SetText("other", "0"), ERROR_SUCCESS);
  // These flags are read while the threads may still be running, so they are atomic; seen is read
  // only after the join.
  std::atomic<bool> wrote = false, read = false;
  std::string seen;
  // The transaction must be open before the threads start, or they would have nothing to wait for.
  RegistryTransaction transaction;
  ASSERT_EQ(SetText("mine", "1"), ERROR_SUCCESS);
  std::thread writer([&] {
    EXPECT_EQ(SetText("other", "1"), ERROR_SUCCESS);
    wrote = true;
  });
  std::thread reader([&] {
    seen = Text("mine");
    read = true;
  });
  // The pause gives both threads time to reach their calls and get past them if nothing held them
  // back.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(wrote) << "a write beside the transaction waits for it";
  EXPECT_FALSE(read) << "so does a read";
  // The commit has to come before the joins: the threads are blocked until then, and joining first
  // would wait forever.
  ASSERT_EQ(transaction.Commit(), ERROR_SUCCESS);
  writer.join();
  reader.join();
  EXPECT_EQ(seen, "1");
  EXPECT_EQ(Text("mine"), "1");
  // The waiting write was applied on top of the committed state, so neither change replaced the
  // other.
  EXPECT_EQ(Text("other"), "1");
}

TEST_F(Transaction, AMalformedRegistryFailsEveryCallInsideAndTheCommitAndIsNamed) {
  const std::string text = "; comment\n\n[HKEY_CURRENT_USER\\A]\n@=\"fine\"\n@=broken\n";
  WriteFile(text);
  RegistryTransaction transaction;
  // The problem is known before any registry call, so opening the transaction already reads the
  // file.
  EXPECT_EQ(RegistryFileProblem(), path_.string() + ":5: malformed line");
  EXPECT_EQ(CreateKey("B"), static_cast<LSTATUS>(ERROR_REGISTRY_CORRUPT));
  EXPECT_EQ(Text("x"), "<" + std::to_string(ERROR_REGISTRY_CORRUPT) + ">");
  EXPECT_EQ(transaction.Commit(), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(ReadFile(), text);

  // Mended, the next call finds nothing wrong.
  WriteFile("[HKEY_CURRENT_USER\\A]\n");
  // The failed commit still ended the transaction: although the object is in scope, this call
  // works on the mended file and not on the earlier failure.
  EXPECT_EQ(CreateKey("B"), ERROR_SUCCESS);
  EXPECT_EQ(RegistryFileProblem(), "");
}

}  // namespace
