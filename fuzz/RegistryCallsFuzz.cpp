// The registry functions as callers use them, on the registry file: keys created, opened,
// closed and deleted (alone or with their trees) through handles of any access, values of
// any type and bytes set, queried into buffers of any size, enumerated and deleted,
// transactions begun inside each other, committed or abandoned, the module registered and
// unregistered, and the file replaced behind the registry's back by any text or a link.
//
// What must hold: a value reads back as it was last set until something deletes it, and an
// abandoned transaction forgets what was set in it; the file changes only when a change is
// committed, is always one the registry reads back, and keeps its link; a file that cannot
// be read is never overwritten and fails every change; registration writes the module's
// classes and unregistration removes them.
//
// Paths name keys from a few components, so that calls meet each other's keys in any
// letter case. The registry file is tarnwick-registry-fuzz-<pid>/registry.txt in /dev/shm
// (else /tmp), made anew for every input: in memory, the registry's flushes to disk cost
// nothing.
//
// Input: how the file starts (missing, the module's registration, or text from the input),
// then operations, each an opcode byte and its operands.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarnwick/ClassIds.h"
#include "filter/base/Registration.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/RegistryStore.h"
#include "platform/RegistryTransaction.h"
#include "tests/support/RegistrationExpectations.h"

namespace {

namespace fs = std::filesystem;
using tarnwick::platform::RegistryStore;
using tarnwick::platform::RegistryTransaction;

// Made once per process and named by TARNWICK_REGISTRY, removed when the process ends.
class Scratch {
 public:
  Scratch() {
    char name[64];
    std::snprintf(name, sizeof name, "tarnwick-registry-fuzz-%d", static_cast<int>(getpid()));
    std::error_code error;
    folder_ = fs::path(fs::is_directory("/dev/shm", error) ? "/dev/shm" : "/tmp") / name;
    fs::create_directories(folder_);
    setenv("TARNWICK_REGISTRY", File().c_str(), 1);
  }
  ~Scratch() {
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  fs::path File() const { return folder_ / "registry.txt"; }
  fs::path LinkTarget() const { return folder_ / "linked.txt"; }
  void Clear() const {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) fs::remove_all(entry.path(), error);
  }

 private:
  fs::path folder_;
};

const Scratch& Folder() {
  static const Scratch scratch;
  return scratch;
}

std::optional<std::string> ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool Readable(const std::optional<std::string>& text) {
  RegistryStore store;
  return !text || store.Parse(*text) == ERROR_SUCCESS;
}

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// A key path as the registry keeps it: the root's name, then the components that are not
// empty. Unknown (nullopt) when a component holds a control character, which the registry
// refuses.
std::optional<std::string> Joined(const std::string& base, const std::string& subKey) {
  std::string path = base;
  std::size_t start = 0;
  while (start <= subKey.size()) {
    const std::size_t end = std::min(subKey.find('\\', start), subKey.size());
    const std::string part = subKey.substr(start, end - start);
    if (std::any_of(part.begin(), part.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      return std::nullopt;
    }
    if (!part.empty()) path += "\\" + part;
    start = end + 1;
  }
  return path;
}

struct Value {
  DWORD type;
  std::vector<BYTE> data;
};

// What the calls set and did not delete since, by folded key path and folded value name.
class Expected {
 public:
  void Set(const std::string& path, const std::string& name, Value value) { values_[Key(path, name)] = std::move(value); }
  void Forget(const std::string& path, const std::string& name) { values_.erase(Key(path, name)); }
  // The key's values and everything below it.
  void ForgetKey(const std::string& path) {
    const std::string folded = Folded(path);
    std::erase_if(values_, [&](const auto& entry) {
      const std::string& key = entry.first;
      return key.starts_with(folded + '\n') || key.starts_with(folded + '\\');
    });
  }
  void ForgetAll() { values_.clear(); }
  const Value* Find(const std::string& path, const std::string& name) const {
    const auto found = values_.find(Key(path, name));
    return found != values_.end() ? &found->second : nullptr;
  }

 private:
  static std::string Key(const std::string& path, const std::string& name) { return Folded(path) + '\n' + Folded(name); }
  std::map<std::string, Value> values_;
};

struct Handle {
  HKEY key = nullptr;
  std::optional<std::string> path;  // unknown for a root-less or refused name
};

constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
const HKEY kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};

class Session {
 public:
  explicit Session(FuzzInput& in) : in_(in) {}
  ~Session() {
    while (!transactions_.empty()) transactions_.pop_back();
    for (Handle& handle : handles_) RegCloseKey(handle.key);
  }

