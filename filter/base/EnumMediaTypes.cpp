/*
 * Walks a pin's types by position and keeps no list of its own. Next and Skip both rely on the
 * pin's GetMediaType, so a pin that changes its types midway changes what comes next. The
 * reference on the pin goes to its filter, which therefore lives at least as long as the
 * enumerator.
 */
#include "filter/base/EnumMediaTypes.h"

#include <new>

#include "filter/base/BasePin.h"

IEnumMediaTypes* CEnumMediaTypes::Create(CBasePin* pin, ULONG position) {
  auto* created = new (std::nothrow) CEnumMediaTypes(pin, position);
  if (created != nullptr) created->NonDelegatingAddRef();
  return created;
}

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, ULONG position)
    : CUnknown("media type enumerator", nullptr), pin_(pin), position_(position) {}

// Here, where the pin's class is complete.
CEnumMediaTypes::~CEnumMediaTypes() = default;

STDMETHODIMP CEnumMediaTypes::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (riid == IID_IEnumMediaTypes) return GetInterface(static_cast<IEnumMediaTypes*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(riid, object);
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
  if (types == nullptr || (fetched == nullptr && count != 1)) return E_POINTER;
  ULONG given = 0;
  while (given < count) {
    CMediaType type;
    // The end of the list is reported as VFW_S_NO_MORE_ITEMS, a success code, so the test is for
    // S_OK itself.
    if (pin_->GetMediaType(static_cast<int>(position_), &type) != S_OK) break;
    AM_MEDIA_TYPE* copy = CreateMediaType(&type);
    // The position has not moved yet, so a later call tries the same type again.
    if (copy == nullptr) break;
    types[given++] = copy;
    ++position_;
  }
  if (fetched != nullptr) *fetched = given;
  return given == count ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG count) {
  // The pin gives no count, so each position is probed. With 3 types and the position at 1,
  // Skip(5) stops at 3 and returns S_FALSE.
  for (; count > 0; --count) {
    if (!Exists(position_)) return S_FALSE;
    ++position_;
  }
  return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset() {
  position_ = 0;
  return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** copy) {
  if (copy == nullptr) return E_POINTER;
  *copy = Create(pin_.Get(), position_);
  return *copy != nullptr ? S_OK : E_OUTOFMEMORY;
}

bool CEnumMediaTypes::Exists(ULONG position) {
  CMediaType type;
  return pin_->GetMediaType(static_cast<int>(position), &type) == S_OK;
}
