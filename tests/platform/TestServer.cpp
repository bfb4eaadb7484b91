// A small in-process server, built from the interface declarations alone, as any module that
// CoCreateInstance loads would be.

#include <new>

#include "TestServer.h"
#include "platform/ComPtr.h"

namespace {

// The count starts at 0, so whoever creates the object must take the first reference.
class CTestObject final : public ITestValue {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid != IID_IUnknown && riid != IID_ITestValue) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<ITestValue*>(this);
    // The caller receives its own reference and must release it.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first because the member no longer exists once the object has deleted
    // itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetValue(LONG* value) override {
    *value = kTestObjectValue;
    return S_OK;
  }

 private:
  ULONG references_ = 0;
};

// The one instance has static storage, so the counting calls return a constant, nothing is
// deleted, and QueryInterface hands it out without adding a reference.
class CFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (riid != IID_IUnknown && riid != IID_IClassFactory) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* created = new (std::nothrow) CTestObject;
    if (created == nullptr) return E_OUTOFMEMORY;
    // With held's reference the count goes from 0 to 1. A successful query makes it 2, and held's
    // release leaves 1 for the caller; a refused interface leaves 0, which deletes the object.
    const ComPtr<CTestObject> held(created);
    return held->QueryInterface(riid, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

CFactory factory;

}  // namespace

// C linkage and default visibility keep the name plain and exported, so that it can be looked up
// in the loaded module.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                              void** object) {
  if (clsid != CLSID_TestObject) {
    *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return factory.QueryInterface(riid, object);
}