  void Start() {
    Folder().Clear();
    switch (in_.Take<uint8_t>() % 4) {
      case 0:
        break;
      case 1:
        AMovieDllRegisterServer2(TRUE);
        break;
      default:
        ReplaceFile();
    }
    Settle();
  }

  void Step() {
    switch (in_.Take<uint8_t>() % 16) {
      case 0: Create(); break;
      case 1: Open(); break;
      case 2: Close(); break;
      case 3: Set(); break;
      case 4: case 5: Query(); break;
      case 6: DeleteValue(); break;
      case 7: DeleteKey(); break;
      case 8: DeleteTree(); break;
      case 9: EnumKey(); break;
      case 10: EnumValue(); break;
      case 11: Begin(); break;
      case 12: End(); break;
      case 13: Register(); break;
      case 14: ReplaceFile(); break;
      default: LinkFile(); break;
    }
    Check();
  }

 private:
  // The file after a change outside the session's knowledge: what it holds is taken as
  // the registry from here on.
  void Settle() {
    file_ = ReadText(Folder().File());
    readable_ = Readable(file_);
    expected_.ForgetAll();
  }

  void Check() {
    const std::optional<std::string> now = ReadText(Folder().File());
    if (!transactions_.empty() || !readable_) {
      FUZZ_CHECK(now == file_);
    } else if (now != file_) {
      FUZZ_CHECK(Readable(now));
      file_ = now;
    }
    if (linked_) FUZZ_CHECK(fs::is_symlink(Folder().File()));
  }

  // A change that succeeded needs a registry that could be read.
  void Changed(LSTATUS status) { FUZZ_CHECK(status != ERROR_SUCCESS || readable_); }

  std::string TakeName(bool path) {
    static constexpr const char* kParts[] = {"CLSID", "clsid", "Software", "SOFTWARE", "Quillmark", "a", "A", "b"};
    std::string text;
    const int parts = in_.Take<uint8_t>() % 4;
    for (int i = 0; i < parts; ++i) {
      if (i > 0 || in_.Take<uint8_t>() % 8 == 0) text += path ? "\\" : "";
      const uint8_t pick = in_.Take<uint8_t>();
      if (pick < 0xF0) {
        text += kParts[pick % std::size(kParts)];
      } else {
        const std::span<const uint8_t> bytes = in_.TakeBytes(pick & 0x0F);
        text.append(bytes.begin(), bytes.end());
      }
    }
    // Names end at their first zero, as callers pass them.
    return text.substr(0, text.find('\0'));
  }

  REGSAM TakeAccess() {
    static constexpr REGSAM kAccess[] = {KEY_ALL_ACCESS, KEY_READ, KEY_WRITE, KEY_QUERY_VALUE, KEY_SET_VALUE, 0};
    const uint8_t pick = in_.Take<uint8_t>();
    return pick < 0xF0 ? kAccess[pick % std::size(kAccess)] : in_.Take<REGSAM>();
  }

