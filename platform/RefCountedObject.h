// Reference counting and QueryInterface for a built-in object that offers one interface
// besides IUnknown. Derived is the object's own class, so the last Release deletes it as
// such (interfaces have no virtual destructor).
#pragma once

#include <atomic>
#include <new>

#include "platform/Com.h"
#include "platform/ComPtr.h"

namespace tarnwick::platform {

template <class Derived, class Interface, const IID& kInterfaceId>
class CRefCountedObject : public Interface {
 public:
  // A new object, asked for riid: it is deleted again when it does not offer that interface.
  static HRESULT Create(IUnknown* outer, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* created = new (std::nothrow) Derived;
    if (created == nullptr) return E_OUTOFMEMORY;
    const ComPtr<Derived> held(created);
    return held->QueryInterface(riid, object);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid != IID_IUnknown && riid != kInterfaceId) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 private:
  std::atomic<ULONG> references_{0};
};

}  // namespace tarnwick::platform
