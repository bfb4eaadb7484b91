#pragma once
// An enumerator over a snapshot of interface pointers (the pins of a filter, the filters of
// a graph), each held with a reference for the enumerator's lifetime.

#include <new>
#include <vector>

#include "filter/base/Unknown.h"
#include "platform/ComPtr.h"

template <class Enum, class Item, const IID& EnumIid>
class CEnumInterfaces final : public CUnknown, public Enum {
 public:
  // items holds pointers to the items or ComPtrs of them.
  template <class Items>
  explicit CEnumInterfaces(const Items& items, size_t position = 0)
      : CUnknown("interface enumerator", nullptr), items_(items.begin(), items.end()), position_(position) {}

  // A new enumerator with one reference taken, or null when memory runs out.
  template <class Items>
  static Enum* Create(const Items& items, size_t position = 0) {
    try {
      auto* created = new CEnumInterfaces(items, position);
      created->NonDelegatingAddRef();
      return created;
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
    if (riid == EnumIid) return GetInterface(static_cast<Enum*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(riid, object);
  }

  STDMETHODIMP Next(ULONG count, Item** out, ULONG* fetched) override {
    if (out == nullptr || (fetched == nullptr && count != 1)) return E_POINTER;
    ULONG given = 0;
    while (given < count && position_ < items_.size()) {
      out[given] = items_[position_++].Get();
      out[given++]->AddRef();
    }
    if (fetched != nullptr) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    const size_t left = items_.size() - position_;
    if (count > left) {
      position_ = items_.size();
      return S_FALSE;
    }
    position_ += count;
    return S_OK;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(Enum** copy) override {
    if (copy == nullptr) return E_POINTER;
    *copy = Create(items_, position_);
    return *copy != nullptr ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::vector<ComPtr<Item>> items_;
  size_t position_;
};
