// Ownership through ComPtr: every reference it takes is given back exactly once.
#include <gtest/gtest.h>

#include "platform/ComPtr.h"

namespace {

constexpr IID IID_ICounted{0x5F0C2A31, 0x7B1D, 0x4E7A, {0x9A, 0x10, 0x2B, 0x6E, 0x41, 0x0D, 0x3C, 0x77}};

// An object that counts its references and answers IUnknown and one interface of its own.
struct CCounted : IUnknown {
  ULONG references = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (riid != IID_IUnknown && riid != IID_ICounted) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
};

TEST(ComPtr, TakesAndGivesBackEachReferenceOnce) {
  CCounted object;
  {
    ComPtr<CCounted> adopted = ComPtr<CCounted>::Adopt(&object);  // the creator's reference
    EXPECT_EQ(object.references, 1u);
    ComPtr<CCounted> copy = adopted;
    EXPECT_EQ(object.references, 2u);
    ComPtr<CCounted> moved = std::move(copy);
    EXPECT_EQ(object.references, 2u);
    EXPECT_FALSE(copy);
    EXPECT_TRUE(copy == nullptr);
    EXPECT_TRUE(moved != nullptr);
    copy = moved;  // copy-assignment takes a reference of its own
    EXPECT_EQ(object.references, 3u);
    moved = nullptr;
    EXPECT_EQ(object.references, 2u);
    ComPtr<CCounted> shared(&object);  // from a borrowed pointer
    EXPECT_EQ(object.references, 3u);
  }
  EXPECT_EQ(object.references, 0u);
}

TEST(ComPtr, PutReleasesWhatItHeldAndDetachHandsTheReferenceOver) {
  CCounted first, second;
  ComPtr<CCounted> p = ComPtr<CCounted>::Adopt(&first);
  CCounted** slot = p.Put();
  EXPECT_EQ(first.references, 0u);
  *slot = &second;  // as a creation function would
  EXPECT_EQ(p.Get(), &second);
  EXPECT_EQ(p.Detach(), &second);
  EXPECT_FALSE(p);
  EXPECT_EQ(second.references, 1u);
}

TEST(ComPtr, AsQueriesTheObjectForAnotherInterface) {
  CCounted object;
  ComPtr<CCounted> p(&object);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(p.As(IID_IUnknown, unknown), S_OK);
  EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(&object));
  EXPECT_EQ(object.references, 3u);
  ComPtr<IUnknown> none;
  EXPECT_EQ(p.As(IID_IClassFactory, none), E_NOINTERFACE);
  EXPECT_FALSE(none);
  EXPECT_EQ(ComPtr<CCounted>().As(IID_IUnknown, none), E_POINTER);
}

}  // namespace
