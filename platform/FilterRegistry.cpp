/*
 * Stores filter registrations as trees of registry keys and reads them back as plain structs.
 * RegisterFilter checks its arguments, Pins turns either version of the pin data into one common
 * form, and Register replaces the filter's key with a new tree inside a transaction.
 * ListRegisteredFilters walks the same tree in the other direction through ReadFilter and ReadPin,
 * so value names and key layout must be changed on both sides together. The helpers return Win32
 * status codes, which are turned into HRESULTs at the outer functions, and nearly every step runs
 * only while the status is still ERROR_SUCCESS, so the first error is the one reported.
 */
#include "platform/FilterRegistry.h"

#include <cstdio>
#include <new>

#include "platform/FilterMapper.h"
#include "platform/GuidText.h"
#include "platform/RefCountedObject.h"
#include "platform/Registry.h"
#include "platform/RegistryTransaction.h"
#include "platform/TextConversion.h"

namespace tarnwick::platform {

namespace {

// An open registry key, closed on scope exit.
class Key {
 public:
  Key() = default;
  // Copying is ruled out because two copies would close the same handle twice.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  // For passing to the functions that open or create a key. It must be used once per object, since
  // a second handle written here would replace the first without closing it.
  HKEY* Out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Wraps a Win32 code as an HRESULT: ERROR_FILE_NOT_FOUND, which is 2, becomes 0x80070002.
HRESULT Failure(LSTATUS status) { return HRESULT_FROM_WIN32(static_cast<DWORD>(status)); }

// Converts in two calls, the first only measuring. The length -1 makes the terminator part of the
// count, so "abc" measures 4 and the final pop_back brings the string back to 3. A size of 0 is a
// failed conversion and 1 is an empty text; both give an empty string, as null does.
std::string Utf8(const WCHAR* text) {
  if (text == nullptr) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string converted(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), size, nullptr, nullptr);
  converted.pop_back();
  return converted;
}

// Here the length is passed explicitly, so no terminator is counted and none has to be removed.
// Empty text returns early because MultiByteToWideChar rejects a length of zero. A failed
// conversion gives an empty string.
std::u16string Utf16(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string converted(static_cast<size_t>(size > 0 ? size : 0), u'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(), size);
  return converted;
}

// Subkey names that sort in the order they were written.
std::string Index(size_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%04zu", n);
  return text;
}

std::string InstancesKey(REFCLSID category) { return "CLSID\\" + GuidText(category) + "\\Instance"; }

// Creates the key or opens it if it already exists, along with any missing keys on the path.
// Callers rely on both.
LSTATUS Create(HKEY parent, const std::string& name, Key& key) {
  return RegCreateKeyExA(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                         key.Out(), nullptr);
}

// The stored size includes the terminator, as REG_SZ data should.
LSTATUS SetString(HKEY key, const char* name, const std::string& value) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1));
}

