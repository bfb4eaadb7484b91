// Processes that register and unregister the module at the same time, as installers may.
// Every call must succeed (waiting its turn), the registry must only ever hold all of the
// module's keys or none, and in the end what the last operation left.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "LoadedModule.h"
#include "platform/Platform.h"

namespace {

using Entry = HRESULT (*)();
using Clock = std::chrono::steady_clock;

struct Operation {
  bool reg = false;
  int64_t start = 0, end = 0;  // steady clock ticks, the same for every process
  HRESULT hr = S_OK;
};

double Setting(const char* name, double fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atof(text) : fallback;
}

class RegistrationStorm : public LoadedModule {
 protected:
  void SetUp() override {
    LoadedModule::SetUp();
    if (HasFatalFailure()) return;
    register_ = reinterpret_cast<Entry>(Symbol("DllRegisterServer"));
    unregister_ = reinterpret_cast<Entry>(Symbol("DllUnregisterServer"));
    ASSERT_NE(register_, nullptr);
    ASSERT_NE(unregister_, nullptr);
  }

  // The registry file after the given operations on an empty registry.
  std::string After(std::vector<Entry> operations, const char* name) {
    const std::string path = directory_ / name;
    setenv("TARNWICK_REGISTRY", path.c_str(), 1);
    for (const Entry operation : operations) EXPECT_EQ(operation(), S_OK);
    setenv("TARNWICK_REGISTRY", path_.c_str(), 1);
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // One process's share: operations chosen at random until the deadline, written to its log.
  [[noreturn]] void Work(int worker, Clock::time_point deadline) {
    std::mt19937 random(static_cast<unsigned>(worker));
    std::ostringstream log;
    while (Clock::now() < deadline) {
      Operation op;
      op.reg = (random() & 1) != 0;
      op.start = Clock::now().time_since_epoch().count();
      op.hr = op.reg ? register_() : unregister_();
      op.end = Clock::now().time_since_epoch().count();
      log << op.reg << ' ' << op.start << ' ' << op.end << ' ' << op.hr << '\n';
    }
    std::ofstream(directory_ / ("log" + std::to_string(worker))) << log.str();
    _exit(0);
  }

  std::vector<Operation> Log(int worker) const {
    std::ifstream in(directory_ / ("log" + std::to_string(worker)));
    std::vector<Operation> ops;
    for (Operation op; in >> op.reg >> op.start >> op.end >> op.hr;) ops.push_back(op);
    return ops;
  }

  Entry register_ = nullptr;
  Entry unregister_ = nullptr;
};

TEST_F(RegistrationStorm, EveryCallSucceedsAndTheRegistryIsAlwaysWhole) {
  const int processes = static_cast<int>(Setting("TARNWICK_STORM_PROCESSES", 8));
  const double seconds = Setting("TARNWICK_STORM_SECONDS", 3);
  const std::string registered = After({register_}, "registered.txt");
  const std::string unregistered = After({register_, unregister_}, "unregistered.txt");
  ASSERT_NE(registered, unregistered);

  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  std::vector<pid_t> children;
  for (int worker = 0; worker < processes; ++worker) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) Work(worker, deadline);
    children.push_back(child);
  }
  // Meanwhile every state the file passes through is one the module's operations make whole.
  std::set<std::string> foreign;
  size_t looks = 0;
  while (Clock::now() < deadline) {
    const std::string text = ReadFile();
    ++looks;
    if (!text.empty() && text != registered && text != unregistered) foreign.insert(text);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::vector<Operation> all;
  for (int worker = 0; worker < processes; ++worker) {
    const std::vector<Operation> ops = Log(worker);
    all.insert(all.end(), ops.begin(), ops.end());
  }
  size_t registers = 0, failed = 0;
  int64_t latestStart = 0;
  for (const Operation& op : all) {
    registers += op.reg;
    if (op.hr != S_OK) ++failed;
    latestStart = std::max(latestStart, op.start);
  }
  std::cout << all.size() << " operations (" << registers << " registrations) by " << processes
            << " processes in " << seconds << " s, " << failed << " failed; the file read " << looks
            << " times, " << foreign.size() << " partial states\n";
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(failed, 0u);
  EXPECT_TRUE(foreign.empty()) << *foreign.begin();

  // An operation that ended before another began wrote before it, so the last write is by one
  // of the operations that were still running when the last one began. When they agree, the
  // file is what they leave.
  std::set<bool> last;
  for (const Operation& op : all) {
    if (op.end >= latestStart) last.insert(op.reg);
  }
  const std::string final = ReadFile();
  if (last.size() == 1) {
    EXPECT_EQ(final, *last.begin() ? registered : unregistered);
  } else {
    EXPECT_TRUE(final == registered || final == unregistered) << final;
  }
}

}  // namespace
