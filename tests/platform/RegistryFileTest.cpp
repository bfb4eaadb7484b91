// How a change writes the registry file that is there: whose it is, its permissions, a
// symbolic link in its place. Another user's part is played by "nobody", in a child process
// that takes that user's identity, so these cases need the superuser and are skipped
// without it.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "TempRegistry.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/RegistryFile.h"

namespace {

namespace fs = std::filesystem;

enum class User { kSelf, kNobody };
enum class Place { kFile, kLink, kDanglingLink };

// The same number serves as user id and group id.
constexpr uid_t kNobody = 65534;
// This must parse as a registry file, because the child's write happens against it, and a refused
// write is checked by comparing the file with this exact text.
constexpr const char* kOld = "[HKEY_CURRENT_USER]\n\"v\"=\"old\"\n";

uid_t Uid(User user) { return user == User::kSelf ? geteuid() : kNobody; }
gid_t Gid(User user) { return user == User::kSelf ? getegid() : kNobody; }

// The initial -1 equals neither status in the case table, so a child that fails before reporting
// cannot pass for a success or a refusal.
struct Outcome {
  LSTATUS status = -1;
  std::string problem;
};

// Sets HKEY_CURRENT_USER's "v" to "new" as user, in a child process of that identity.
Outcome SetAs(User user) {
  int pipe[2];
  if (::pipe(pipe) != 0) return {};
  // Giving up an identity affects the whole process, so it happens in a child that then exits; the
  // parent keeps its rights for the next case.
  const pid_t child = fork();
  if (child == 0) {
    close(pipe[0]);
    // Order matters: supplementary groups go first, then the group ids, and the user ids last,
    // since without the superuser's id the other two calls would be denied.
    if (user != User::kSelf &&
        (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
         setresuid(kNobody, kNobody, kNobody) != 0))
      _exit(1);
    // The size 4 counts the three letters and the terminator.
    const LSTATUS status = RegSetValueExA(HKEY_CURRENT_USER, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("new"), 4);
    // The problem text is fetched here because memory changed in the child is not visible to the
    // parent. The status goes on the first line and the problem after it, as in "5\n/tmp/...:
    // cannot write".
    const std::string report = std::to_string(status) + "\n" + tarnwick::platform::RegistryFileProblem();
    // _exit ends the child without running the test program's exit handlers or flushing the output
    // buffers it inherited.
    _exit(write(pipe[1], report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  // The parent must drop its own write end, or the read loop would never see the end of the pipe.
  close(pipe[1]);
  std::string report;
  char chunk[512];
  for (ssize_t count; (count = read(pipe[0], chunk, sizeof chunk)) > 0;) report.append(chunk, count);
  close(pipe[0]);
  int status = 0;
  // Waiting comes after the pipe is drained, so the child cannot block on a full pipe while the
  // parent waits for it.
  waitpid(child, &status, 0);
  Outcome outcome;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.find('\n') == std::string::npos) return outcome;
  // stoi stops at the newline, so "5\n/tmp/..." yields 5; the check above makes sure that there is
  // a newline to split at.
  outcome.status = std::stoi(report);
  outcome.problem = report.substr(report.find('\n') + 1);
  return outcome;
}

class RegistryFile : public TempRegistry {};

// Builds the folder, file or link of a case, writes through SetAs as the case's writer, then
// compares status, contents, file type, owner and mode with the row.
TEST_F(RegistryFile, KeepsOwnerModeAndLinksAndRefusesWhatTheCallerCouldNotWrite) {
  const struct Case {
    const char* what;
    Place place;
    User owner;  // of the file (or the link's target)
    mode_t mode;
    User folder;  // owner of the folder, which is writable by its owner only
    User writer;
    DWORD status;
  } cases[] = {
      {"own file", Place::kFile, User::kSelf, 0640, User::kSelf, User::kSelf, ERROR_SUCCESS},
      {"another user's file is written for him", Place::kFile, User::kNobody, 0600, User::kSelf, User::kSelf,
       ERROR_SUCCESS},
      {"a read-only file is refused", Place::kFile, User::kNobody, 0444, User::kNobody, User::kNobody,
       ERROR_ACCESS_DENIED},
      {"another user's file is refused in a folder the writer may change", Place::kFile, User::kSelf, 0644,
       User::kNobody, User::kNobody, ERROR_ACCESS_DENIED},
      {"another user's file that all may write stays his", Place::kFile, User::kSelf, 0666, User::kNobody,
       User::kNobody, ERROR_SUCCESS},
      {"a link is written through", Place::kLink, User::kSelf, 0640, User::kSelf, User::kSelf, ERROR_SUCCESS},
      {"a dangling link makes its target", Place::kDanglingLink, User::kSelf, 0600, User::kSelf, User::kSelf,
       ERROR_SUCCESS},
      {"a link to a read-only file is refused", Place::kLink, User::kNobody, 0444, User::kNobody, User::kNobody,
       ERROR_ACCESS_DENIED},
  };
  const bool superuser = geteuid() == 0;
  // mkdtemp makes the directory for its owner alone. Mode 0711 lets the other user pass through to
  // the case folders without listing them.
  fs::permissions(directory_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!superuser && (c.owner != User::kSelf || c.folder != User::kSelf || c.writer != User::kSelf)) continue;
    // A folder per case keeps the search for leftovers at the end from seeing files of an earlier
    // case.
    const fs::path folder = directory_ / std::to_string(row++);
    fs::create_directory(folder);
    ASSERT_EQ(chown(folder.c_str(), Uid(c.folder), Gid(c.folder)), 0);
    // The mode is set explicitly because the one given at creation depends on the umask.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const fs::path registry = folder / "registry.txt";
    // The target is the file that holds the text, whether registry names it directly or through a
    // link.
    const fs::path target = c.place == Place::kFile ? registry : folder / "real.txt";
    if (c.place != Place::kFile) fs::create_symlink("real.txt", registry);
    // With a dangling link the write itself has to create the target, and the row's owner and mode
    // are then those expected of a new file.
    if (c.place != Place::kDanglingLink) {
      std::ofstream(target) << kOld;
      ASSERT_EQ(chown(target.c_str(), Uid(c.owner), Gid(c.owner)), 0);
      ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    }
    // The child inherits this value through fork; it replaces the path set by the fixture.
    setenv("TARNWICK_REGISTRY", registry.c_str(), 1);

    const Outcome outcome = SetAs(c.writer);
    EXPECT_EQ(outcome.status, static_cast<LSTATUS>(c.status));
    std::ifstream in(target);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (c.status == ERROR_SUCCESS) {
      EXPECT_NE(text.find("\"v\"=\"new\""), std::string::npos) << text;
      EXPECT_EQ(outcome.problem, "");
    } else {
      EXPECT_EQ(text, kOld);
      // The message names the link's target, not the link.
      EXPECT_EQ(outcome.problem, target.string() + ": cannot write: Permission denied");
    }
    // lstat does not follow links, so it shows whether the link is still a link or was replaced by
    // a plain file.
    struct stat link {}, file {};
    ASSERT_EQ(lstat(registry.c_str(), &link), 0);
    EXPECT_EQ(S_ISLNK(link.st_mode), c.place != Place::kFile);
    ASSERT_EQ(lstat(target.c_str(), &file), 0);
    EXPECT_TRUE(S_ISREG(file.st_mode));
    EXPECT_EQ(file.st_uid, Uid(c.owner));
    EXPECT_EQ(file.st_gid, Gid(c.owner));
    EXPECT_EQ(file.st_mode & 07777, c.mode);
    // The lock belongs beside the real file: for a link, "real.txt.lock" is accepted but
    // "registry.txt.lock" counts as left behind.
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename();
      EXPECT_TRUE(name == "registry.txt" || name == "real.txt" || name == target.filename().string() + ".lock")
          << "left behind: " << name;
    }
  }
  // The skip comes last so that the cases that need no other user have already run.
  if (!superuser) GTEST_SKIP() << "the cases of another user need the superuser";
}

// Those who may read the registry may take its lock, even after its permissions change.
TEST_F(RegistryFile, LockFileTakesTheRegistrysPermissions) {
  const fs::path lock = path_.string() + ".lock";
  // The first pass finds no registry file, so 0600 must come first: it is the mode expected of a
  // newly created file and its lock. The later passes change the registry's mode and expect the
  // next write to carry it over to the existing lock.
  for (const mode_t mode : {0600, 0664, 0644}) {
    if (fs::exists(path_)) {
      ASSERT_EQ(chmod(path_.c_str(), mode), 0);
    }
    ASSERT_EQ(SetAs(User::kSelf).status, ERROR_SUCCESS);
    struct stat status {};
    ASSERT_EQ(stat(lock.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
  }
}

}  // namespace
