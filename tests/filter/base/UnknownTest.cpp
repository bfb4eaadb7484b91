/*
 * Checks reference counts and identity for an object used alone and for the same object aggregated
 * into another. Alone, it is its own owner and deletes itself when its count reaches zero.
 * Aggregated, the interfaces it hands out send QueryInterface, AddRef and Release to the outer
 * object, while the non-delegating methods still work on the inner one.
 */
#include <gtest/gtest.h>

#include "filter/base/Unknown.h"
#include "platform/FilterInterfaces.h"

namespace {

constexpr CLSID CLSID_Inner{0x7E1B0010, 0x1111, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x10}};

class CInner final : public CUnknown, public IPersist {
 public:
  explicit CInner(IUnknown* outer) : CUnknown("inner", outer) {}
  // Supplies the IUnknown methods that forward to the owner, for both base classes at once.
  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IPersist) return GetInterface(static_cast<IPersist*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(riid, object);
  }
  STDMETHODIMP GetClassID(CLSID* clsid) override {
    *clsid = CLSID_Inner;
    return S_OK;
  }
  LONG References() const { return m_cRef; }
};

// An outer object that exposes the inner object's IPersist as its own.
class COuter final : public IUnknown {
 public:
  // A new CInner has a count of zero, so the first reference is taken here. It has to be the
  // non-delegating one, as AddRef would count on the outer object itself.
  COuter() : inner(new CInner(this)) { inner->NonDelegatingAddRef(); }
  ~COuter() { inner->NonDelegatingRelease(); }
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    // The delegating QueryInterface would come straight back here and never end.
    return inner->NonDelegatingQueryInterface(riid, object);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  // Does not delete at zero, since the test keeps the object on the stack.
  STDMETHODIMP_(ULONG) Release() override { return --references; }

  ULONG references = 1;
  CInner* inner;
};

TEST(Unknown, StandaloneObjectCountsItsOwnReferencesAndDiesAtZero) {
  // Checks are relative to this value, so objects alive elsewhere in the process do not matter.
  const LONG before = CBaseObject::ObjectsActive();
  auto* object = new CInner(nullptr);
  EXPECT_EQ(CBaseObject::ObjectsActive(), before + 1);
  EXPECT_EQ(object->NonDelegatingAddRef(), 1u);

  IPersist* persist = nullptr;
  ASSERT_EQ(object->NonDelegatingQueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)), S_OK);
  IUnknown* identity = nullptr;
  ASSERT_EQ(persist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, object->GetOwner());
  // One reference from NonDelegatingAddRef and one from each of the two successful queries.
  EXPECT_EQ(object->References(), 3);
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->NonDelegatingQueryInterface(IID_IBaseFilter, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(object->NonDelegatingQueryInterface(IID_IPersist, nullptr), E_POINTER);

  identity->Release();
  persist->Release();
  EXPECT_EQ(object->NonDelegatingRelease(), 0u);
  EXPECT_EQ(CBaseObject::ObjectsActive(), before);
}

TEST(Unknown, AggregatedObjectSendsIdentityAndCountsToItsOwner) {
  COuter outer;
  EXPECT_EQ(outer.inner->GetOwner(), &outer);

  IPersist* persist = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)), S_OK);
  // The reference for persist lands on the outer object, 1 + 1 = 2, and the inner keeps the single
  // one from the constructor.
  EXPECT_EQ(outer.references, 2u);
  EXPECT_EQ(outer.inner->References(), 1);

  IUnknown* identity = nullptr;
  ASSERT_EQ(persist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  CLSID clsid{};
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Inner);

  identity->Release();
  persist->Release();
  EXPECT_EQ(outer.references, 1u);
  EXPECT_EQ(outer.inner->References(), 1);
}

}  // namespace
