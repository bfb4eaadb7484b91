/*
 * Checks that the Win32 file calls behave as Windows callers expect on top of a POSIX file system:
 * error codes, creation dispositions, share modes and closing of handles. Each test works in a
 * fresh temporary directory that is removed afterwards. Files are opened through one helper that
 * first plants a marker as the last error, so a stale code cannot pass for a result.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ErrorCodes.h"
#include "platform/Files.h"
#include "platform/LastError.h"

namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array: mkdtemp replaces the X characters in place, and the array then
    // holds the directory's real name.
    char pattern[] = "/tmp/tarnwick-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string PathOf(const char* name) const { return (directory_ / name).string(); }
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // a test opens it.
  void Write(const char* name, const std::string& text) const { std::ofstream(directory_ / name) << text; }

  static HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD creation) {
    SetLastError(0xDEAD);
    return CreateFileA(path.c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  std::filesystem::path directory_;
};

TEST_F(Files, FailuresNameTheirWin32Cause) {
  Write("present", "x");
  std::filesystem::create_directory(directory_ / "folder");
  struct Case {
    const char* what;
    std::string path;
    DWORD creation;
    DWORD error;
  };
  // A missing directory and a missing file have different codes, and a plain file used as a
  // directory counts as a missing path. The disposition 9 lies outside the defined values 1 to 5.
  const Case cases[] = {
      {"missing directory, creating", PathOf("absent/out.txt"), CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"missing directory, opening", PathOf("absent/out.txt"), OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"a file in place of a directory", PathOf("present/out.txt"), CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"missing file", PathOf("absent.txt"), OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"missing file to truncate", PathOf("absent.txt"), TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND},
      {"new file that exists", PathOf("present"), CREATE_NEW, ERROR_FILE_EXISTS},
      {"a directory", PathOf("folder"), CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {"empty name", "", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"bad disposition", PathOf("x"), 9, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Open(c.path, GENERIC_WRITE, FILE_SHARE_READ, c.creation), INVALID_HANDLE_VALUE) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // The failure bit and the Win32 facility 7 form 0x80070000, and the code 3 goes in the low 16
  // bits.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), static_cast<HRESULT>(0x80070003));
}

TEST_F(Files, CreateAlwaysTruncatesAnExistingFileAndSaysItExisted) {
  Write("out.txt", "previous contents");
  HANDLE file = Open(PathOf("out.txt"), GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The open succeeded all the same: callers must judge by the handle, since the last error is set
  // here on success too.
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(std::filesystem::file_size(directory_ / "out.txt"), 0u);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(std::filesystem::file_size(directory_ / "out.txt"), 0u);

  file = Open(PathOf("new.txt"), GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The helper left its marker there, so the call itself must have reset the code to success.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(std::filesystem::exists(directory_ / "new.txt"));
  EXPECT_TRUE(CloseHandle(file));
  // No file is opened between the two calls, so the handle's value cannot have been reused and the
  // second close has to fail.
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Files, ShareModesOfOpenHandlesAreHonoured) {
  Write("shared", "data");
  // Lets others read but not write for as long as it stays open.
  HANDLE writer = Open(PathOf("shared"), GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  struct Case {
    const char* what;
    DWORD access;
    DWORD share;
    DWORD creation;
    bool opens;
  };
  // Sharing is checked both ways. A second writer fails because the first handle shares reads
  // only, and a reader that does not share writes fails because a writer is already open.
  const Case cases[] = {
      {"reader sharing writes", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, true},
      {"reader not sharing writes", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, false},
      {"second writer", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, false},
      {"truncating writer", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, false},
  };
  for (const Case& c : cases) {
    HANDLE other = Open(PathOf("shared"), c.access, c.share, c.creation);
    EXPECT_EQ(other != INVALID_HANDLE_VALUE, c.opens) << c.what;
    if (other != INVALID_HANDLE_VALUE) {
      // Closed at once, so this handle's own share mode cannot affect the next case.
      CloseHandle(other);
    } else {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << c.what;
    }
  }
  // The refused truncation left the data alone.
  EXPECT_EQ(std::filesystem::file_size(directory_ / "shared"), 4u);
  CloseHandle(writer);
}

TEST_F(Files, UnwritableFileIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  Write("locked", "x");
  // Removing the file later still works, because deletion depends on the directory's permissions.
  std::filesystem::permissions(directory_ / "locked", std::filesystem::perms::owner_read);
  EXPECT_EQ(Open(PathOf("locked"), GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

}  // namespace
