#include <gtest/gtest.h>

#include "filter/base/Unknown.h"
#include "platform/FilterInterfaces.h"

namespace {

constexpr CLSID clsidInner{0x7E1B0010, 0x1111, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x10}};

class Inner final : public CUnknown, public IPersist {
 public:
  explicit Inner(IUnknown* outer) : CUnknown("inner", outer) {}
  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IPersist) return GetInterface(static_cast<IPersist*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(riid, object);
  }
  STDMETHODIMP GetClassID(CLSID* clsid) override {
    *clsid = clsidInner;
    return S_OK;
  }
  LONG References() const { return m_cRef; }
};

// An outer object that exposes the inner object's IPersist as its own.
class Outer final : public IUnknown {
 public:
  Outer() : inner(new Inner(this)) { inner->NonDelegatingAddRef(); }
  ~Outer() { inner->NonDelegatingRelease(); }
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return inner->NonDelegatingQueryInterface(riid, object);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  STDMETHODIMP_(ULONG) Release() override { return --references; }

  ULONG references = 1;
  Inner* inner;
};

TEST(Unknown, StandaloneObjectCountsItsOwnReferencesAndDiesAtZero) {
  const LONG before = CBaseObject::ObjectsActive();
  auto* object = new Inner(nullptr);
  EXPECT_EQ(CBaseObject::ObjectsActive(), before + 1);
  EXPECT_EQ(object->NonDelegatingAddRef(), 1u);

  IPersist* persist = nullptr;
  ASSERT_EQ(object->NonDelegatingQueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)), S_OK);
  IUnknown* identity = nullptr;
  ASSERT_EQ(persist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, object->GetOwner());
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
  Outer outer;
  EXPECT_EQ(outer.inner->GetOwner(), &outer);

  IPersist* persist = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)), S_OK);
  EXPECT_EQ(outer.references, 2u);
  EXPECT_EQ(outer.inner->References(), 1);

  IUnknown* identity = nullptr;
  ASSERT_EQ(persist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  CLSID clsid{};
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, clsidInner);

  identity->Release();
  persist->Release();
  EXPECT_EQ(outer.references, 1u);
  EXPECT_EQ(outer.inner->References(), 1);
}

}  // namespace
