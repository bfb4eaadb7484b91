/*
 * Runs the registry calls against a text file in a fresh directory and checks both what the calls
 * return and what the file holds. Tests get handles from Create or Open below HKEY_LOCAL_MACHINE,
 * or use a predefined root directly, pass them to the value, enumeration and deletion calls and
 * close them again. The file is the state that the calls share, so a test can also write it by
 * hand and expect the next call to notice.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TempRegistry.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/RegistryFile.h"

namespace {

class Registry : public TempRegistry {
 protected:
  // Missing parent keys are created on the way, and an existing key is simply opened. A failure is
  // recorded with EXPECT because ASSERT cannot be used in a function that returns a value; the
  // caller then gets null.
  HKEY Create(const char* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, access, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }

  // Returns the status unchecked, since many callers expect the key to be missing or the file to
  // be refused.
  LSTATUS Open(const char* path, HKEY& key, REGSAM access = KEY_READ) {
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, access, &key);
  }

  // The size includes the terminator. A null name means the key's default value, which the file
  // writes as "@".
  static void SetString(HKEY key, const char* name, const std::string& text) {
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
  }

  // The result ends at the first null byte, and a value of more than 256 bytes fails the status
  // check.
  static std::string QueryString(HKEY key, const char* name) {
    char buffer[256] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    return std::string(buffer);
  }
};

// Stores one value of each tricky kind, checks the written text, then reads everything back
// through a new handle.
TEST_F(Registry, ValuesSurviveTheFileAndReadBackExactly) {
  HKEY key = Create("SOFTWARE\\Quillmark\\Deep");
  const DWORD mask = 0x04800000;
  ASSERT_EQ(RegSetValueExA(key, "ENC_CPUTYPE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mask), 4),
            ERROR_SUCCESS);
  SetString(key, nullptr, "Quillmark Lumetra Filter");
  // Quotes, a backslash and a line break would end the string or the line early if the file did
  // not escape them.
  SetString(key, "Tricky \"name\"", "back\\slash \"quoted\"\nnew line");
  // The leading zero byte shows that binary data is kept by its size and not cut at a null.
  const BYTE blob[] = {0x00, 0xFF, 0x10};
  ASSERT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  // A string stored without its terminator keeps exactly its bytes.
  ASSERT_EQ(RegSetValueExA(key, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("ab"), 2), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  const std::string text = ReadFile();
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmark\\Deep]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"ENC_CPUTYPE\"=dword:04800000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("@=\"Quillmark Lumetra Filter\"\n"), std::string::npos) << text;

  // Opened again, in other letter case, from the file alone.
  ASSERT_EQ(Open("software\\QUILLMARK\\deep", key), ERROR_SUCCESS);
  DWORD read = 0;
  DWORD size = sizeof read;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "enc_cputype", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(read, mask);
  // An empty name finds the value that was set with a null name.
  EXPECT_EQ(QueryString(key, ""), "Quillmark Lumetra Filter");
  EXPECT_EQ(QueryString(key, "Tricky \"name\""), "back\\slash \"quoted\"\nnew line");
  // The buffer is larger than the blob, so the size of 3 reported back must come from the stored
  // value.
  BYTE readBlob[8] = {};
  size = sizeof readBlob;
  ASSERT_EQ(RegQueryValueExA(key, "Blob", nullptr, &type, readBlob, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  ASSERT_EQ(size, sizeof blob);
  EXPECT_EQ(std::memcmp(readBlob, blob, sizeof blob), 0);
  // Without a buffer the call only reports type and size, and succeeds although size is 0.
  size = 0;
  ASSERT_EQ(RegQueryValueExA(key, "Bare", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // A closed handle is no longer known, so closing it twice is an error and not a silent success.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

  // Only the registry file is left in its directory: the temporary files were renamed.
  for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name == "registry.txt" || name == "registry.txt.lock") << name;
  }
}

TEST_F(Registry, QueryReportsSizesAndRefusesSmallBuffers) {
  HKEY key = Create("SOFTWARE\\Quillmark");
  const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(RegSetValueExA(key, "Long", 0, REG_BINARY, eight, 8), ERROR_SUCCESS);
  // Two bytes are stored as REG_DWORD: the type does not force a size of four.
  ASSERT_EQ(RegSetValueExA(key, "Short", 0, REG_DWORD, eight, 2), ERROR_SUCCESS);
  // Starting from zero matters for the short value: its bytes 1 and 2 fill only the low half,
  // giving 0x0201 on a little-endian machine.
  DWORD value = 0;
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "Long", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_MORE_DATA);
  // A refused query still tells the size needed, so the caller can retry with a larger buffer.
  EXPECT_EQ(size, 8u);
  size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "Short", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(value, 0x0201u);
  EXPECT_EQ(RegQueryValueExA(key, "Absent", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Registry, MissingFileIsAnEmptyRegistryThatReadsDoNotCreate) {
  HKEY key = nullptr;
  EXPECT_EQ(Open("SOFTWARE\\Quillmark", key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  DWORD size = 0;
  // A predefined root works as a handle without being opened first.
  EXPECT_EQ(RegQueryValueExA(HKEY_LOCAL_MACHINE, "x", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  char name[16];
  DWORD length = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(HKEY_CLASSES_ROOT, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  // The lookups above were all reads; creating the file is left to the first change.
  EXPECT_FALSE(std::filesystem::exists(path_));
}

// One bad line makes the whole file unusable, for reads and changes alike, and the problem text
// gives the path and the line number.
TEST_F(Registry, MalformedFileFailsEveryCallIsLeftAloneAndNamedWithItsLine) {
  const struct {
    const char* text;
    int line;
  } malformed[] = {
      {"\"orphan\"=dword:1\n", 1},                           // value before any key
      {"[HKEY_NOWHERE\\x]\n", 1},                            // unknown root
      {"[HKEY_LOCAL_MACHINE\\a\\\\b]\n", 1},                 // empty key name
      {"[HKEY_LOCAL_MACHINE\\a\n", 1},                       // unclosed bracket
      {"[HKEY_LOCAL_MACHINE\\a]\n\"v\"=dword:123456789\n", 2},  // nine digits
      {"[HKEY_LOCAL_MACHINE\\a]\n\"v\"=hex:0\n", 2},        // half a byte
      {"[HKEY_LOCAL_MACHINE\\a]\n\"v\"=\"unterminated\n", 2},
      {"[HKEY_LOCAL_MACHINE\\a]\n\"v\"=\"bad \\q escape\"\n", 2},
      {"[HKEY_LOCAL_MACHINE\\a]\n\"v\"=text\n", 2},
      {"[HKEY_LOCAL_MACHINE\\a]\nv=dword:1\n", 2},
      {"just words\n", 1},
      {"; comment\n\n[HKEY_LOCAL_MACHINE\\a]\r\n@=\"ok\"\n\n\"last\"=", 6},  // comments, blanks, no end
  };
  for (const auto& c : malformed) {
    SCOPED_TRACE(c.text);
    // Replacing the file is enough to move to the next row, because the calls below look at the
    // file again.
    WriteFile(c.text);
    HKEY key = nullptr;
    EXPECT_EQ(Open("a", key), static_cast<LSTATUS>(ERROR_REGISTRY_CORRUPT));
    EXPECT_EQ(tarnwick::platform::RegistryFileProblem(), path_.string() + ":" + std::to_string(c.line) +
                                                             ": malformed line");
    // Keys that have nothing to do with the bad line are refused too; writing them would mean
    // rewriting a file that was not understood.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              static_cast<LSTATUS>(ERROR_REGISTRY_CORRUPT));
    EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1),
              static_cast<LSTATUS>(ERROR_REGISTRY_CORRUPT));
    // The text must come through byte for byte, so that whoever wrote it can still mend it.
    EXPECT_EQ(ReadFile(), c.text);
  }
}

TEST_F(Registry, KeyTreesAreDeletedOnlyWhole) {
  // This also creates "CLSID" and "{A}", which the deletions below rely on.
  RegCloseKey(Create("CLSID\\{A}\\InprocServer32"));
  RegCloseKey(Create("CLSID\\{A}\\Pins\\Input"));
  HKEY survivor = Create("CLSID\\{B}");
  HKEY doomed = nullptr;
  // This handle points into the tree about to be deleted and stays open across the deletion.
  ASSERT_EQ(Open("CLSID\\{A}\\Pins", doomed, KEY_ALL_ACCESS), ERROR_SUCCESS);

  // Deleting a single key is refused while it has subkeys; only the tree call removes them along
  // with it.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "CLSID\\{A}"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "CLSID\\{A}\\Nothing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "CLSID\\{A}"), ERROR_SUCCESS);

  HKEY key = nullptr;
  EXPECT_EQ(Open("CLSID\\{A}", key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open("CLSID\\{A}\\InprocServer32", key), ERROR_FILE_NOT_FOUND);
  // The handle outlives its key: using it reports a deleted key rather than an invalid handle, and
  // it still has to be closed.
  EXPECT_EQ(RegSetValueExA(doomed, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1),
            static_cast<LSTATUS>(ERROR_KEY_DELETED));
  RegCloseKey(doomed);
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "CLSID\\{A}"), ERROR_FILE_NOT_FOUND);

  // The sibling stays; a null subkey empties a key but keeps it.
  SetString(survivor, "kept?", "no");
  RegCloseKey(Create("CLSID\\{B}\\Child"));
  // The null subkey clears the values and subkeys of survivor itself, which the next checks
  // confirm: the key opens, its value is gone and it has no children.
  EXPECT_EQ(RegDeleteTreeA(survivor, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(Open("CLSID\\{B}", key), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "kept?", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  char name[16];
  DWORD length = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
  RegCloseKey(survivor);
}

TEST_F(Registry, EnumerationListsSubkeysByNameAndValuesInOrder) {
  HKEY parent = Create("Enum");
  // The names are created out of order and in mixed case. A plain byte comparison would list
  // "Beta", "Gamma", "alpha"; the expected order ignores case.
  for (const char* child : {"Gamma", "alpha", "Beta"}) RegCloseKey(Create((std::string("Enum\\") + child).c_str()));
  // A deeper key must not show up in the parent's listing, which covers direct children only.
  RegCloseKey(Create("Enum\\alpha\\Grandchild"));
  // Values are created in reverse alphabetical order, so finding "second" at index 0 proves that
  // they keep the order in which they were set.
  SetString(parent, "second", "2");
  SetString(parent, "first", "1");

  std::vector<std::string> names;
  char name[16];
  for (DWORD index = 0;; ++index) {
    // The length is the buffer's size going in and the name's length coming out, so it has to be
    // reset for the next call.
    DWORD length = sizeof name;
    const LSTATUS status = RegEnumKeyExA(parent, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(length, std::strlen(name));
    names.emplace_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "Gamma"}));
  // Index 2 is "Gamma": five letters, but six bytes with the terminator, so a length of 5 is just
  // too short.
  DWORD tooShort = 5;
  EXPECT_EQ(RegEnumKeyExA(parent, 2, name, &tooShort, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  DWORD length = sizeof name;
  char data[8];
  DWORD size = sizeof data;
  DWORD type = 0;
  ASSERT_EQ(RegEnumValueA(parent, 0, name, &length, nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "second");
  EXPECT_STREQ(data, "2");
  length = sizeof name;
  // Two values have the indexes 0 and 1, so 2 is the first one past the end.
  EXPECT_EQ(RegEnumValueA(parent, 2, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(parent);
}

// Rights belong to the handle and are fixed when it is opened; the same key may be writable
// through another handle.
TEST_F(Registry, HandlesKeepTheirAccess) {
  RegCloseKey(Create("Guarded"));
  HKEY reader = nullptr;
  ASSERT_EQ(Open("Guarded", reader, KEY_QUERY_VALUE), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(reader, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1), ERROR_ACCESS_DENIED);
  HKEY child = nullptr;
  EXPECT_EQ(RegCreateKeyExA(reader, "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_ACCESS_DENIED);
  char name[8];
  DWORD length = sizeof name;
  // Listing subkeys needs a right of its own, which KEY_QUERY_VALUE does not include.
  EXPECT_EQ(RegEnumKeyExA(reader, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
  RegCloseKey(reader);
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Guarded", 0, nullptr, 0, KEY_READ, nullptr, &reader, &disposition),
            ERROR_SUCCESS);
  // Creating a key that exists opens it and says so in the disposition.
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(reader);
}

// Four threads set ten distinct names apiece. If two of them changed the same earlier state of the
// file, one value would vanish, and the count would fall below 4 * 10 = 40.
TEST_F(Registry, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 10; ++i) {
        const std::string name = "v" + std::to_string(t) + "_" + std::to_string(i);
        const DWORD value = static_cast<DWORD>(i);
        RegSetValueExA(HKEY_CURRENT_USER, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
      }
    });
  }
  // Counting starts only after the last writer has finished.
  for (auto& writer : writers) writer.join();
  DWORD count = 0;
  char name[16];
  for (DWORD length = sizeof name; RegEnumValueA(HKEY_CURRENT_USER, count, name, &length, nullptr, nullptr, nullptr,
                                                 nullptr) == ERROR_SUCCESS;
       length = sizeof name) {
    ++count;
  }
  EXPECT_EQ(count, 40u);
}

}  // namespace
