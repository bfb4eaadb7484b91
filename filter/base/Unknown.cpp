/*
 * Implements the reference count and identity behind aggregated and standalone COM objects, plus a
 * module-wide count of live ones. A count starts at zero, so a creator must take the first
 * reference.
 */
#include "filter/base/Unknown.h"

namespace {

std::atomic<LONG> objectsActive{0};

}  // namespace

CBaseObject::CBaseObject(const char*) { ++objectsActive; }

CBaseObject::~CBaseObject() { --objectsActive; }

LONG CBaseObject::ObjectsActive() { return objectsActive; }

CUnknown::CUnknown(const char* name, IUnknown* outer, HRESULT*)
    : CBaseObject(name), owner_(outer != nullptr ? outer : &identity_) {}

STDMETHODIMP CUnknown::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  // Hands out the object's own unknown, not the owner's, so an aggregating object can control this
  // count.
  if (riid == IID_IUnknown) return GetInterface(&identity_, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingAddRef() { return static_cast<ULONG>(++m_cRef); }

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingRelease() {
  // Kept in a local because the member is gone after the delete.
  const LONG left = --m_cRef;
  if (left == 0) {
    // A count of one keeps a release made by the destructor from deleting the object again.
    m_cRef = 1;
    delete this;
  }
  return static_cast<ULONG>(left);
}

HRESULT GetInterface(IUnknown* unknown, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = unknown;
  unknown->AddRef();
  return S_OK;
}
