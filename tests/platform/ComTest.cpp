/*
 * Exercises object creation through the registry, class objects registered by the process,
 * apartment counting and GUID text. The creation tests write a server path under a class's
 * registry key, then ask for an object and check both the result code and the returned pointer. A
 * counting factory shows that a class object registered in the process is preferred to the
 * registry until it is revoked. The remaining tests need no registry fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "TempRegistry.h"
#include "TestServer.h"
#include "platform/Com.h"
#include "platform/ComPtr.h"
#include "platform/GuidText.h"
#include "platform/Registry.h"

namespace {

class CoCreate : public TempRegistry {
 protected:
  // Stores the path as the default value of the class's InprocServer32 key. A failed assertion
  // leaves this helper but not the calling test, which then goes on to its own checks.
  static void RegisterServer(REFCLSID clsid, const std::string& path) {
    const std::string key = "CLSID\\" + tarnwick::platform::GuidText(clsid) + "\\InprocServer32";
    HKEY server = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &server,
                              nullptr),
              ERROR_SUCCESS);
    // The registry counts a string's terminating null in its size, hence the extra byte.
    ASSERT_EQ(RegSetValueExA(server, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                             static_cast<DWORD>(path.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(server);
  }

  static HRESULT Create(REFCLSID clsid, REFIID riid, void*& object, DWORD context = CLSCTX_INPROC_SERVER) {
    object = reinterpret_cast<void*>(1);  // must come back null on failure
    return CoCreateInstance(clsid, nullptr, context, riid, &object);
  }
};

TEST_F(CoCreate, LoadsTheRegisteredServerAndCreatesItsObject) {
  RegisterServer(CLSID_TestObject, TEST_SERVER_PATH);
  void* object = nullptr;
  ASSERT_EQ(Create(CLSID_TestObject, IID_ITestValue, object, CLSCTX_ALL), S_OK);
  auto* value = static_cast<ITestValue*>(object);
  LONG read = 0;
  EXPECT_EQ(value->GetValue(&read), S_OK);
  EXPECT_EQ(read, kTestObjectValue);
  // Creation handed over a single reference, so this release brings the count to zero.
  EXPECT_EQ(value->Release(), 0u);
}

TEST_F(CoCreate, ReportsEachWayCreationFails) {
  RegisterServer(CLSID_TestObject, TEST_SERVER_PATH);
  RegisterServer(CLSID_NotServed, TEST_SERVER_PATH);
  // This class does get a key, unlike neverRegistered below; it serves the case of a key that
  // names no server.
  const CLSID unregistered{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  RegisterServer(unregistered, "");
  const CLSID missingLibrary{0x12345679, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  RegisterServer(missingLibrary, (directory_ / "absent.so").string());
  // The C library loads without trouble but exports no class object entry point, which separates
  // this failure from a missing library.
  const CLSID notAServer{0x1234567A, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  RegisterServer(notAServer, "libc.so.6");
  const CLSID neverRegistered{0x1234567B, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

  struct Case {
    const char* what;
    CLSID clsid;
    IID iid;
    DWORD context;
    HRESULT expected;
  };
  // The rows fail at successive stages: finding a usable registration, loading the library,
  // finding its entry point, getting the class and getting the interface. Each stage must keep its
  // own code, so a caller can tell a missing library from a class that the library does not serve.
  const Case cases[] = {
      {"never registered", neverRegistered, IID_IUnknown, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {"no server path", unregistered, IID_IUnknown, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {"local server only", CLSID_TestObject, IID_IUnknown, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
      {"library missing", missingLibrary, IID_IUnknown, CLSCTX_INPROC_SERVER, CO_E_DLLNOTFOUND},
      {"no DllGetClassObject", notAServer, IID_IUnknown, CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL},
      {"class not served", CLSID_NotServed, IID_IUnknown, CLSCTX_INPROC_SERVER, CLASS_E_CLASSNOTAVAILABLE},
      {"interface not offered", CLSID_TestObject, IID_IClassFactory, CLSCTX_INPROC_SERVER, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    void* object = nullptr;
    EXPECT_EQ(Create(c.clsid, c.iid, object, c.context), c.expected) << c.what;
    // Create sets the pointer to a non-null value first, so null here proves that the failing call
    // cleared it.
    EXPECT_EQ(object, nullptr) << c.what;
  }
  // Called directly because Create always passes the address of a pointer.
  EXPECT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(CoCreate, MalformedRegistryIsAReadFailure) {
  WriteFile("not a registry\n");
  void* object = nullptr;
  // A registry that cannot be parsed must not be mistaken for one that lacks the class.
  EXPECT_EQ(Create(CLSID_TestObject, IID_IUnknown, object), REGDB_E_READREGDB);
}

// A class object registered by the process, counting its creations.
class CCountingFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Reaching zero deletes nothing, because the factory lives on the test's stack. The count starts
  // at zero, so it shows just the references that others hold.
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  // Hands out the factory itself, so the test can recognise by address where the object came from.
  // No reference is added for the caller, so the test must not release this object.
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** object) override {
    ++created;
    *object = this;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  ULONG references = 0;
  int created = 0;
};

TEST_F(CoCreate, ClassObjectsOfTheProcessComeFirstUntilRevoked) {
  RegisterServer(CLSID_TestObject, TEST_SERVER_PATH);
  CCountingFactory factory;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_TestObject, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  void* object = nullptr;
  EXPECT_EQ(Create(CLSID_TestObject, IID_IUnknown, object), S_OK);
  EXPECT_EQ(object, &factory);
  EXPECT_EQ(factory.created, 1);
  EXPECT_EQ(factory.references, 1u);  // held by the registration only
  ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(factory.references, 0u);
  // A cookie is good for one revocation.
  EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);

  // With the class object gone, the same request falls through to the server in the registry.
  ASSERT_EQ(Create(CLSID_TestObject, IID_IUnknown, object), S_OK);
  EXPECT_NE(object, &factory);
  // Unlike the factory's object, this one comes with a reference, which the adopted pointer gives
  // back at the end of the test.
  const auto held = ComPtr<IUnknown>::Adopt(static_cast<IUnknown*>(object));
}

TEST(Apartments, CountInitialisationsPerThread) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // S_FALSE still counts as an initialisation and needs its own CoUninitialize. The refused change
  // of mode on the next line does not count, so two calls balance the three attempts, and after
  // them the thread may choose the other mode.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  CoUninitialize();
}

TEST(GuidStrings, RoundTripInTheRegistryForm) {
  constexpr GUID guid{0x41C67271, 0xB82C, 0x4D7E, {0x9A, 0x6B, 0x80, 0xDD, 0x79, 0xE5, 0x62, 0x1A}};
  // The text form is 38 characters, braces and hyphens included, and the null makes 39. A buffer
  // of 38 is refused rather than filled with a shortened text.
  OLECHAR text[39];
  ASSERT_EQ(StringFromGUID2(guid, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{41C67271-B82C-4D7E-9A6B-80DD79E5621A}");
  EXPECT_EQ(StringFromGUID2(guid, text, 38), 0);

  CLSID parsed{};
  EXPECT_EQ(CLSIDFromString(u"{41c67271-b82c-4d7e-9a6b-80dd79e5621a}", &parsed), NOERROR);
  EXPECT_EQ(parsed, guid);
  // In turn: no braces, a digit short, an underscore for a hyphen, and a letter that is not a
  // hexadecimal digit.
  for (const char16_t* bad : {u"41C67271-B82C-4D7E-9A6B-80DD79E5621A", u"{41C67271-B82C-4D7E-9A6B-80DD79E5621}",
                              u"{41C67271-B82C-4D7E-9A6B_80DD79E5621A}", u"{41C6727G-B82C-4D7E-9A6B-80DD79E5621A}"}) {
    EXPECT_EQ(CLSIDFromString(bad, &parsed), CO_E_CLASSSTRING);
  }
  // None of the failed parses may touch the output, which still holds the last good value.
  EXPECT_EQ(parsed, guid);

  LPOLESTR allocated = nullptr;
  ASSERT_EQ(StringFromCLSID(guid, &allocated), S_OK);
  EXPECT_EQ(std::u16string(allocated), std::u16string(text));
  // The string was allocated for the caller, who must free it with the COM allocator.
  CoTaskMemFree(allocated);
}

}  // namespace