  // A root, an open handle, or one that is not (closed, or never a handle).
  Handle TakeKey() {
    const uint8_t pick = in_.Take<uint8_t>();
    if (pick % 8 < 3) return {kRoots[pick % 8], kRootNames[pick % 8]};
    if (pick % 8 == 7 || handles_.empty()) return {reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1000 + pick)), {}};
    return handles_[pick % handles_.size()];
  }

  void Keep(HKEY key, std::optional<std::string> path) {
    if (handles_.size() == 8) {
      RegCloseKey(handles_.front().key);
      handles_.erase(handles_.begin());
    }
    handles_.push_back({key, std::move(path)});
  }

  std::optional<std::string> PathOf(const Handle& base, const std::string& subKey) {
    return base.path ? Joined(*base.path, subKey) : std::nullopt;
  }

  void Create() {
    const Handle base = TakeKey();
    const std::string subKey = TakeName(true);
    HKEY created = nullptr;
    DWORD disposition = 0;
    const LSTATUS status =
        RegCreateKeyExA(base.key, subKey.c_str(), 0, nullptr, 0, TakeAccess(), nullptr, &created, &disposition);
    if (status == ERROR_SUCCESS) {
      FUZZ_CHECK(created != nullptr);
      Keep(created, PathOf(base, subKey));
    } else {
      FUZZ_CHECK(created == nullptr);
    }
  }

  void Open() {
    const Handle base = TakeKey();
    const std::string subKey = TakeName(true);
    const bool null = in_.Take<uint8_t>() % 8 == 0;
    HKEY opened = nullptr;
    const LSTATUS status = RegOpenKeyExA(base.key, null ? nullptr : subKey.c_str(), 0, TakeAccess(), &opened);
    if (status == ERROR_SUCCESS) Keep(opened, PathOf(base, null ? std::string() : subKey));
  }

  void Close() {
    if (handles_.empty()) return;
    const std::size_t at = in_.Take<uint8_t>() % handles_.size();
    FUZZ_CHECK(RegCloseKey(handles_[at].key) == ERROR_SUCCESS);
    // A closed handle is refused from here on.
    FUZZ_CHECK(RegCloseKey(handles_[at].key) == ERROR_INVALID_HANDLE);
    handles_.erase(handles_.begin() + static_cast<std::ptrdiff_t>(at));
  }

  void Set() {
    const Handle key = TakeKey();
    const std::string name = TakeName(false);
    static constexpr DWORD kTypes[] = {REG_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_QWORD, REG_EXPAND_SZ};
    const uint8_t pick = in_.Take<uint8_t>();
    const DWORD type = pick < 0xF0 ? kTypes[pick % std::size(kTypes)] : in_.Take<DWORD>();
    const std::span<const uint8_t> bytes = in_.TakeBytes(in_.Take<uint8_t>() % 40);
    // Data in memory of exactly its size.
    const std::vector<BYTE> data(bytes.begin(), bytes.end());
    const LSTATUS status = RegSetValueExA(key.key, name.c_str(), 0, type, data.empty() ? nullptr : data.data(),
                                          static_cast<DWORD>(data.size()));
    Changed(status);
    if (status == ERROR_SUCCESS && key.path) expected_.Set(*key.path, name, {type, data});
  }

  void Query() {
    const Handle key = TakeKey();
    const std::string name = TakeName(false);
    const DWORD capacity = in_.Take<uint8_t>() % 48;
    const bool noData = in_.Take<uint8_t>() % 8 == 0;
    std::vector<BYTE> buffer(capacity);
    DWORD type = 0xFFFFFFFF;
    DWORD size = capacity;
    const LSTATUS status = RegQueryValueExA(key.key, name.c_str(), nullptr, &type,
                                            noData || buffer.empty() ? nullptr : buffer.data(), &size);
    const Value* expected = key.path ? expected_.Find(*key.path, name) : nullptr;
    if (expected == nullptr) return;
    FUZZ_CHECK(status == ERROR_SUCCESS || status == ERROR_MORE_DATA || status == ERROR_ACCESS_DENIED);
    if (status == ERROR_ACCESS_DENIED) return;
    FUZZ_CHECK(type == expected->type && size == expected->data.size());
    if (status == ERROR_MORE_DATA) FUZZ_CHECK(!noData && capacity < size);
    if (status == ERROR_SUCCESS && !noData && !buffer.empty()) {
      FUZZ_CHECK(std::equal(expected->data.begin(), expected->data.end(), buffer.begin()));
    }
  }

  void DeleteValue() {
    const Handle key = TakeKey();
    const std::string name = TakeName(false);
    const LSTATUS status = RegDeleteValueA(key.key, name.c_str());
    Changed(status);
    if (status == ERROR_SUCCESS && key.path) expected_.Forget(*key.path, name);
  }

  void DeleteKey() {
    const Handle base = TakeKey();
    const std::string subKey = TakeName(true);
    const LSTATUS status = RegDeleteKeyA(base.key, subKey.c_str());
    Changed(status);
    if (status != ERROR_SUCCESS) return;
    const std::optional<std::string> path = PathOf(base, subKey);
    path ? expected_.ForgetKey(*path) : expected_.ForgetAll();
  }

  void DeleteTree() {
    const Handle base = TakeKey();
    const bool own = in_.Take<uint8_t>() % 4 == 0;
    const std::string subKey = TakeName(true);
    const LSTATUS status = RegDeleteTreeA(base.key, own ? nullptr : subKey.c_str());
    Changed(status);
    if (status != ERROR_SUCCESS) return;
    const std::optional<std::string> path = own ? base.path : PathOf(base, subKey);
    path ? expected_.ForgetKey(*path) : expected_.ForgetAll();
  }

  void EnumKey() {
    const Handle key = TakeKey();
    const DWORD index = in_.Take<uint8_t>() % 8;
    const DWORD capacity = 1 + in_.Take<uint8_t>() % 24;
    std::vector<char> name(capacity);
    DWORD length = capacity;
    if (RegEnumKeyExA(key.key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
      FUZZ_CHECK(length < capacity && name[length] == '\0');
    }
  }

  void EnumValue() {
    const Handle key = TakeKey();
    const DWORD index = in_.Take<uint8_t>() % 8;
    const DWORD nameCapacity = 1 + in_.Take<uint8_t>() % 24;
    const DWORD dataCapacity = in_.Take<uint8_t>() % 48;
    std::vector<char> name(nameCapacity);
    std::vector<BYTE> data(dataCapacity);
    DWORD nameLength = nameCapacity;
    DWORD type = 0;
    DWORD size = dataCapacity;
    const LSTATUS status = RegEnumValueA(key.key, index, name.data(), &nameLength, nullptr, &type,
                                         data.empty() ? nullptr : data.data(), &size);
    if (status == ERROR_SUCCESS) FUZZ_CHECK(nameLength < nameCapacity && name[nameLength] == '\0');
  }

  // Transactions open inside each other; the outermost one decides what is kept.
  void Begin() {
    if (transactions_.size() == 3) return;
    if (transactions_.empty()) before_ = expected_;
    transactions_.push_back(std::make_unique<RegistryTransaction>());
  }

  void End() {
    if (transactions_.empty()) return;
    const bool commit = in_.TakeBool();
    const bool outermost = transactions_.size() == 1;
    const DWORD status = commit ? transactions_.back()->Commit() : ERROR_SUCCESS;
    transactions_.pop_back();
    if (!outermost) return;
    if (!commit || status != ERROR_SUCCESS) expected_ = before_;
    if (commit) Changed(static_cast<LSTATUS>(status));
  }

  void Register() {
    const bool doRegister = in_.TakeBool();
    const HRESULT hr = AMovieDllRegisterServer2(doRegister ? TRUE : FALSE);
    expected_.ForgetKey("HKEY_CLASSES_ROOT\\CLSID");
    if (FAILED(hr)) return;
    FUZZ_CHECK(readable_);
    // Read once for every check, and left without a commit.
    const RegistryTransaction reading;
    for (const auto& [clsid, name] : {std::pair{CLSID_AnalysisFilter, "Quillmark Lumetra Filter"},
                                      std::pair{CLSID_AnalysisPropertyPage, "Quillmark Lumetra Filter Properties"}}) {
      const testsupport::ClassEntry entry = testsupport::RegisteredClass(clsid);
      FUZZ_CHECK(doRegister ? entry.name == name && entry.threadingModel == "Both" : entry.name == "<no key>");
    }
  }

  // Another process rewrites the file, with any text or none.
  void ReplaceFile() {
    if (!transactions_.empty()) return;
    const std::span<const uint8_t> bytes = in_.TakeBytes(in_.Take<uint16_t>() % 512);
    const fs::path target = linked_ ? Folder().LinkTarget() : Folder().File();
    if (in_.Take<uint8_t>() % 8 == 0) {
      std::error_code error;
      fs::remove(target, error);
    } else {
      WriteText(target, std::string(bytes.begin(), bytes.end()));
    }
    Settle();
  }

  // The registry file becomes a link to another file with the same text.
  void LinkFile() {
    if (!transactions_.empty() || linked_) return;
    std::error_code error;
    fs::rename(Folder().File(), Folder().LinkTarget(), error);
    if (error) WriteText(Folder().LinkTarget(), "");
    fs::create_symlink(Folder().LinkTarget(), Folder().File(), error);
    linked_ = !error;
    Settle();
  }

  FuzzInput& in_;
  std::vector<Handle> handles_;
  std::vector<std::unique_ptr<RegistryTransaction>> transactions_;
  Expected expected_;
  Expected before_;  // as the outermost transaction found it
  std::optional<std::string> file_;
  bool readable_ = true;
  bool linked_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  Session session(in);
  session.Start();
  while (!in.Empty()) session.Step();
  return 0;
}