LSTATUS SetDword(HKEY key, const char* name, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// A missing value reads as empty.
LSTATUS GetString(HKEY key, const char* name, std::string& value) {
  value.clear();
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  if (type != REG_SZ) return ERROR_INVALID_DATA;
  value.resize(size);
  status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
  // The size returned counts a stored terminator, so trailing nulls are stripped below. A failed
  // read leaves the value empty.
  value.resize(status == ERROR_SUCCESS ? size : 0);
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return status;
}

// A missing value reads as 0 and counts as success. The size passed in limits the read to four
// bytes, so a longer value fails instead of overrunning the variable.
LSTATUS GetDword(HKEY key, const char* name, DWORD& value) {
  value = 0;
  DWORD type = 0;
  DWORD size = sizeof value;
  const LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (status == ERROR_SUCCESS && type != REG_DWORD) return ERROR_INVALID_DATA;
  return status;
}

// A missing or empty value gives GUID_NULL with success, which is how an absent "ConnectsToFilter"
// reads back. Text that is present but is not a GUID is ERROR_INVALID_DATA.
LSTATUS GetGuid(HKEY key, const char* name, GUID& value) {
  std::string text;
  const LSTATUS status = GetString(key, name, text);
  value = GUID{};
  if (status == ERROR_SUCCESS && !text.empty() && !ParseGuid(Utf16(text), value)) return ERROR_INVALID_DATA;
  return status;
}

// The names of key's subkeys, in order.
LSTATUS Subkeys(HKEY key, std::vector<std::string>& names) {
  names.clear();
  for (DWORD i = 0;; ++i) {
    // Registry key names have at most 255 characters, so 256 leaves room for the terminator.
    char name[256];
    // Must be reset on each pass: the call takes the buffer's capacity here and replaces it with
    // the length of the name, without the terminator.
    DWORD length = sizeof name;
    const LSTATUS status = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    names.emplace_back(name, length);
  }
}

// One pin in the form WritePin stores, whichever version it came from. The strings are copies, but
// connectsToFilter and types still point into the caller's data, so an entry must not outlive the
// REGFILTER2 it was made from.
struct PinEntry {
  std::string name;
  DWORD flags;
  UINT instances;
  const CLSID* connectsToFilter;
  std::string connectsToPin;
  UINT typeCount;
  const REGPINTYPES* types;
};

// Any version other than 1 is read as version 2, so the caller must have checked dwVersion first.
std::vector<PinEntry> Pins(const REGFILTER2& data) {
  std::vector<PinEntry> pins;
  if (data.dwVersion == 1) {
    for (ULONG i = 0; i < data.cPins; ++i) {
      const REGFILTERPINS& pin = data.rgPins[i];
      // Packs the four BOOLs into the version 2 flag bits: a rendered output pin becomes 0x2 | 0x8
      // = 0xA. Version 1 has no instance count, so 0 is stored for it.
      const DWORD flags = (pin.bRendered ? REG_PINFLAG_B_RENDERER : 0) | (pin.bOutput ? REG_PINFLAG_B_OUTPUT : 0) |
                          (pin.bZero ? REG_PINFLAG_B_ZERO : 0) | (pin.bMany ? REG_PINFLAG_B_MANY : 0);
      pins.push_back({Utf8(pin.strName), flags, 0, pin.clsConnectsToFilter, Utf8(pin.strConnectsToPin),
                      pin.nMediaTypes, pin.lpMediaType});
    }
  } else {
    for (ULONG i = 0; i < data.cPins2; ++i) {
      const REGFILTERPINS2& pin = data.rgPins2[i];
      // Version 2 pins carry no name and no connection target, so those stay empty and WritePin
      // leaves their values out.
      pins.push_back({{}, pin.dwFlags, pin.cInstances, nullptr, {}, pin.nMediaTypes, pin.lpMediaType});
    }
  }
  return pins;
}

// Writes one pin under its numbered key. Flags and instances are always written on success, while
// the name and connection values appear only when there is something to store; ReadPin gives the
// absent ones their empty defaults.
LSTATUS WritePin(HKEY pins, size_t index, const PinEntry& pin) {
  Key key;
  LSTATUS status = Create(pins, Index(index), key);
  if (status == ERROR_SUCCESS && !pin.name.empty()) status = SetString(key.get(), "Name", pin.name);
  if (status == ERROR_SUCCESS) status = SetDword(key.get(), "Flags", pin.flags);
  if (status == ERROR_SUCCESS) status = SetDword(key.get(), "Instances", pin.instances);
  if (status == ERROR_SUCCESS && pin.connectsToFilter != nullptr && *pin.connectsToFilter != GUID_NULL)
    status = SetString(key.get(), "ConnectsToFilter", GuidText(*pin.connectsToFilter));
  if (status == ERROR_SUCCESS && !pin.connectsToPin.empty())
    status = SetString(key.get(), "ConnectsToPin", pin.connectsToPin);
  for (UINT t = 0; status == ERROR_SUCCESS && t < pin.typeCount; ++t) {
    Key type;
    // Creating "Types\0000" also creates "Types" itself. A pin without media types therefore has
    // no "Types" key at all, which ReadPin accepts.
    status = Create(key.get(), "Types\\" + Index(t), type);
    const REGPINTYPES& given = pin.types[t];
    if (status == ERROR_SUCCESS)
      status = SetString(type.get(), "MajorType", GuidText(given.clsMajorType ? *given.clsMajorType : GUID_NULL));
    if (status == ERROR_SUCCESS)
      status = SetString(type.get(), "SubType", GuidText(given.clsMinorType ? *given.clsMinorType : GUID_NULL));
  }
  return status;
}

// Fills pin from its key. Once a step fails the rest are skipped, and the caller must discard the
// partly filled pin.
LSTATUS ReadPin(HKEY pins, const std::string& name, RegisteredPin& pin) {
  Key key;
  LSTATUS status = RegOpenKeyExA(pins, name.c_str(), 0, KEY_READ, key.Out());
  std::string text;
  if (status == ERROR_SUCCESS) status = GetString(key.get(), "Name", text);
  pin.name = Utf16(text);
  if (status == ERROR_SUCCESS) status = GetDword(key.get(), "Flags", pin.flags);
  DWORD instances = 0;
  if (status == ERROR_SUCCESS) status = GetDword(key.get(), "Instances", instances);
  pin.instances = instances;
  if (status == ERROR_SUCCESS) status = GetGuid(key.get(), "ConnectsToFilter", pin.connectsToFilter);
  if (status == ERROR_SUCCESS) status = GetString(key.get(), "ConnectsToPin", text);
  pin.connectsToPin = Utf16(text);
  Key types;
  if (status == ERROR_SUCCESS) {
    status = RegOpenKeyExA(key.get(), "Types", 0, KEY_READ, types.Out());
    // No "Types" key means that the pin was stored without media types, which is not an error.
    if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  }
  std::vector<std::string> names;
  if (status == ERROR_SUCCESS) status = Subkeys(types.get(), names);
  // If opening or listing failed, names is empty and the loop does nothing. An error inside the
  // loop stops further reads, though the remaining names are still stepped over.
  for (const std::string& typeName : names) {
    Key type;
    RegisteredPinType read{};
    if (status == ERROR_SUCCESS) status = RegOpenKeyExA(types.get(), typeName.c_str(), 0, KEY_READ, type.Out());
    if (status == ERROR_SUCCESS) status = GetGuid(type.get(), "MajorType", read.majorType);
    if (status == ERROR_SUCCESS) status = GetGuid(type.get(), "SubType", read.subType);
    if (status == ERROR_SUCCESS) pin.types.push_back(read);
  }
  return status;
}

// Works as ReadPin does, one level higher: plain values first, then the pins in the order of their
// numbered keys.
LSTATUS ReadFilter(HKEY instances, const std::string& name, RegisteredFilter& filter) {
  Key key;
  LSTATUS status = RegOpenKeyExA(instances, name.c_str(), 0, KEY_READ, key.Out());
  std::string text;
  if (status == ERROR_SUCCESS) status = GetString(key.get(), "FriendlyName", text);
  filter.name = Utf16(text);
  if (status == ERROR_SUCCESS) status = GetGuid(key.get(), "CLSID", filter.clsid);
  if (status == ERROR_SUCCESS) status = GetDword(key.get(), "Merit", filter.merit);
  Key pins;
  if (status == ERROR_SUCCESS) {
    status = RegOpenKeyExA(key.get(), "Pins", 0, KEY_READ, pins.Out());
    // Register creates "Pins" only along with a first pin, so its absence means a filter without
    // pins.
    if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  }
  std::vector<std::string> names;
  if (status == ERROR_SUCCESS) status = Subkeys(pins.get(), names);
  for (const std::string& pinName : names) {
    RegisteredPin pin;
    if (status == ERROR_SUCCESS) status = ReadPin(pins.get(), pinName, pin);
    if (status == ERROR_SUCCESS) filter.pins.push_back(std::move(pin));
  }
  return status;
}

// The instance key's path; false for an instance name that would reach outside the category.
bool InstancePath(const CLSID* category, LPCOLESTR instance, REFCLSID filter, std::string& path) {
  // A null instance falls back to the filter's CLSID, while an instance given as an empty string
  // is refused. Otherwise the path would end at the "Instance" key itself and a delete would
  // remove every filter in the category.
  const std::string name = instance != nullptr ? Utf8(instance) : GuidText(filter);
  // A backslash separates registry keys, so a name such as "a\b" would address a key below another
  // instance.
  if (name.empty() || name.find('\\') != std::string::npos) return false;
  path = InstancesKey(category != nullptr ? *category : CLSID_LegacyAmFilterCategory) + "\\" + name;
  return true;
}

// Replaces the whole entry for this instance rather than merging into it, so pins and types from
// an earlier registration cannot linger. Requires a non-null name and version 1 or 2, which
// RegisterFilter checks.
HRESULT Register(REFCLSID clsid, LPCWSTR name, const CLSID* category, LPCOLESTR instance, const REGFILTER2& data) {
  std::string path;
  if (!InstancePath(category, instance, clsid, path)) return E_INVALIDARG;
  const std::vector<PinEntry> pins = Pins(data);
  // The old entry goes and the new one comes in one change.
  RegistryTransaction transaction;
  // A missing key only means that this is the first registration. Any other failure returns before
  // Commit.
  LSTATUS status = RegDeleteTreeA(HKEY_CLASSES_ROOT, path.c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return Failure(status);
  Key key;
  status = Create(HKEY_CLASSES_ROOT, path, key);
  if (status == ERROR_SUCCESS) status = SetString(key.get(), "FriendlyName", Utf8(name));
  if (status == ERROR_SUCCESS) status = SetString(key.get(), "CLSID", GuidText(clsid));
  if (status == ERROR_SUCCESS) status = SetDword(key.get(), "Merit", data.dwMerit);
  for (size_t i = 0; status == ERROR_SUCCESS && i < pins.size(); ++i) {
    Key pinsKey;
    // The first pass creates "Pins" and later passes open the same key again.
    status = Create(key.get(), "Pins", pinsKey);
    if (status == ERROR_SUCCESS) status = WritePin(pinsKey.get(), i, pins[i]);
  }
  // Reached only when every write has succeeded; a failing commit is reported like a failing
  // write.
  if (status == ERROR_SUCCESS) status = static_cast<LSTATUS>(transaction.Commit());
  return status == ERROR_SUCCESS ? S_OK : Failure(status);
}

// Holds no state of its own: each call works directly on the registry, so separate instances see
// the same entries.
class CFilterMapper final : public CRefCountedObject<CFilterMapper, IFilterMapper2, IID_IFilterMapper2> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCategory(REFCLSID, DWORD, LPCWSTR) override { return E_NOTIMPL; }

  // Builds the same path as Register, so category and instance must match those used for
  // registering. Unlike Register, it reports a missing entry as an error. Running out of memory is
  // turned into a result code because C++ exceptions must not cross a COM interface.
  HRESULT STDMETHODCALLTYPE UnregisterFilter(const CLSID* category, LPCOLESTR instance, REFCLSID filter) override {
    try {
      std::string path;
      if (!InstancePath(category, instance, filter, path)) return E_INVALIDARG;
      const LSTATUS status = RegDeleteTreeA(HKEY_CLASSES_ROOT, path.c_str());
      return status == ERROR_SUCCESS ? S_OK : Failure(status);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  // No monikers are made here: *moniker is set to null.
  HRESULT STDMETHODCALLTYPE RegisterFilter(REFCLSID filter, LPCWSTR name, IMoniker** moniker,
                                           const CLSID* category, LPCOLESTR instance,
                                           const REGFILTER2* data) override {
    if (moniker != nullptr) *moniker = nullptr;
    if (data == nullptr || name == nullptr) return E_POINTER;
    // Pins depends on this check, because it treats everything but 1 as version 2.
    if (data->dwVersion != 1 && data->dwVersion != 2) return E_INVALIDARG;
    try {
      return Register(filter, name, category, instance, *data);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumMoniker** filters, DWORD, BOOL, DWORD, BOOL, DWORD,
                                                const GUID*, const REGPINMEDIUM*, const CLSID*, BOOL, BOOL, DWORD,
                                                const GUID*, const REGPINMEDIUM*, const CLSID*) override {
    // The out pointer is cleared even though the call fails, so a caller that releases it
    // regardless finds null.
    if (filters != nullptr) *filters = nullptr;
    return E_NOTIMPL;
  }
};

}  // namespace

HRESULT CreateFilterMapper(IUnknown* outer, REFIID riid, void** object) {
  return CFilterMapper::Create(outer, riid, object);
}

// Gives all or nothing as far as the registry is concerned: one unreadable entry empties the list
// and returns that error, so a partial list is not mistaken for a complete one.
HRESULT ListRegisteredFilters(REFCLSID category, std::vector<RegisteredFilter>& filters) {
  try {
    filters.clear();
    Key instances;
    LSTATUS status = RegOpenKeyExA(HKEY_CLASSES_ROOT, InstancesKey(category).c_str(), 0, KEY_READ, instances.Out());
    // The key appears with the first registration in a category, so its absence is an empty list
    // and not a failure.
    if (status == ERROR_FILE_NOT_FOUND) return S_OK;
    std::vector<std::string> names;
    if (status == ERROR_SUCCESS) status = Subkeys(instances.get(), names);
    for (const std::string& name : names) {
      RegisteredFilter filter;
      if (status == ERROR_SUCCESS) status = ReadFilter(instances.get(), name, filter);
      if (status == ERROR_SUCCESS) filters.push_back(std::move(filter));
    }
    if (status != ERROR_SUCCESS) filters.clear();
    return status == ERROR_SUCCESS ? S_OK : Failure(status);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace tarnwick::platform
