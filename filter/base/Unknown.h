#pragma once
// Reference-counted COM objects that may be aggregated: every object has a non-delegating
// unknown that owns its count, and hands out interfaces whose IUnknown methods go to the
// owner (the outer object when aggregated, else the object's own non-delegating unknown).

#include <atomic>

#include "platform/Com.h"

struct INonDelegatingUnknown {
  virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};
using PNDUNKNOWN = INonDelegatingUnknown*;

// Counts the module's live objects, so that the module knows when it may be unloaded.
class CBaseObject {
 public:
  // The name is for the developer's eyes only; nothing records it.
  explicit CBaseObject(const char* name);
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;
  ~CBaseObject();

  static LONG ObjectsActive();
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject {
 public:
  // A null outer unknown makes the object its own owner. phr is not touched: the
  // constructor cannot fail; it is here for derived classes that can.
  CUnknown(const char* name, IUnknown* outer, HRESULT* phr = nullptr);
  virtual ~CUnknown() = default;

  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
  STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

  IUnknown* GetOwner() const { return owner_; }

 protected:
  std::atomic<LONG> m_cRef{0};

 private:
  // The object's own IUnknown, whose methods are the non-delegating ones: what an
  // aggregating object holds, and the owner of an object that is not aggregated.
  class CIdentity final : public IUnknown {
   public:
    explicit CIdentity(CUnknown* object) : object_(object) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
      return object_->NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return object_->NonDelegatingAddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return object_->NonDelegatingRelease(); }

   private:
    CUnknown* const object_;
  };

  CIdentity identity_{this};
  IUnknown* const owner_;
};

// Hands out an interface pointer with a reference taken through that interface.
HRESULT GetInterface(IUnknown* unknown, void** object);

// The IUnknown methods of every interface an object implements, sent to its owner.
#define DECLARE_IUNKNOWN                                                                                   \
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {                                      \
    return GetOwner()->QueryInterface(riid, object);                                                       \
  }                                                                                                        \
  STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); }                                  \
  STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }
