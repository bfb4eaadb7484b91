/*
 * Serves the module's template table to COM. AMovieDllGetClassObject finds the template for a
 * class ID and wraps it in a new factory, whose CreateInstance runs the template's creation
 * function. Whether the module may unload rests on two counts: the live CBaseObject instances,
 * factories among them, and serverLocks, which all factories share.
 */
#include "filter/base/ClassFactory.h"

#include <new>

namespace {

std::atomic<LONG> serverLocks{0};

}  // namespace

CClassFactory::CClassFactory(const CFactoryTemplate* factoryTemplate)
    : CBaseObject("class factory"), template_(factoryTemplate) {}

STDMETHODIMP CClassFactory::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid != IID_IUnknown && riid != IID_IClassFactory) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CClassFactory::AddRef() { return static_cast<ULONG>(++references_); }

STDMETHODIMP_(ULONG) CClassFactory::Release() {
  const LONG left = --references_;
  // The count was copied to a local first, because no member may be read once the object is
  // deleted.
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP CClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // The outer object needs the inner one's own IUnknown to control its lifetime, so no other
  // interface will do.
  if (outer != nullptr && riid != IID_IUnknown) return E_NOINTERFACE;
  HRESULT hr = S_OK;
  CUnknown* created = template_->CreateInstance(outer, &hr);
  if (created == nullptr) return FAILED(hr) ? hr : E_OUTOFMEMORY;
  // An object can exist although its set-up failed. It has no references yet, so it is deleted
  // directly.
  if (FAILED(hr)) {
    delete created;
    return hr;
  }
  // One reference held across the question, so that a refused interface frees the object.
  created->NonDelegatingAddRef();
  hr = created->NonDelegatingQueryInterface(riid, object);
  created->NonDelegatingRelease();
  return hr;
}

STDMETHODIMP CClassFactory::LockServer(BOOL lock) {
  if (lock) {
    ++serverLocks;
  } else if (serverLocks > 0) {
    --serverLocks;
  }
  return S_OK;
}

BOOL CClassFactory::IsLocked() { return serverLocks > 0; }

HRESULT AMovieDllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
  for (int i = 0; i < g_cTemplates; ++i) {
    if (!g_Templates[i].IsClassID(clsid)) continue;
    auto* factory = new (std::nothrow) CClassFactory(&g_Templates[i]);
    if (factory == nullptr) return E_OUTOFMEMORY;
    // A factory starts at zero references; this one belongs to the caller.
    factory->AddRef();
    *object = static_cast<IClassFactory*>(factory);
    return S_OK;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT AMovieDllCanUnloadNow() {
  return CClassFactory::IsLocked() || CBaseObject::ObjectsActive() > 0 ? S_FALSE : S_OK;
}

void DllInitClasses(BOOL loading) {
  for (int i = 0; i < g_cTemplates; ++i) {
    if (g_Templates[i].m_lpfnInit != nullptr) g_Templates[i].m_lpfnInit(loading, g_Templates[i].m_ClsID);
  }
}
